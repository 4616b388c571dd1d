/*
 * Turns IO-Link event data into readable text. A qualifier octet becomes its type, mode and
 * source. An event code is looked up in the device table, or in the port table for events from the
 * master, with fixed ranges and a hexadecimal fallback for codes found in neither.
 * detailedDeviceStatusText splits raw DetailedDeviceStatus octets into three-octet entries, skips
 * the all-zero ones and joins one line per remaining entry, choosing the code table from each
 * qualifier's source bit.
 */
#include "deviceparameters/EventCodes.h"

#include <QStringList>

namespace {

struct CodeText
{
    quint16 code;
    const char* text;
};

constexpr CodeText kDeviceCodes[] = {
    {0x0000, "No malfunction"},
    {0x1000, "General malfunction, unknown error"},
    {0x4000, "Temperature fault, overload"},
    {0x4210, "Device temperature over-run, clear source of heat"},
    {0x4220, "Device temperature under-run, insulate device"},
    {0x5000, "Device hardware fault, exchange device"},
    {0x5010, "Component malfunction, repair or exchange"},
    {0x5011, "Non-volatile memory loss, check batteries"},
    {0x5012, "Batteries low, exchange batteries"},
    {0x5100, "General power supply fault, check availability"},
    {0x5101, "Fuse blown or open, exchange fuse"},
    {0x5110, "Primary supply voltage over-run, check tolerance"},
    {0x5111, "Primary supply voltage under-run, check tolerance"},
    {0x5112, "Secondary supply voltage fault, check tolerance"},
    {0x6000, "Device software fault, check firmware revision"},
    {0x6320, "Parameter error, check data sheet and values"},
    {0x6321, "Parameter missing, check data sheet"},
    {0x6350, "Parameter changed, check configuration"},
    {0x7700, "Wire break of a subordinate device, check installation"},
    {0x7710, "Short circuit, check installation"},
    {0x7711, "Ground fault, check installation"},
    {0x8C00, "Technology-specific application fault, reset device"},
    {0x8C01, "Simulation active, check operational mode"},
    {0x8C10, "Process variable range over-run, process data uncertain"},
    {0x8C20, "Measurement range over-run, check application"},
    {0x8C30, "Process variable range under-run, process data uncertain"},
    {0x8C40, "Maintenance required, cleaning"},
    {0x8C41, "Maintenance required, refill"},
    {0x8C42, "Maintenance required, exchange wear and tear parts"},
    {0xFF91, "Data storage upload request"},
};

constexpr CodeText kPortCodes[] = {
    {0x1800, "No device"},
    {0x1802, "Wrong vendor ID"},
    {0x1803, "Wrong device ID"},
    {0xFF21, "Device plugged in"},
    {0xFF22, "Device communication lost"},
};

// Formats a code as four upper-case hex digits: 0x1A becomes "1a", then "1A", then "001A", giving
// "0x001A".
QString hex4(quint16 code)
{
    return QStringLiteral("0x%1").arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

namespace EventCodes {

QString codeText(quint16 code, bool fromMaster)
{
    if (fromMaster) {
        for (const CodeText& c : kPortCodes) {
            if (c.code == code)
                return QString::fromLatin1(c.text);
        }
        // Codes 0x1809 to 0x180D share one text.
        if (code >= 0x1809 && code <= 0x180D)
            return QStringLiteral("Data storage problem");
        return QStringLiteral("Port event %1").arg(hex4(code));
    }
    for (const CodeText& c : kDeviceCodes) {
        if (c.code == code)
            return QString::fromLatin1(c.text);
    }
    // 0x7705 gives "Wire break of subordinate device 5, check installation"; 0x7700 itself already
    // matched the table.
    if (code >= 0x7701 && code <= 0x770F)
        return QStringLiteral("Wire break of subordinate device %1, check installation")
            .arg(code - 0x7700);
    // Only codes missing from the device table reach this range check.
    if (code >= 0x1800 && code <= 0x18FF)
        return QStringLiteral("Vendor-specific event %1").arg(hex4(code));
    return QStringLiteral("Event %1").arg(hex4(code));
}

QString qualifierText(quint8 qualifier)
{
    // Bits 4-5 pick the type, bits 6-7 the mode and bit 3 the source. For 0xF4, type 3 and mode 3
    // with bit 3 clear give "Error appears (device)". A quint8 shifted right by 6 is at most 3, so
    // both indexes stay in range.
    static const char* const types[4] = {"Event", "Notification", "Warning", "Error"};
    static const char* const modes[4] = {"", " single shot", " disappears", " appears"};
    return QStringLiteral("%1%2 (%3)")
        .arg(QLatin1String(types[(qualifier >> 4) & 3]), QLatin1String(modes[qualifier >> 6]),
             (qualifier & 0x08) ? QStringLiteral("master") : QStringLiteral("device"));
}

QList<EventEntry> decodeDetailedDeviceStatus(const QByteArray& octets)
{
    QList<EventEntry> entries;
    // Seven octets give two entries; the seventh fails the i + 3 bound and is dropped.
    for (qsizetype i = 0; i + 3 <= octets.size(); i += 3) {
        EventEntry e;
        e.qualifier = quint8(octets.at(i));
        // The code is big-endian: octets 0x18 0x02 give 0x1802.
        e.code = quint16(quint8(octets.at(i + 1)) << 8 | quint8(octets.at(i + 2)));
        entries.append(e);
    }
    return entries;
}

QString detailedDeviceStatusText(const QByteArray& octets)
{
    QStringList lines;
    for (const EventEntry& e : decodeDetailedDeviceStatus(octets)) {
        // All-zero entries mark unused slots.
        if (e.isEmpty())
            continue;
        lines.append(QStringLiteral("%1: %2 %3")
                         .arg(qualifierText(e.qualifier), hex4(e.code),
                              codeText(e.code, (e.qualifier & 0x08) != 0)));
    }
    return lines.isEmpty() ? QStringLiteral("no events") : lines.join(QLatin1Char('\n'));
}

} // namespace EventCodes
