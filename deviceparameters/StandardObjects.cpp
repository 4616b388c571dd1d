/*
 * Holds the table of standard ISDU objects shown for any device, builds it once in a
 * function-local static, and looks objects up by IODD id. Each entry is a ParameterVariable marked
 * standard, with a DataType shared through shared_ptr, so several variables can use one type
 * object. It also decodes Direct Parameter Page 1 into a DirectParameterIdentity and formats its
 * encoded octets and the device status as text for values that have a presentation of their own.
 */
#include "deviceparameters/StandardObjects.h"

#include "deviceparameters/EventCodes.h"

#include <QStringList>

namespace {

using Access = ParameterVariable::Access;

const QString kIdentification = QStringLiteral("Identification");
const QString kParameter = QStringLiteral("Parameter");
const QString kDiagnosis = QStringLiteral("Diagnosis");
const QString kObservation = QStringLiteral("Observation");

std::shared_ptr<const DataType> shared(DataType type)
{
    return std::make_shared<const DataType>(std::move(type));
}

// Sixteen one-octet items numbered from subindex 1. Bit offsets count from the least significant
// end, so subindex 1 (MasterCommand) sits at offset 120, the top octet, and subindex 16 at offset
// 0; 16 octets make the record's 128 bits.
std::shared_ptr<const DataType> directParameterPageType()
{
    static const char* const names[16] = {
        "MasterCommand", "MasterCycleTime", "MinCycleTime",   "M-sequenceCapability",
        "RevisionID",    "ProcessDataIn",   "ProcessDataOut", "VendorID1",
        "VendorID2",     "DeviceID1",       "DeviceID2",      "DeviceID3",
        "FunctionID1",   "FunctionID2",     "Reserved",       "SystemCommand"};
    DataType page;
    page.kind = DataType::Kind::Record;
    page.bitLength = 128;
    const auto octet = shared(DataType::unsignedInteger(8));
    for (int i = 0; i < 16; ++i) {
        RecordItem item;
        item.subindex = quint8(i + 1);
        item.bitOffset = (15 - i) * 8;
        item.type = octet;
        item.name = QString::fromLatin1(names[i]);
        page.items.append(item);
    }
    return shared(page);
}

// A 16-bit record whose four flags occupy bit offsets 0 to 3; all four share one boolean type
// whose choice names make values read as "locked" or "unlocked" and let those words be typed when
// writing.
std::shared_ptr<const DataType> accessLocksType()
{
    static const char* const names[4] = {"Parameter write access", "Data storage",
                                         "Local parameterization", "Local user interface"};
    DataType locks;
    locks.kind = DataType::Kind::Record;
    locks.bitLength = 16;
    // Devices need not support access by subindex; the whole record is written.
    locks.subindexAccessSupported = false;
    DataType flag = DataType::boolean();
    flag.singleValues = {{false, QStringLiteral("unlocked")}, {true, QStringLiteral("locked")}};
    const auto flagType = shared(flag);
    for (int i = 0; i < 4; ++i) {
        RecordItem item;
        item.subindex = quint8(i + 1);
        item.bitOffset = i;
        item.type = flagType;
        item.name = QString::fromLatin1(names[i]);
        locks.items.append(item);
    }
    return shared(locks);
}

// Values 0 to 4 become choices named by deviceStatusText and are stored as qulonglong, so
// ValueCodec compares them with a decoded unsigned value on its unsigned path.
std::shared_ptr<const DataType> deviceStatusType()
{
    DataType status = DataType::unsignedInteger(8);
    for (quint64 v = 0; v <= 4; ++v)
        status.singleValues.append(
            {QVariant::fromValue<qulonglong>(v), StandardObjects::deviceStatusText(v)});
    return shared(status);
}

// Fills one standard variable; every entry built here has standard set to true.
ParameterVariable make(const char* id, quint16 index, const char* name, Access access,
                       std::shared_ptr<const DataType> type, const QString& group)
{
    ParameterVariable v;
    v.id = QString::fromLatin1(id);
    v.index = index;
    v.name = QString::fromLatin1(name);
    v.access = access;
    v.type = std::move(type);
    v.group = group;
    v.standard = true;
    return v;
}

// Entries are appended in the order they are read. Indices kVendorName to kVendorName + 7 are
// eight read-only strings of 64 octets, except i == 5, SerialNumber, which takes 16. Octet strings
// of length 0 accept values of any length, since ValueCodec checks no size for them.
QList<ParameterVariable> buildTable()
{
    using namespace StandardObjects;
    const auto text64 = shared(DataType::string(64));
    const auto tag = shared(DataType::string(kTagLength));
    const auto anyOctets = shared(DataType::octetString(0));
    QList<ParameterVariable> table;
    table.append(make("V_DirectParameters_1", kDirectParameterPage1, "Direct Parameter Page 1",
                      Access::ReadOnly, directParameterPageType(), kIdentification));
    table.last().presentation = ParameterVariable::Presentation::DirectParameterPage;
    const char* const texts[8][2] = {
        {"V_VendorName", "VendorName"},
        {"V_VendorText", "VendorText"},
        {"V_ProductName", "ProductName"},
        {"V_ProductID", "ProductID"},
        {"V_ProductText", "ProductText"},
        {"V_SerialNumber", "SerialNumber"},
        {"V_HardwareRevision", "HardwareRevision"},
        {"V_FirmwareRevision", "FirmwareRevision"},
    };
    for (int i = 0; i < 8; ++i) {
        const auto type = i == 5 ? shared(DataType::string(16)) : text64;
        table.append(make(texts[i][0], quint16(kVendorName + i), texts[i][1], Access::ReadOnly,
                          type, kIdentification));
    }
    table.append(make("V_ApplicationSpecificTag", kApplicationSpecificTag, "ApplicationSpecificTag",
                      Access::ReadWrite, tag, kParameter));
    // Each of the three tags gets "***" as its default text.
    table.last().defaultValue = QStringLiteral("***");
    table.append(
        make("V_FunctionTag", kFunctionTag, "FunctionTag", Access::ReadWrite, tag, kParameter));
    table.last().defaultValue = QStringLiteral("***");
    table.append(
        make("V_LocationTag", kLocationTag, "LocationTag", Access::ReadWrite, tag, kParameter));
    table.last().defaultValue = QStringLiteral("***");
    table.append(make("V_DeviceAccessLocks", kDeviceAccessLocks, "DeviceAccessLocks",
                      Access::ReadWrite, accessLocksType(), kParameter));
    table.append(make("V_ErrorCount", kErrorCount, "ErrorCount", Access::ReadOnly,
                      shared(DataType::unsignedInteger(16)), kDiagnosis));
    table.append(make("V_DeviceStatus", kDeviceStatus, "DeviceStatus", Access::ReadOnly,
                      deviceStatusType(), kDiagnosis));
    table.append(make("V_DetailedDeviceStatus", kDetailedDeviceStatus, "DetailedDeviceStatus",
                      Access::ReadOnly, anyOctets, kDiagnosis));
    table.last().presentation = ParameterVariable::Presentation::DetailedDeviceStatus;
    table.append(make("V_ProcessDataInput", kProcessDataInput, "ProcessDataInput", Access::ReadOnly,
                      anyOctets, kObservation));
    return table;
}

// Built on the first call only; C++ initializes a function-local static once even when several
// threads make that first call.
const QList<ParameterVariable>& table()
{
    static const QList<ParameterVariable> t = buildTable();
    return t;
}

QString millis(double ms)
{
    return QStringLiteral("%1 ms").arg(QString::number(ms, 'f', 1));
}

} // namespace

// A value outside the three enumerators gives an empty string.
QString ParameterVariable::accessText(Access access)
{
    switch (access) {
    case Access::ReadOnly:
        return QStringLiteral("ro");
    case Access::WriteOnly:
        return QStringLiteral("wo");
    case Access::ReadWrite:
        return QStringLiteral("rw");
    }
    return {};
}

namespace StandardObjects {

// Returns the list by value; the table itself is never changed.
QList<ParameterVariable> variables()
{
    return table();
}

// Linear search by id; the pointer refers into the static table and stays valid for the life of
// the program.
const ParameterVariable* byId(QStringView id)
{
    for (const ParameterVariable& v : table()) {
        if (v.id == id)
            return &v;
    }
    return nullptr;
}

// Anything other than exactly 16 octets gives an identity with valid false. The positions match
// the item names of the page type: octet 2 is MinCycleTime, octet 4 RevisionID, 7 and 8 VendorID,
// 9 to 11 DeviceID and 12 and 13 FunctionID, each big-endian; e.g. octets 7 and 8 of 01 2A give
// vendor ID 0x012A.
DirectParameterIdentity decodeDirectParameterPage(const QByteArray& page)
{
    DirectParameterIdentity id;
    if (page.size() != 16)
        return id;
    const auto at = [&page](int i) { return quint32(quint8(page.at(i))); };
    id.valid = true;
    id.minCycleTime = quint8(at(2));
    id.revision = quint8(at(4));
    id.vendorId = quint16(at(7) << 8 | at(8));
    id.deviceId = at(9) << 16 | at(10) << 8 | at(11);
    id.functionId = quint16(at(12) << 8 | at(13));
    return id;
}

// The top two bits pick the time base and the low six bits the multiplier. 0x0A gives 10 × 0.1 =
// 1.0 ms; 0x41 gives 6.4 + 1 × 0.4 = 6.8 ms; 0x80 gives 32.0 ms; a top pair of 3, as in 0xC5,
// gives the reserved text.
QString minCycleTimeText(quint8 encoded)
{
    const int multiplier = encoded & 0x3F;
    switch (encoded >> 6) {
    case 0:
        return millis(0.1 * multiplier);
    case 1:
        return millis(6.4 + 0.4 * multiplier);
    case 2:
        return millis(32.0 + 1.6 * multiplier);
    default:
        return QStringLiteral("reserved (0x%1)")
            .arg(QString::number(encoded, 16).toUpper().rightJustified(2, u'0'));
    }
}

QString revisionText(quint8 encoded)
{
    // High nibble, dot, low nibble: 0x11 gives "1.1".
    return QStringLiteral("%1.%2").arg(encoded >> 4).arg(encoded & 0x0F);
}

// With bit 7 set, the low five bits plus one count octets, so 0x81 gives "2 octets"; otherwise
// they count bits, so 0x08 gives "8 bits" and 0 gives "none". Bits 5 and 6 are not looked at.
QString processDataLengthText(quint8 encoded)
{
    const int length = encoded & 0x1F;
    if (encoded & 0x80)
        return QStringLiteral("%1 octets").arg(length + 1);
    return length == 0 ? QStringLiteral("none") : QStringLiteral("%1 bits").arg(length);
}

QString deviceStatusText(quint64 value)
{
    switch (value) {
    case 0:
        return QStringLiteral("Device is operating properly");
    case 1:
        return QStringLiteral("Maintenance required");
    case 2:
        return QStringLiteral("Outside its specified range");
    case 3:
        return QStringLiteral("Functional check");
    case 4:
        return QStringLiteral("Failure");
    default:
        return QStringLiteral("reserved (%1)").arg(value);
    }
}

QString presentationText(const ParameterVariable& variable, const QByteArray& octets)
{
    switch (variable.presentation) {
    case ParameterVariable::Presentation::Plain:
        return {};
    // Octets 5 and 6 are read only after the size check in decodeDirectParameterPage has passed,
    // so both exist.
    case ParameterVariable::Presentation::DirectParameterPage: {
        const DirectParameterIdentity id = decodeDirectParameterPage(octets);
        if (!id.valid)
            return {};
        const auto hex = [](quint32 v, int digits) {
            return QString::number(v, 16).toUpper().rightJustified(digits, u'0');
        };
        return QStringLiteral("vendor ID %1, device ID %2, function ID %3, revision %4, "
                              "min cycle time %5, process data in %6, out %7")
            .arg(hex(id.vendorId, 4), hex(id.deviceId, 6), hex(id.functionId, 4),
                 revisionText(id.revision), minCycleTimeText(id.minCycleTime),
                 processDataLengthText(quint8(octets.at(5))),
                 processDataLengthText(quint8(octets.at(6))));
    }
    case ParameterVariable::Presentation::DetailedDeviceStatus:
        return EventCodes::detailedDeviceStatusText(octets);
    }
    return {};
}

} // namespace StandardObjects
