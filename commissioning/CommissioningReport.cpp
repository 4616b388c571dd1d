/*
 * Builds the commissioning report as one HTML page from a master's configuration and its logged
 * writes, and writes it as an HTML file and a PDF. html assembles the page in a fixed order:
 * heading, optional picture, master identity, network, ports, devices, then the log. Every text
 * that comes from the master or the log passes through esc. The picture goes into the HTML file as
 * a PNG data URI, and into the PDF as a resource of the text document named kPictureResource. Both
 * files are written through QSaveFile, so the file at a path changes only when commit succeeds.
 */
#include "commissioning/CommissioningReport.h"

#include "catalogue/Catalogue.h"
#include "configuration/ValueText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace {

using Config = MasterConfiguration;
using Entry = CommissioningEntry;

// The name under which writePdf registers the picture with the QTextDocument; the img tag in html
// refers to it.
const QString kPictureResource = QStringLiteral("vyrk-report:picture");

// Untrusted text made inert: markup escaped, control characters other than line breaks and
// tabs replaced.
QString esc(const QString& text)
{
    // Replaces control characters below 0x20, except newline and tab, with the replacement
    // character before escaping.
    QString clean = text;
    for (QChar& c : clean) {
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\t')
            c = QChar(QChar::ReplacementCharacter);
    }
    return clean.toHtmlEscaped();
}

// Cells are inserted as given, so callers escape them first. cellTag picks header or data cells.
QString row(const QStringList& escapedCells, const char* cellTag = "td")
{
    QString html = QStringLiteral("<tr>");
    for (const QString& cell : escapedCells)
        html += QStringLiteral("<%1>%2</%1>").arg(QLatin1StringView(cellTag), cell);
    return html + QStringLiteral("</tr>\n");
}

QString tableStart()
{
    return QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
}

// Escapes both the names and the values itself.
QString pairTable(const QList<std::pair<QString, QString>>& rows)
{
    QString html = tableStart();
    for (const auto& [name, value] : rows)
        html += row({esc(name), esc(value)});
    return html + QStringLiteral("</table>\n");
}

// Codes 0 to 2 get fixed texts; any other code is shown as its number.
QString safeStateText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("0");
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("Last Value");
    default:
        return QString::number(code);
    }
}

// Modes 0 to 2 get fixed texts; any other mode is shown as its number.
QString validationText(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("No validation");
    case 1:
        return QStringLiteral("Compatible");
    case 2:
        return QStringLiteral("identical");
    default:
        return QString::number(mode);
    }
}

// Any negative port is shown as the master as a whole.
QString portText(int port)
{
    return port < 0 ? QStringLiteral("Master") : QString::number(port);
}

QString acknowledgementText(Entry::Acknowledgement a)
{
    switch (a) {
    case Entry::Acknowledgement::Acknowledged:
        return QStringLiteral("yes");
    case Entry::Acknowledgement::NotAcknowledged:
        return QStringLiteral("no");
    case Entry::Acknowledgement::NotSent:
        return QStringLiteral("not sent");
    }
    return QString();
}

// A mismatch also shows the value read back; the caller escapes the whole text.
QString readBackText(const Entry& e)
{
    switch (e.readBack) {
    case Entry::ReadBack::NotDone:
        return QStringLiteral("not done");
    case Entry::ReadBack::Matched:
        return QStringLiteral("matched");
    case Entry::ReadBack::Mismatch:
        return QStringLiteral("mismatch: %1").arg(e.readBackValue);
    case Entry::ReadBack::Failed:
        return QStringLiteral("no answer");
    case Entry::ReadBack::NotSent:
        return QStringLiteral("not sent");
    }
    return QString();
}

QString timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// The values go through pairTable, which escapes them. An empty MAC is shown as not read.
QString identitySection(const Config& c, const QString& address)
{
    const Config::Identity& id = c.master;
    return QStringLiteral("<h2>Master</h2>\n") +
           pairTable({
               {QStringLiteral("Order number"), id.orderNumber},
               {QStringLiteral("Hardware version"), id.hardwareVersion},
               {QStringLiteral("Firmware version"), id.firmwareVersion},
               {QStringLiteral("MAC address"),
                id.mac.isEmpty() ? QStringLiteral("not read") : ValueText::mac(id.mac)},
               {QStringLiteral("Address"), address},
           });
}

// When the network block was not read, the section shows a note instead of a table.
QString networkSection(const Config::Network& n)
{
    const QString title = QStringLiteral("<h2>Network settings</h2>\n");
    if (!n.present)
        return title + QStringLiteral("<p>Not read.</p>\n");
    return title + pairTable({
                       {QStringLiteral("IP address"), ValueText::ipv4(n.ip)},
                       {QStringLiteral("Subnet mask"), ValueText::ipv4(n.mask)},
                       {QStringLiteral("Gateway"), ValueText::ipv4(n.gateway)},
                   });
}

// simplified removes the gap when the vendor or product name is empty. The result is empty when
// all four fields are empty.
QString deviceIdentityText(const Config::Device& d)
{
    if (!d.present)
        return QStringLiteral("none");
    QString text = (d.vendorName + u' ' + d.productName).simplified();
    if (!d.vendorId.isEmpty())
        text += QStringLiteral(" (vendor %1)").arg(d.vendorId);
    if (!d.serialNumber.isEmpty())
        text += QStringLiteral(", serial %1").arg(d.serialNumber);
    return text.trimmed();
}

// One row per port. Without blockHasEntries, the columns from cycle time to serial number show a
// dash; pin functions and safe states are always shown.
QString portSection(const Config& c)
{
    QString html =
        QStringLiteral("<h2>Ports</h2>\n") + tableStart() +
        row({QStringLiteral("Port"), QStringLiteral("Pin 4 function"),
             QStringLiteral("Pin 2 function"), QStringLiteral("Pin 4 safe state"),
             QStringLiteral("Pin 2 safe state"), QStringLiteral("Cycle time"),
             QStringLiteral("Validation"), QStringLiteral("Vendor ID"), QStringLiteral("Device ID"),
             QStringLiteral("Serial number"), QStringLiteral("Device")},
            "th");
    // Already markup, so it is inserted without esc.
    const QString none = QStringLiteral("&ndash;");
    for (int port = 0; port < Config::kPortCount; ++port) {
        const Config::PortSettings& s = c.ports[port].settings;
        const Config::Validation& v = s.validation;
        const bool entries = c.blockHasEntries;
        html += row({
            QString::number(port),
            QString::number(s.pin4Function),
            QString::number(s.pin2Function),
            esc(safeStateText(s.pin4SafeState)),
            esc(safeStateText(s.pin2SafeState)),
            entries ? esc(CycleTimeText(s.cycleTime)) : none,
            entries ? esc(validationText(v.mode)) : none,
            entries ? ValueText::hexNumber(v.vendorId, 4) : none,
            entries ? ValueText::hexNumber(v.deviceId & 0xFFFFFF, 6) : none,
            entries ? esc(v.serialNumber) : none,
            esc(deviceIdentityText(c.ports[port].device)),
        });
    }
    return html + QStringLiteral("</table>\n<p>Pin functions are positions in the master "
                                 "kind's pin-function list.</p>\n");
}

// Lists only ports with a present device. The pin rows appear only when the pin configuration was
// read, the outputs row only with hasOutputs, and the parameter table only when there are
// parameters.
QString devicesSection(const Config& c)
{
    QString html = QStringLiteral("<h2>Devices</h2>\n");
    bool any = false;
    for (int port = 0; port < Config::kPortCount; ++port) {
        const Config::Device& d = c.ports[port].device;
        if (!d.present)
            continue;
        any = true;
        html += QStringLiteral("<h3>Port %1: %2</h3>\n").arg(port).arg(esc(d.productName));
        QList<std::pair<QString, QString>> rows = {
            {QStringLiteral("Vendor ID"), d.vendorId},
            {QStringLiteral("Vendor name"), d.vendorName},
            {QStringLiteral("Vendor text"), d.vendorText},
            {QStringLiteral("Product name"), d.productName},
            {QStringLiteral("Product ID"), d.productId},
            {QStringLiteral("Product text"), d.productText},
            {QStringLiteral("Serial number"), d.serialNumber},
            {QStringLiteral("Hardware revision"), d.hardwareRevision},
            {QStringLiteral("Firmware revision"), d.firmwareRevision},
            {QStringLiteral("Application-specific tag"), d.applicationSpecificTag},
        };
        const Config::PinConfiguration& pins = d.pinConfiguration;
        if (pins.present) {
            rows.append({QStringLiteral("Normally closed inputs (0x40)"),
                         QStringLiteral("0x") + ValueText::hexNumber(pins.inputs, 8)});
            if (pins.hasOutputs)
                rows.append({QStringLiteral("Outputs (0x41)"),
                             QStringLiteral("0x") + ValueText::hexNumber(pins.outputs, 8)});
        }
        html += pairTable(rows);
        if (d.parameters.isEmpty())
            continue;
        html += QStringLiteral("<p>Parameters</p>\n") + tableStart() +
                row({QStringLiteral("Index"), QStringLiteral("Subindex"), QStringLiteral("Name"),
                     QStringLiteral("Value")},
                    "th");
        for (const Config::DeviceParameter& p : d.parameters) {
            html += row({QStringLiteral("0x") + ValueText::hexNumber(p.index, 4),
                         QString::number(p.subindex), esc(p.name), ValueText::hexBytes(p.value)});
        }
        html += QStringLiteral("</table>\n");
    }
    if (!any)
        html += QStringLiteral("<p>No devices.</p>\n");
    return html;
}

// Rows keep the order of entries, which the page describes as oldest first.
QString logSection(const QList<Entry>& entries)
{
    QString html = QStringLiteral("<h2>Commissioning log</h2>\n");
    if (entries.isEmpty())
        return html + QStringLiteral("<p>No writes are logged for this master.</p>\n");
    html += QStringLiteral("<p>%1 writes, oldest first. Times are UTC.</p>\n").arg(entries.size()) +
            tableStart() +
            row({QStringLiteral("Time"), QStringLiteral("Port"), QStringLiteral("What"),
                 QStringLiteral("Origin"), QStringLiteral("Old value"), QStringLiteral("New value"),
                 QStringLiteral("Acknowledged"), QStringLiteral("Read-back")},
                "th");
    for (const Entry& e : entries) {
        html += row({esc(timeText(e.time)), esc(portText(e.port)), esc(e.what), esc(e.origin),
                     esc(e.oldValue), esc(e.newValue), esc(acknowledgementText(e.acknowledgement)),
                     esc(readBackText(e))});
    }
    return html + QStringLiteral("</table>\n");
}

// Empty when PNG encoding fails, and html then leaves the image out.
QString pictureDataUri(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG"))
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// An empty pictureSource means no picture; otherwise it is a data URI or kPictureResource.
QString html(const CommissioningReport::Input& input, const QString& pictureSource)
{
    const Config& c = input.configuration;
    const QString title = QStringLiteral("Commissioning report");
    const QString application =
        (QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion())
            .trimmed();
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                  "<title>%1</title>\n<style>\n"
                                  "body { font-family: sans-serif; font-size: 10pt; }\n"
                                  "table { border-collapse: collapse; margin-bottom: 8px; }\n"
                                  "th { background-color: #e8e8e8; text-align: left; }\n"
                                  "td { white-space: pre-wrap; }\n"
                                  "</style></head><body>\n<h1>%1</h1>\n")
                       .arg(title);
    // Without a valid creation time the current UTC time is used. The " by" part is left out when
    // both the application name and version are empty.
    page += QStringLiteral("<p>%1 %2, made %3 UTC%4.</p>\n")
                .arg(esc(c.master.orderNumber), esc(input.masterAddress),
                     esc(timeText(input.created.isValid() ? input.created
                                                          : QDateTime::currentDateTimeUtc())),
                     application.isEmpty() ? QString() : QStringLiteral(" by ") + esc(application));
    if (!pictureSource.isEmpty())
        page += QStringLiteral("<p><img src=\"%1\" width=\"%2\" alt=\"Master\"></p>\n")
                    .arg(pictureSource)
                    .arg(qMin(input.picture.width(), 240));
    page += identitySection(c, input.masterAddress) + networkSection(c.network) + portSection(c) +
            devicesSection(c) + logSection(input.entries);
    return page + QStringLiteral("</body></html>\n");
}

// commit fails if the open or a write failed, and the target then stays as it was; the error names
// the path.
bool commit(QSaveFile& file, const QString& path, QString* error)
{
    if (file.commit())
        return true;
    *error = QStringLiteral("%1: cannot be written: %2")
                 .arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

} // namespace

QString CommissioningReport::toHtml(const Input& input)
{
    return html(input, input.picture.isNull() ? QString() : pictureDataUri(input.picture));
}

// A failed open is not returned here; commit then fails and reports it.
bool CommissioningReport::writeHtml(const QString& path, const Input& input, QString* error)
{
    const QByteArray bytes = toHtml(input).toUtf8();
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return commit(file, path, error);
}

bool CommissioningReport::writePdf(const QString& path, const Input& input, QString* error)
{
    // The writer and document live in an inner scope, so they are destroyed before commit and what
    // they write has reached the file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return commit(file, path, error);
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Commissioning report"));
        writer.setCreator(QCoreApplication::applicationName());
        // A4 landscape with 12 mm margins on every side.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        QTextDocument document;
        QString pictureSource;
        if (!input.picture.isNull()) {
            pictureSource = kPictureResource;
            document.addResource(QTextDocument::ImageResource, QUrl(kPictureResource),
                                 input.picture);
        }
        document.setHtml(html(input, pictureSource));
        document.print(&writer);
    }
    return commit(file, path, error);
}

// The arguments are taken by value, so the call holds its own copies. HTML is written first, and a
// failure there stops before the PDF. An empty path skips that file.
QString CommissioningReport::writeFiles(Input input, QString htmlPath, QString pdfPath)
{
    QString error;
    if (!htmlPath.isEmpty() && !writeHtml(htmlPath, input, &error))
        return error;
    if (!pdfPath.isEmpty() && !writePdf(pdfPath, input, &error))
        return error;
    return QString();
}
