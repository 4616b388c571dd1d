/*
 * Performs the typed reads behind ConfigurationReader and keeps the problems they find for one
 * file. Each read first finds the member, then checks its type and limits; on failure it records
 * one problem at the member's path and returns false without touching *out, and on success it sets
 * *out and returns true. Paths are built by member and element, so a problem points at, for
 * example, ports[3].validation.deviceId. Problems beyond kMaxProblems are only counted, and
 * problems() adds the count as one final entry.
 */
#include "configuration/JsonChecker.h"

#include <algorithm>
#include <cmath>

// Path used for problems about the file as a whole rather than one member.
const QString JsonChecker::kDocumentPath = QStringLiteral("(document)");

JsonChecker::JsonChecker(QString fileName) : m_fileName(std::move(fileName)) {}

QString JsonChecker::member(const QString& at, const QString& key)
{
    // Plain keys are ASCII letters, digits and underscore; anything else, an empty key included,
    // takes the quoted form, so "my key" under ports[0] becomes ports[0]["my key"].
    const bool plain = !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar ch) {
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
               (ch >= u'0' && ch <= u'9') || ch == u'_';
    });
    if (plain && key.size() <= kMaxKeyShown)
        return at.isEmpty() ? key : at + u'.' + key;
    // Any other key is quoted, with what could break the quotes or the line escaped.
    QString quoted;
    // Only the first kMaxKeyShown characters are shown, so a huge key cannot swell a message.
    for (QChar ch : key.left(kMaxKeyShown)) {
        if (ch == u'"' || ch == u'\\')
            quoted += u'\\';
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch.isSurrogate())
            quoted += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += ch;
    }
    if (key.size() > kMaxKeyShown)
        quoted += QStringLiteral("...");
    return at + QStringLiteral("[\"") + quoted + QStringLiteral("\"]");
}

// Appends a list index: "ports" and 3 give ports[3].
QString JsonChecker::element(const QString& at, qsizetype index)
{
    return at + u'[' + QString::number(index) + u']';
}

void JsonChecker::problem(const QString& path, const QString& message)
{
    // Past kMaxProblems only a count is kept, so a file full of errors cannot make the list grow
    // without bound.
    if (m_problems.size() < kMaxProblems)
        m_problems.append({m_fileName, path, message});
    else
        ++m_suppressed;
}

QList<ConfigurationProblem> JsonChecker::problems() const
{
    QList<ConfigurationProblem> all = m_problems;
    // The summary line means the returned list can hold kMaxProblems + 1 entries.
    if (m_suppressed > 0)
        all.append({m_fileName, kDocumentPath,
                    QStringLiteral("%1 further problems not listed").arg(m_suppressed)});
    return all;
}

void JsonChecker::onlyKnown(const QJsonObject& object, const QString& at, const QStringList& known)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys are compared case-sensitively, and each unknown key gets its own problem.
        if (!known.contains(it.key()))
            problem(member(at, it.key()), QStringLiteral("unknown item"));
    }
}

// Plain-language names of JSON types for use in messages.
QString JsonChecker::typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true/false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

bool JsonChecker::present(const QJsonObject& object, const QString& at, const QString& key,
                          QJsonValue* value)
{
    // A missing member is a problem; every typed read below starts here.
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        problem(member(at, key), QStringLiteral("missing"));
        return false;
    }
    *value = it.value();
    return true;
}

bool JsonChecker::integer(const QJsonObject& object, const QString& at, const QString& key,
                          qint64 min, qint64 max, qint64* out)
{
    QJsonValue value;
    if (!present(object, at, key, &value))
        return false;
    const QString range = QStringLiteral("a whole number from %1 to %2").arg(min).arg(max);
    if (!value.isDouble()) {
        problem(member(at, key),
                QStringLiteral("must be %1, found %2").arg(range, typeName(value)));
        return false;
    }
    // JSON numbers arrive as doubles: 2.5 fails the floor test and 256 fails a max of 255, each
    // reported with the number as found.
    const double d = value.toDouble();
    // Compared as doubles first so that no out-of-range value is ever converted.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max)) {
        // 17 significant digits show the parsed number exactly, such as 0.1 as
        // 0.10000000000000001.
        problem(member(at, key),
                QStringLiteral("must be %1, found %2").arg(range, QString::number(d, 'g', 17)));
        return false;
    }
    *out = qint64(d);
    return true;
}

bool JsonChecker::text(const QJsonObject& object, const QString& at, const QString& key,
                       int maxLength, QString* out, Controls controls)
{
    QJsonValue value;
    if (!present(object, at, key, &value))
        return false;
    if (!value.isString()) {
        problem(member(at, key), QStringLiteral("must be text, found %1").arg(typeName(value)));
        return false;
    }
    const QString s = value.toString();
    // maxLength counts UTF-16 code units, so a character outside the Basic Multilingual Plane
    // counts twice.
    if (s.size() > maxLength) {
        problem(member(at, key), QStringLiteral("must be at most %1 characters long, found %2")
                                     .arg(maxLength)
                                     .arg(s.size()));
        return false;
    }
    // A lone surrogate cannot be written back as UTF-8.
    if (!s.isValidUtf16()) {
        problem(member(at, key), QStringLiteral("is not valid Unicode text"));
        return false;
    }
    for (QChar ch : s) {
        // With Controls::Kept this loop accepts every character; Refused stops at the first one
        // below 0x20 or equal to 0x7F.
        if (controls == Controls::Refused && (ch.unicode() < 0x20 || ch.unicode() == 0x7F)) {
            problem(member(at, key), QStringLiteral("must not hold control characters"));
            return false;
        }
    }
    *out = s;
    return true;
}

bool JsonChecker::object(const QJsonObject& object, const QString& at, const QString& key,
                         QJsonObject* out)
{
    QJsonValue value;
    if (!present(object, at, key, &value))
        return false;
    if (!value.isObject()) {
        problem(member(at, key),
                QStringLiteral("must be an object, found %1").arg(typeName(value)));
        return false;
    }
    *out = value.toObject();
    return true;
}

bool JsonChecker::objectOrNull(const QJsonObject& object, const QString& at, const QString& key,
                               QJsonObject* out, bool* isNull)
{
    QJsonValue value;
    if (!present(object, at, key, &value))
        return false;
    *isNull = value.isNull();
    // A null value returns true with *isNull set and *out untouched, so callers test isNull before
    // using *out.
    if (*isNull)
        return true;
    if (!value.isObject()) {
        problem(member(at, key),
                QStringLiteral("must be an object or null, found %1").arg(typeName(value)));
        return false;
    }
    *out = value.toObject();
    return true;
}

bool JsonChecker::array(const QJsonObject& object, const QString& at, const QString& key,
                        qsizetype maxCount, QJsonArray* out)
{
    QJsonValue value;
    if (!present(object, at, key, &value))
        return false;
    if (!value.isArray()) {
        problem(member(at, key), QStringLiteral("must be a list, found %1").arg(typeName(value)));
        return false;
    }
    const QJsonArray a = value.toArray();
    // This is only an upper bound; a caller that needs an exact count checks it itself, as
    // readPorts does.
    if (a.size() > maxCount) {
        problem(
            member(at, key),
            QStringLiteral("must hold at most %1 entries, found %2").arg(maxCount).arg(a.size()));
        return false;
    }
    *out = a;
    return true;
}
