/*
 * Builds JSON objects from results and renders a finished result object as text. identity, change
 * and write build the per-master JSON pieces. table reads back a result object with a command and
 * a masters array, so the text output is derived only from the JSON form. scan and identify share
 * one aligned table, with failed masters listed after it; every other command prints a block per
 * master through masterLines.
 */
#include "cli/CliOutput.h"

#include "commissioning/CommissioningLogLine.h"
#include "configuration/ValueText.h"

#include <QJsonDocument>

namespace {

// Any value not listed gives an empty string.
QString sectionName(ConfigurationChange::Section section)
{
    switch (section) {
    case ConfigurationChange::Section::Master:
        return QStringLiteral("master");
    case ConfigurationChange::Section::Block:
        return QStringLiteral("block");
    case ConfigurationChange::Section::Device:
        return QStringLiteral("device");
    case ConfigurationChange::Section::PinConfiguration:
        return QStringLiteral("pinConfiguration");
    case ConfigurationChange::Section::Parameter:
        return QStringLiteral("parameter");
    case ConfigurationChange::Section::Network:
        return QStringLiteral("network");
    }
    return QString();
}

// Rows of cells as columns padded to their widest cell.
QString columns(const QList<QStringList>& rows)
{
    // widths[i] is the longest cell of column i over all rows. Rows may have different numbers of
    // cells.
    QList<qsizetype> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = qMax(widths[i], row[i].size());
        }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        // Removes the padding left behind when a row's last cell is empty.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QString portText(const QJsonObject& o)
{
    // A missing or non-numeric port gives -1, which is printed as "-".
    const int port = o.value(QLatin1String("port")).toInt(-1);
    return port < 0 ? QStringLiteral("-") : QString::number(port);
}

QString masterLines(const QString& command, const QJsonObject& m)
{
    const QString address = m.value(QLatin1String("address")).toString();
    // A failed master with no writes gets one FAILED line. A failed master that has writes falls
    // through, so the writes it made are still listed.
    if (!m.value(QLatin1String("ok")).toBool() &&
        m.value(QLatin1String("writes")).toArray().isEmpty())
        return QStringLiteral("%1  FAILED  %2\n")
            .arg(address, m.value(QLatin1String("error")).toString());
    QString text;
    if (command == QLatin1String("save")) {
        text = QStringLiteral("%1  saved to %2\n")
                   .arg(address, m.value(QLatin1String("file")).toString());
    } else if (command == QLatin1String("diff")) {
        const QJsonArray changes = m.value(QLatin1String("differences")).toArray();
        text = changes.isEmpty()
                   ? QStringLiteral("%1  matches the file\n").arg(address)
                   : QStringLiteral("%1  %2 difference(s)\n").arg(address).arg(changes.size());
        QList<QStringList> rows;
        for (const QJsonValue& v : changes) {
            const QJsonObject c = v.toObject();
            // The leading three-space cell indents each difference under its master line.
            rows << QStringList{
                QStringLiteral("   "), portText(c), c.value(QLatin1String("field")).toString(),
                QStringLiteral("file: ") + c.value(QLatin1String("fileValue")).toString(),
                QStringLiteral("master: ") + c.value(QLatin1String("masterValue")).toString()};
        }
        text += columns(rows);
    } else if (command == QLatin1String("isdu") && m.contains(QLatin1String("value"))) {
        text = QStringLiteral("%1  port %2 index %3.%4: %5\n")
                   .arg(address, portText(m))
                   .arg(m.value(QLatin1String("index")).toInt())
                   .arg(m.value(QLatin1String("subindex")).toInt())
                   .arg(m.value(QLatin1String("value")).toString());
    } else {
        const QJsonArray writes = m.value(QLatin1String("writes")).toArray();
        // ok with no writes means nothing needed writing, and ok with writes means every write was
        // read back. Otherwise the error is shown, followed by the writes array.
        text = m.value(QLatin1String("ok")).toBool() && writes.isEmpty()
                   ? QStringLiteral("%1  already as asked; nothing written\n").arg(address)
               : m.value(QLatin1String("ok")).toBool()
                   ? QStringLiteral("%1  %2 write(s), each read back as written\n")
                         .arg(address)
                         .arg(writes.size())
                   : QStringLiteral("%1  FAILED  %2\n")
                         .arg(address, m.value(QLatin1String("error")).toString());
        QList<QStringList> rows;
        for (const QJsonValue& v : writes) {
            const QJsonObject w = v.toObject();
            const QString problem = w.value(QLatin1String("problem")).toString();
            rows << QStringList{QStringLiteral("   "), portText(w),
                                w.value(QLatin1String("what")).toString(),
                                problem.isEmpty() ? QStringLiteral("verified") : problem};
        }
        text += columns(rows);
    }
    // Notes are appended after the block for every command.
    for (const QJsonValue& note : m.value(QLatin1String("notes")).toArray())
        text += QStringLiteral("    note: %1\n").arg(note.toString());
    return text;
}

} // namespace

namespace CliOutput {

QJsonObject identity(const MasterIdentity& m)
{
    QJsonObject o{{QStringLiteral("address"), m.address},
                  {QStringLiteral("orderNumber"), m.orderNumber},
                  {QStringLiteral("hardwareVersion"), m.hardwareVersion},
                  {QStringLiteral("firmwareVersion"), m.firmwareVersion},
                  {QStringLiteral("mac"), m.mac}};
    // network is JSON null rather than left out when the master gave no network settings.
    o.insert(QStringLiteral("network"),
             m.hasNetwork
                 ? QJsonValue(QJsonObject{{QStringLiteral("ip"), ValueText::ipv4(m.ip)},
                                          {QStringLiteral("mask"), ValueText::ipv4(m.mask)},
                                          {QStringLiteral("gateway"), ValueText::ipv4(m.gateway)}})
                 : QJsonValue(QJsonValue::Null));
    return o;
}

QJsonObject change(const ConfigurationChange& c)
{
    // A null file or master value becomes JSON null, so a field present on only one side shows
    // null on the other.
    return QJsonObject{{QStringLiteral("section"), sectionName(c.section)},
                       {QStringLiteral("port"), c.port},
                       {QStringLiteral("field"), c.field},
                       {QStringLiteral("fileValue"),
                        c.fileValue.isNull() ? QJsonValue() : QJsonValue(c.fileValue)},
                       {QStringLiteral("masterValue"),
                        c.masterValue.isNull() ? QJsonValue() : QJsonValue(c.masterValue)}};
}

QJsonObject write(const ApplyOutcome& outcome)
{
    // The entry is encoded as a commissioning log line and parsed back, so its JSON fields match
    // the log. problem is added on top; masterLines shows an empty one as verified.
    QJsonObject o = QJsonDocument::fromJson(CommissioningLogLine::encode(outcome.entry)).object();
    o.insert(QStringLiteral("problem"), outcome.problem);
    return o;
}

QString table(const QJsonObject& result)
{
    const QString command = result.value(QLatin1String("command")).toString();
    const QJsonArray masters = result.value(QLatin1String("masters")).toArray();
    if (command == QLatin1String("scan") || command == QLatin1String("identify")) {
        QList<QStringList> rows{{QStringLiteral("ADDRESS"), QStringLiteral("ORDER NUMBER"),
                                 QStringLiteral("HARDWARE"), QStringLiteral("FIRMWARE"),
                                 QStringLiteral("MAC"), QStringLiteral("IP"),
                                 QStringLiteral("MASK"), QStringLiteral("GATEWAY")}};
        QString failures;
        for (const QJsonValue& v : masters) {
            const QJsonObject m = v.toObject();
            // Only an explicit ok:false counts as failed. Rows without ok, as in scan, are printed
            // as found masters.
            if (m.contains(QLatin1String("ok")) && !m.value(QLatin1String("ok")).toBool()) {
                failures += QStringLiteral("%1  FAILED  %2\n")
                                .arg(m.value(QLatin1String("address")).toString(),
                                     m.value(QLatin1String("error")).toString());
                continue;
            }
            const QJsonObject n = m.value(QLatin1String("network")).toObject();
            rows << QStringList{m.value(QLatin1String("address")).toString(),
                                m.value(QLatin1String("orderNumber")).toString(),
                                m.value(QLatin1String("hardwareVersion")).toString(),
                                m.value(QLatin1String("firmwareVersion")).toString(),
                                m.value(QLatin1String("mac")).toString(),
                                n.value(QLatin1String("ip")).toString(),
                                n.value(QLatin1String("mask")).toString(),
                                n.value(QLatin1String("gateway")).toString()};
        }
        // When no master succeeded, nothing is printed instead of a lone header row.
        QString text = rows.size() > 1 ? columns(rows) : QString();
        if (command == QLatin1String("scan"))
            text += QStringLiteral("%1 master(s) found in %2 address(es)\n")
                        .arg(masters.size())
                        .arg(result.value(QLatin1String("scanned")).toInt());
        // Failures come after the table and after the scan summary.
        return text + failures;
    }
    QString text;
    for (const QJsonValue& v : masters)
        text += masterLines(command, v.toObject());
    return text;
}

} // namespace CliOutput
