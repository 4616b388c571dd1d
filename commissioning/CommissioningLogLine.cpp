/*
 * Turns a CommissioningEntry into one compact JSON object and back. Enum values are stored as
 * names from two tables, which nameOf and valueOf look up in each direction. Every free text is
 * cut before encoding so the line stays under kMaxLineBytes. decode accepts only an object with a
 * valid time, a whole port from -1 to 7, a string master address and known enum names; the other
 * texts may be missing and then read as empty.
 */
#include "commissioning/CommissioningLogLine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

using Entry = CommissioningEntry;

// The names stored in the file; renaming one makes lines already written with the old name fail to
// decode.
constexpr std::array<std::pair<Entry::Acknowledgement, QLatin1StringView>, 3> kAcknowledgements{{
    {Entry::Acknowledgement::Acknowledged, QLatin1StringView("acknowledged")},
    {Entry::Acknowledgement::NotAcknowledged, QLatin1StringView("notAcknowledged")},
    {Entry::Acknowledgement::NotSent, QLatin1StringView("notSent")},
}};

constexpr std::array<std::pair<Entry::ReadBack, QLatin1StringView>, 5> kReadBacks{{
    {Entry::ReadBack::NotDone, QLatin1StringView("notDone")},
    {Entry::ReadBack::Matched, QLatin1StringView("matched")},
    {Entry::ReadBack::Mismatch, QLatin1StringView("mismatch")},
    {Entry::ReadBack::Failed, QLatin1StringView("failed")},
    {Entry::ReadBack::NotSent, QLatin1StringView("notSent")},
}};

// Gives empty text for a value that is not in the table.
template <typename Table, typename Value> QString nameOf(const Table& table, Value value)
{
    for (const auto& [v, name] : table) {
        if (v == value)
            return name;
    }
    return QString();
}

// False for a missing, non-string or unknown name, and *value is then left unchanged.
template <typename Table, typename Value>
bool valueOf(const Table& table, const QJsonValue& json, Value* value)
{
    for (const auto& [v, name] : table) {
        if (json.isString() && json.toString() == name) {
            *value = v;
            return true;
        }
    }
    return false;
}

// At most maxChars characters, never half a surrogate pair; a cut text ends in an ellipsis.
QString cut(const QString& text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // Keeps maxChars - 1 units and adds the ellipsis, also dropping a trailing high surrogate.
    // Example: "abcde" with maxChars 4 gives "abc" followed by the ellipsis.
    qsizetype n = maxChars - 1;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QChar(0x2026);
}

// Only the texts are cut; the time, the port and the enum names are always written whole.
QByteArray encodeCut(const Entry& e, qsizetype maxChars)
{
    const QJsonObject object{
        {QStringLiteral("time"), e.time.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("masterAddress"), cut(e.masterAddress, maxChars)},
        {QStringLiteral("orderNumber"), cut(e.orderNumber, maxChars)},
        {QStringLiteral("port"), e.port},
        {QStringLiteral("what"), cut(e.what, maxChars)},
        {QStringLiteral("origin"), cut(e.origin, maxChars)},
        {QStringLiteral("oldValue"), cut(e.oldValue, maxChars)},
        {QStringLiteral("newValue"), cut(e.newValue, maxChars)},
        {QStringLiteral("acknowledgement"), nameOf(kAcknowledgements, e.acknowledgement)},
        {QStringLiteral("readBack"), nameOf(kReadBacks, e.readBack)},
        {QStringLiteral("readBackValue"), cut(e.readBackValue, maxChars)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A missing key reads as empty text; a value that is present but not a string rejects the line.
bool readText(const QJsonObject& object, QLatin1StringView key, QString* text)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        text->clear();
        return true;
    }
    if (!value.isString())
        return false;
    *text = value.toString();
    return true;
}

} // namespace

QByteArray CommissioningLogLine::encode(const CommissioningEntry& entry)
{
    // Seven texts of 4096 characters fit unless they are long and mostly non-Latin or escaped;
    // 512 characters of six bytes each always fit.
    QByteArray line = encodeCut(entry, 4096);
    // The shorter cut is used only when the first encoding reaches the bound.
    if (line.size() >= kMaxLineBytes)
        line = encodeCut(entry, 512);
    return line;
}

bool CommissioningLogLine::decode(const QByteArray& line, CommissioningEntry* entry)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();

    Entry e;
    // The time must be a string in ISO form, with or without milliseconds; it is kept as UTC.
    const QJsonValue time = object.value(QLatin1StringView("time"));
    if (!time.isString())
        return false;
    e.time = QDateTime::fromString(time.toString(), Qt::ISODateWithMs).toUTC();
    if (!e.time.isValid())
        return false;

    const QJsonValue port = object.value(QLatin1StringView("port"));
    // The default -2 lies outside the range, and isDouble also rejects a missing or non-numeric
    // port. Example: 3 is accepted, while 3.5 and 8 reject the line.
    const double portNumber = port.toDouble(-2);
    if (!port.isDouble() || portNumber < -1 || portNumber > 7 || portNumber != int(portNumber))
        return false;
    e.port = int(portNumber);

    // Unlike the other texts, masterAddress must be present.
    if (!object.value(QLatin1StringView("masterAddress")).isString() ||
        !readText(object, QLatin1StringView("masterAddress"), &e.masterAddress) ||
        !readText(object, QLatin1StringView("orderNumber"), &e.orderNumber) ||
        !readText(object, QLatin1StringView("what"), &e.what) ||
        !readText(object, QLatin1StringView("origin"), &e.origin) ||
        !readText(object, QLatin1StringView("oldValue"), &e.oldValue) ||
        !readText(object, QLatin1StringView("newValue"), &e.newValue) ||
        !readText(object, QLatin1StringView("readBackValue"), &e.readBackValue))
        return false;
    if (!valueOf(kAcknowledgements, object.value(QLatin1StringView("acknowledgement")),
                 &e.acknowledgement) ||
        !valueOf(kReadBacks, object.value(QLatin1StringView("readBack")), &e.readBack))
        return false;
    *entry = e;
    return true;
}
