#pragma once

#include "configuration/ConfigurationProblem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Typed, range-checked access to the members of a JSON object. Each getter names the member by
// its path, records a problem when the member is missing, of the wrong type or out of range,
// and returns false then; the output is written only on success.
class JsonChecker
{
public:
    // Further problems are counted in one closing problem instead of being listed.
    static constexpr int kMaxProblems = 50;
    static const QString kDocumentPath;
    // Characters of a key shown in a path.
    static constexpr int kMaxKeyShown = 40;

    explicit JsonChecker(QString fileName);

    static QString member(const QString& at, const QString& key);
    static QString element(const QString& at, qsizetype index);

    void problem(const QString& path, const QString& message);
    bool hasProblems() const { return !m_problems.isEmpty(); }
    QList<ConfigurationProblem> problems() const;

    // Records every member of object (at path at) whose key is not in known.
    void onlyKnown(const QJsonObject& object, const QString& at, const QStringList& known);

    bool integer(const QJsonObject& object, const QString& at, const QString& key, qint64 min,
                 qint64 max, qint64* out);
    enum class Controls
    {
        Refused,
        // Informational texts kept as a device reported them; they never reach a request.
        Kept,
    };
    // Text of at most maxLength characters, without control characters unless kept.
    bool text(const QJsonObject& object, const QString& at, const QString& key, int maxLength,
              QString* out, Controls controls = Controls::Refused);
    bool object(const QJsonObject& object, const QString& at, const QString& key, QJsonObject* out);
    // An object, or null (nothing there: *isNull set, *out left alone).
    bool objectOrNull(const QJsonObject& object, const QString& at, const QString& key,
                      QJsonObject* out, bool* isNull);
    // An array of at most maxCount elements.
    bool array(const QJsonObject& object, const QString& at, const QString& key, qsizetype maxCount,
               QJsonArray* out);

    static QString typeName(const QJsonValue& value);

private:
    bool present(const QJsonObject& object, const QString& at, const QString& key,
                 QJsonValue* value);

    QString m_fileName;
    QList<ConfigurationProblem> m_problems;
    int m_suppressed = 0;
};
