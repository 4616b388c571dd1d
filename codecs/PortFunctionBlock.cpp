/*
 * Converts a port configuration block between bytes and PortFunctionBlock: a header of fields
 * holding a two-bit code per port and, when the block is long enough, one entry per port with
 * cycle time, validation mode, vendor ID, device ID and serial number. fromBytes() and toBytes()
 * use the same byte layout, with the IDs stored least significant byte first and shown as
 * upper-case hexadecimal text.
 */
#include "codecs/PortFunctionBlock.h"

#include "codecs/IsduText.h"
#include "protocol/DeviceText.h"
#include "protocol/uProtocol.h"

#include <algorithm>
#include <cstring>

namespace {

// Byte of a field for a port and the shift of the port's two bits in it.
int fieldByte(int field, int port)
{
    // Each field takes two bytes with four ports per byte: field 1, port 5 is byte 3 at shift 2.
    return 2 * field + port / 4;
}
int fieldShift(int port)
{
    return 2 * (port % 4);
}

} // namespace

QString PortFunctionBlock::BytestoHexString(const quint8* p, int len)
{
    if (p == nullptr || len <= 0)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p), len).toHex().toUpper());
}

PortFunctionBlock PortFunctionBlock::fromBytes(const quint8* data, int len)
{
    std::array<quint8, kMaxLength> block{};
    // Input is copied into a zeroed block of at most kMaxLength bytes, so a short block reads
    // zeros for what it lacks.
    len = std::clamp(len, 0, kMaxLength);
    if (data != nullptr && len > 0)
        std::memcpy(block.data(), data, std::size_t(len));

    PortFunctionBlock result;
    for (int field = 0; field < FieldCount; ++field) {
        for (int port = 0; port < kPortCount; ++port) {
            const int shift = fieldShift(port);
            result.codes[field][port] =
                myGetBit(block[fieldByte(field, port)], quint8(shift), quint8(shift + 1));
        }
    }
    // Entries are read only when bytes follow the header.
    result.hasEntries = len > kHeaderLength;
    if (!result.hasEntries)
        return result;
    for (int port = 0; port < kPortCount; ++port) {
        const quint8* e = block.data() + kHeaderLength + kEntryLength * port;
        PortEntry& entry = result.entries[port];
        entry.cycleTime = e[0];
        entry.validationMode = e[1];
        // The vendor ID is stored low byte first and shown high byte first: e[2] = 0x34 and e[3] =
        // 0x12 give "1234".
        const quint8 vendor[] = {e[3], e[2]};
        entry.vendorId = BytestoHexString(vendor, 2);
        const quint8 device[] = {e[6], e[5], e[4]};
        entry.deviceId = BytestoHexString(device, 3);
        const auto* serial = reinterpret_cast<const char*>(e + 7);
        // The serial number ends at its first zero byte or after kSerialLength bytes, whichever
        // comes first.
        entry.serialNumber = DecodeDeviceText(serial, qsizetype(qstrnlen(serial, kSerialLength)));
    }
    return result;
}

QByteArray PortFunctionBlock::toBytes() const
{
    QByteArray bytes(hasEntries ? kIoLinkLength : kHeaderLength, '\0');
    auto* block = reinterpret_cast<quint8*>(bytes.data());
    for (int field = 0; field < FieldCount; ++field) {
        for (int port = 0; port < kPortCount; ++port) {
            const int code = codes[field][port];
            // Codes of zero or below leave the port's bits clear; larger codes keep only their low
            // two bits.
            if (code > 0)
                block[fieldByte(field, port)] |= quint8((code & 0x3) << fieldShift(port));
        }
    }
    if (!hasEntries)
        return bytes;
    for (int port = 0; port < kPortCount; ++port) {
        quint8* e = block + kHeaderLength + kEntryLength * port;
        const PortEntry& entry = entries[port];
        e[0] = entry.cycleTime;
        e[1] = entry.validationMode > 0 ? quint8(entry.validationMode & 0xFF) : 0;
        const quint32 vendor = hexPairsValue(entry.vendorId, 2);
        e[2] = quint8(vendor & 0xFF);
        e[3] = quint8((vendor >> 8) & 0xFF);
        // The "00" prefix makes the six-digit device ID a four-byte value whose low three bytes
        // are stored: "ABCDEF" gives e[4] = 0xEF, e[5] = 0xCD, e[6] = 0xAB.
        const quint32 device = hexPairsValue(QStringLiteral("00") + entry.deviceId, 4);
        e[4] = quint8(device & 0xFF);
        e[5] = quint8((device >> 8) & 0xFF);
        e[6] = quint8((device >> 16) & 0xFF);
        // The window refuses a serial number the entry cannot hold; it is left empty here.
        QByteArray serial;
        if (serialBytes(entry.serialNumber, &serial))
            std::memcpy(e + 7, serial.constData(), std::size_t(serial.size()));
    }
    return bytes;
}

bool PortFunctionBlock::serialBytes(const QString& serial, QByteArray* out)
{
    // A Windows-1252 serial that is too long is retried with its first kSerialLength characters; a
    // UTF-8 serial that does not fit, or text neither encoding takes, leaves out empty and gives
    // false.
    switch (EncodeDeviceText(serial, out)) {
    case DeviceTextEncoding::Windows1252:
        // One byte a character: the first characters are kept, and read back on their own.
        if (out->size() > kSerialLength)
            return serialBytes(serial.left(kSerialLength), out);
        return true;
    case DeviceTextEncoding::Utf8:
        if (out->size() <= kSerialLength)
            return true;
        break;
    case DeviceTextEncoding::None:
        break;
    }
    out->clear();
    return false;
}

quint32 PortFunctionBlock::hexPairsValue(const QString& text, int byteCount)
{
    byteCount = std::clamp(byteCount, 0, 4);
    quint32 value = 0;
    for (int i = 0; i < byteCount; ++i) {
        const qsizetype pos = 2 * qsizetype(i);
        // Pairs are read from the front, most significant first, and reading stops at the first
        // missing or non-hexadecimal pair, so the remaining low bytes stay zero: "12" with
        // byteCount 2 gives 0x1200.
        if (pos + 1 >= text.size() || !IsHex(text[pos]) || !IsHex(text[pos + 1]))
            break;
        const quint32 byte =
            quint32(DigitValue(text[pos], 16) * 16 + DigitValue(text[pos + 1], 16));
        value |= byte << (8 * (byteCount - 1 - i));
    }
    return value;
}
