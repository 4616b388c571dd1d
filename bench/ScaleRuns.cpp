/*
 * Helpers shared by the many-masters runs. They build the command lines for the farm and for vyrk,
 * run vyrk as a child process and read its JSON answer. In that answer, every master is an object
 * with ok and, for diff, its differences.
 */
#include "bench/ScaleRuns.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ScaleRuns {

QString rangeOf(int masters)
{
    return QStringLiteral("%1-%2").arg(QHostAddress(kFirst).toString(),
                                       QHostAddress(kFirst + quint32(masters) - 1).toString());
}

QStringList farmArguments(const Setup& s, int masters)
{
    // With the default port 42345, the farm takes TCP port 42345 and UDP port 42346.
    return {QStringLiteral("--bind"),     rangeOf(masters),        QStringLiteral("--quiet"),
            QStringLiteral("--tcp-port"), QString::number(s.port), QStringLiteral("--udp-port"),
            QString::number(s.port + 1)};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // True only when every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // Reads at most 16 MiB; a file that cannot be opened gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.read(16 * 1024 * 1024) : QByteArray();
}

ChildRun vyrk(const Setup& s, QStringList arguments)
{
    arguments << QStringLiteral("--json") << QStringLiteral("--quiet") << QStringLiteral("--port")
              << QString::number(s.port) << QStringLiteral("--local-udp-port")
              << QStringLiteral("0") << QStringLiteral("--jobs") << QString::number(s.jobs);
    return ChildRun::run(s.vyrk, arguments);
}

QJsonArray mastersOf(const ChildRun& run)
{
    // Output that is not JSON, or that has no masters array, gives an empty array.
    return QJsonDocument::fromJson(run.output).object().value(QLatin1String("masters")).toArray();
}

int okCount(const ChildRun& run)
{
    int ok = 0;
    for (const QJsonValue& m : mastersOf(run))
        ok += m.toObject().value(QLatin1String("ok")).toBool() ? 1 : 0;
    return ok;
}

QJsonArray differencesOf(const QJsonObject& master, bool sharedOnly)
{
    QJsonArray kept;
    for (const QJsonValue& v : master.value(QLatin1String("differences")).toArray()) {
        const QJsonObject d = v.toObject();
        const QString section = d.value(QLatin1String("section")).toString();
        const QString field = d.value(QLatin1String("field")).toString();
        // A difference in section network, or in section master with field master.mac, is dropped
        // only with sharedOnly; every other difference is kept.
        if (sharedOnly &&
            (section == QLatin1String("network") ||
             (section == QLatin1String("master") && field == QLatin1String("master.mac"))))
            continue;
        kept.append(d);
    }
    return kept;
}

bool matches(const QJsonObject& master, bool sharedOnly)
{
    return master.value(QLatin1String("ok")).toBool() &&
           differencesOf(master, sharedOnly).isEmpty();
}

} // namespace ScaleRuns
