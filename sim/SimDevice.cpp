/*
 * Models one device on a simulated master port: none, a device of the maker built from a product
 * ID, or a foreign one with a vendor ID and a name. Identity texts live in m_texts and other ISDU
 * values in m_isdu keyed by index and subindex, while the Direct Parameter Page and the status
 * indices are made on each read. The input and output bit fields are ISDU values too, stored
 * little-endian at lengths derived from the channel count. fromDescription and description() use
 * the same text forms, so a description read back names the same device.
 */
#include "sim/SimDevice.h"

#include "deviceparameters/ValueCodec.h"
#include "sim/SimIodds.h"

#include <QRegularExpression>

namespace {

// One module model: product ID, channel count and channel kind as text.
struct ModuleModel
{
    const char* id;
    int channels;
    const char* kind;
};

// Models that can stand alone or first in a combined product ID.
constexpr ModuleModel kModels[] = {
    {"QS0110", 4, "DI"},    {"QS0210", 8, "DI"},    {"QS0310", 16, "DI"},   {"QS0410", 8, "DI"},
    {"QS0510", 16, "DI"},   {"QS0511", 8, "DI"},    {"QS0512", 8, "DO"},    {"QS0513", 16, "DO"},
    {"QS0810", 16, "DI"},   {"QS0910", 16, "DI"},   {"QS0911", 16, "DO"},   {"QS0912", 16, "DI"},
    {"QS0913", 16, "DIDO"}, {"QS0915", 16, "DIDO"}, {"QS1210", 16, "DO"},   {"QS1310", 16, "DIDO"},
    {"QS1410", 16, "DIDO"}, {"QS1510", 8, "DIDO"},  {"QS1710", 16, "DIDO"}, {"QS1711", 16, "DI"},
    {"QS1712", 32, "DI"},   {"QS1713", 32, "DO"},   {"QS2810", 16, "DIDO"}, {"QS2811", 16, "DI"},
    {"QS2812", 32, "DI"},   {"QS2813", 32, "DO"},
};

// Extension modules, known only behind "with".
constexpr ModuleModel kExtensions[] = {
    {"QS1010", 8, "DIDO"},
    {"QS1110", 8, "DIDO"},
    {"QS2910", 32, "DO"},
    {"QS2930", 0, ""},
};

// Searches kModels first, so an ID found there counts as a main model; extensions match only when
// includeExtensions is set, as maker() does for the part after " with ".
const ModuleModel* findModel(const QString& id, bool includeExtensions)
{
    for (const ModuleModel& model : kModels) {
        if (id == QLatin1String(model.id))
            return &model;
    }
    if (includeExtensions) {
        for (const ModuleModel& model : kExtensions) {
            if (id == QLatin1String(model.id))
                return &model;
        }
    }
    return nullptr;
}

QString digitsOf(const QString& text)
{
    QString digits;
    for (QChar ch : text) {
        if (ch.isDigit())
            digits.append(ch);
    }
    return digits;
}

} // namespace

SimDevice SimDevice::maker(const QString& productId)
{
    SimDevice device;
    device.m_kind = Kind::Maker;
    device.m_state = 1;
    device.m_vendorId = kMakerVendorId;

    // Example: "QS1310 with QS0410" splits into QS1310 (16, DIDO) and QS0410 (8, DI, found in
    // kModels); 24 channels give 3 bytes, and a DIDO part with a second module gives a 3-byte
    // output field. QS1310 alone gives 2 input and 2 output bytes, and QS0410 alone gives 1 input
    // byte and no output field.
    const qsizetype with = productId.indexOf(QLatin1String(" with "));
    const QString first = with < 0 ? productId : productId.left(with);
    // 6 is the length of " with ".
    const QString second = with < 0 ? QString() : productId.mid(with + 6);
    const ModuleModel* model1 = findModel(first, false);
    const ModuleModel* model2 = second.isEmpty() ? nullptr : findModel(second, true);
    const int channels1 = model1 ? model1->channels : 0;
    const int channels2 = model2 ? model2->channels : 0;
    const bool dido = (model1 && qstrcmp(model1->kind, "DIDO") == 0) ||
                      (model2 && qstrcmp(model2->kind, "DIDO") == 0);

    device.m_channels = channels1 + channels2;
    // An unknown ID has no channels, so no lengths are set and no bit fields are stored here.
    if (device.m_channels > 0) {
        // The lengths the configuration page writes: one combined field for two modules,
        // otherwise the input field by channel count and a two-byte output field.
        const int bytes = (device.m_channels + 7) / 8;
        device.m_inputLength = bytes;
        if (dido)
            device.m_outputLength = second.isEmpty() ? 2 : bytes;
        device.setInputBits(0);
        if (dido)
            device.setOutputBits(0);
    }

    const QString digits = digitsOf(productId);
    // The first four digits read as hex: QS1310 and "QS1310 with QS0410" both give 0x1310; an ID
    // without digits gives 0.
    device.m_deviceId = digits.left(4).toUInt(nullptr, 16) & 0xFFFFFF;
    const QString kind = model1 ? QString::fromLatin1(model1->kind) : QStringLiteral("I/O");
    device.m_texts[VendorName] = QStringLiteral("VYRK Electronics Co.,Ltd.");
    device.m_texts[VendorText] = QStringLiteral("IO-Link I/O modules");
    device.m_texts[ProductName] = second.isEmpty() ? QStringLiteral("IO-Link %1 module").arg(kind)
                                                   : QStringLiteral("IO-Link module set");
    device.m_texts[ProductId] = productId;
    device.m_description = productId;
    device.m_texts[ProductText] = QStringLiteral("%1 channels").arg(device.m_channels);
    // The first eight digits, padded on the left with zeros: QS1310 gives VYK00001310.
    device.m_texts[SerialNumber] = QStringLiteral("VYK%1").arg(digits.left(8), 8, QLatin1Char('0'));
    device.m_texts[HardwareRevision] = QStringLiteral("HW1.1");
    device.m_texts[FirmwareRevision] = QStringLiteral("FW2.0.4");
    device.m_texts[ApplicationTag] = QStringLiteral("***");
    // Needs m_vendorId and m_deviceId set first, since the IODD is looked up by them.
    device.setParameterDefaults();
    return device;
}

SimDevice SimDevice::foreign(quint16 vendorId, const QString& productName)
{
    SimDevice device;
    device.m_kind = Kind::Foreign;
    device.m_state = 1;
    device.m_vendorId = vendorId;
    device.m_deviceId = 0x000001;
    device.m_texts[VendorName] = QStringLiteral("Third-party vendor");
    device.m_texts[VendorText] = QStringLiteral("Sensors and actuators");
    device.m_texts[ProductName] = productName;
    device.m_texts[ProductId] = productName;
    device.m_description =
        QStringLiteral("foreign:%1:%2")
            .arg(QString::number(vendorId, 16).toUpper().rightJustified(4, u'0'), productName);
    device.m_texts[ProductText] = QStringLiteral("IO-Link device");
    device.m_texts[SerialNumber] = QStringLiteral("SN000001");
    device.m_texts[HardwareRevision] = QStringLiteral("1.0");
    device.m_texts[FirmwareRevision] = QStringLiteral("1.0");
    device.m_texts[ApplicationTag] = QStringLiteral("***");
    device.setParameterDefaults();
    return device;
}

void SimDevice::setParameterDefaults()
{
    // The fixed entries go in first, so IODD variables at these indices do not replace them.
    m_isdu.insert(key(0x0C, 0), QByteArray(2, '\0')); // DeviceAccessLocks: nothing locked
    m_isdu.insert(key(0x19, 0), QByteArrayLiteral("***"));
    m_isdu.insert(key(0x1A, 0), QByteArrayLiteral("***"));
    m_isdu.insert(key(0x20, 0), QByteArray(2, '\0')); // ErrorCount
    // ProcessDataInput: three octets, as Direct Parameter Page 1 announces.
    m_isdu.insert(key(0x28, 0), QByteArray::fromHex("00 00 01"));
    const IoddDocument* iodd = SimIodds::forDevice(m_vendorId, m_deviceId);
    if (iodd == nullptr)
        return;
    for (const ParameterVariable& v : iodd->variables) {
        // Only non-standard typed variables at subindex 0 whose index is still free. A default
        // that fails to encode leaves the index empty, and a record without a default gets zero
        // bytes.
        if (v.standard || !v.type || m_isdu.contains(key(v.index, 0)))
            continue;
        if (!v.defaultValue.isEmpty()) {
            const EncodedValue value = ValueCodec::encode(*v.type, v.defaultValue);
            if (value.ok)
                m_isdu.insert(key(v.index, 0), value.octets);
        } else if (v.type->kind == DataType::Kind::Record) {
            m_isdu.insert(key(v.index, 0), QByteArray(v.type->octetLength(), '\0'));
        }
    }
}

void SimDevice::setDetailedDeviceStatus(const QByteArray& entries)
{
    // A device keeps a fixed number of entries; unused ones are zero.
    m_detailedStatus = entries.left(kDetailedStatusEntries * 3);
    // Longer input is cut to kDetailedStatusEntries entries of three bytes and shorter input is
    // padded with zeros, so the field always has the full size.
    m_detailedStatus.append(QByteArray(kDetailedStatusEntries * 3 - m_detailedStatus.size(), '\0'));
}

std::optional<SimDevice> SimDevice::fromDescription(const QString& description, QString* error)
{
    const QString text = description.trimmed();
    // An empty text or "none" in any case gives a default SimDevice.
    if (text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return SimDevice();
    // Any other text not starting with foreign: becomes a maker device, even an unknown product
    // ID, so this path never fails.
    if (!text.startsWith(QLatin1String("foreign:"), Qt::CaseInsensitive))
        return maker(text);

    static const QRegularExpression form(QStringLiteral("^foreign:([0-9A-Fa-f]{1,4}):(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        if (error)
            *error =
                QStringLiteral("expected foreign:VVVV:Product name, got \"%1\"").arg(description);
        return std::nullopt;
    }
    // One to four hex digits always fit quint16.
    return foreign(quint16(match.captured(1).toUInt(nullptr, 16)), match.captured(2));
}

QString SimDevice::description() const
{
    return m_kind == Kind::None ? QStringLiteral("none") : m_description;
}

QString SimDevice::identityText(IdentityText which) const
{
    // An out-of-range value gives an empty text rather than reading past m_texts.
    return which >= 0 && which < IdentityTextCount ? m_texts[which] : QString();
}

void SimDevice::setIdentityText(IdentityText which, const QString& text)
{
    if (which >= 0 && which < IdentityTextCount)
        m_texts[which] = text;
}

QByteArray SimDevice::directParameterPage() const
{
    // Sixteen bytes; a device of kind None gets all zeros.
    QByteArray page(16, '\0');
    if (m_kind == Kind::None)
        return page;
    page[2] = char(0x0A); // minimum cycle time 1.0 ms
    page[3] = char(0x01); // M-sequence capability
    page[4] = char(0x11); // revision 1.1
    page[5] = char(0x82); // process data in: 2 bytes
    // Vendor ID big-endian in bytes 7 and 8 and the 24-bit device ID in bytes 9 to 11: device
    // 0x1310 gives 00 13 10.
    page[7] = char(m_vendorId >> 8);
    page[8] = char(m_vendorId & 0xFF);
    page[9] = char((m_deviceId >> 16) & 0xFF);
    page[10] = char((m_deviceId >> 8) & 0xFF);
    page[11] = char(m_deviceId & 0xFF);
    return page;
}

QByteArray SimDevice::bitField(quint32 bits, int length)
{
    QByteArray field(length, '\0');
    // Little-endian, with at most four bytes filled: bits 0x0102 at length 2 give 02 01, and bytes
    // past the fourth stay zero.
    for (int i = 0; i < length && i < 4; ++i)
        field[i] = char((bits >> (8 * i)) & 0xFF);
    return field;
}

quint32 SimDevice::bitValue(const QByteArray& field)
{
    quint32 value = 0;
    // Reads at most four bytes, the reverse of bitField.
    for (int i = 0; i < field.size() && i < 4; ++i)
        value |= quint32(quint8(field.at(i))) << (8 * i);
    return value;
}

quint32 SimDevice::inputBits() const
{
    return bitValue(m_isdu.value(key(kInputBitsIndex, 0)));
}

quint32 SimDevice::outputBits() const
{
    return bitValue(m_isdu.value(key(kOutputBitsIndex, 0)));
}

void SimDevice::setInputBits(quint32 bits)
{
    // Four bytes when no positive input length is set.
    const int length = m_inputLength > 0 ? m_inputLength : 4;
    m_isdu.insert(key(kInputBitsIndex, 0), bitField(bits, length));
}

void SimDevice::setOutputBits(quint32 bits)
{
    const int length = m_outputLength > 0 ? m_outputLength : 4;
    m_isdu.insert(key(kOutputBitsIndex, 0), bitField(bits, length));
}

std::optional<QByteArray> SimDevice::readIsdu(quint16 index, quint8 subindex) const
{
    // The Direct Parameter Page and indices 0x24 and 0x25 come from fields, not m_isdu, and only
    // at subindex 0 of a device that is not None.
    if (m_kind != Kind::None && subindex == 0) {
        switch (index) {
        case 0x00:
            return directParameterPage();
        case 0x24:
            return QByteArray(1, char(m_deviceStatus));
        case 0x25:
            return m_detailedStatus;
        default:
            break;
        }
    }
    // Identity texts come from m_texts as Latin-1, ahead of any m_isdu entry at the same index.
    if (m_kind != Kind::None && subindex == 0 && index >= kFirstIdentityIndex &&
        index < kFirstIdentityIndex + IdentityTextCount)
        return m_texts[index - kFirstIdentityIndex].toLatin1();
    const auto it = m_isdu.constFind(key(index, subindex));
    if (it == m_isdu.constEnd())
        return std::nullopt;
    return *it;
}

void SimDevice::writeIsdu(quint16 index, quint8 subindex, const QByteArray& data)
{
    if (m_kind == Kind::None)
        return;
    if (subindex == 0 && index >= kFirstIdentityIndex &&
        index < kFirstIdentityIndex + IdentityTextCount) {
        // The text ends at the first zero byte, if there is one.
        const qsizetype end = data.indexOf('\0');
        m_texts[index - kFirstIdentityIndex] = QString::fromLatin1(end < 0 ? data : data.left(end));
        return;
    }
    // Every other write is stored as given, replacing any earlier value.
    m_isdu.insert(key(index, subindex), data);
}

QList<SimDevice::StoredValue> SimDevice::storedValues() const
{
    QList<StoredValue> values;
    if (m_kind == Kind::None)
        return values;
    // Identity texts first, then every m_isdu entry, whose key holds the index above its low byte
    // and the subindex in that byte.
    for (int i = 0; i < IdentityTextCount; ++i)
        values.append({quint16(kFirstIdentityIndex + i), 0, m_texts[i].toLatin1()});
    for (auto it = m_isdu.constBegin(); it != m_isdu.constEnd(); ++it)
        values.append({quint16(it.key() >> 8), quint8(it.key() & 0xFF), it.value()});
    return values;
}
