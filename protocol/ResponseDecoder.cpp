/*
 * Checks and decodes frames from the master. AcceptDatagram strips the 15-byte SLMP envelope from
 * a UDP datagram, and CheckFrame checks the framing of one device frame. DecodeResponse then sorts
 * a checked frame by its control, function and address bytes into a DecodedResponse. It fills in
 * small answers itself: texts, the MAC and the network bytes. ISDU reads and identities are only
 * tagged by kind, and the caller decodes them with DecodeIsduRead and DecodeIdentity. Every field
 * reader is bounded by dataEnd, so no field reaches the checksum or end byte.
 */
#include "protocol/ResponseDecoder.h"

#include "protocol/DeviceText.h"
#include "protocol/uProtocol.h"

namespace {

// Bytes past the end of the frame read as zero, as the master's short frames expect.
inline quint8 at(const quint8* frame, std::size_t len, std::size_t i)
{
    return i < len ? frame[i] : quint8(0);
}

inline std::size_t lengthField(const quint8* frame)
{
    // L is little-endian in bytes 1 and 2. It counts control, address and function plus the data,
    // so a whole frame is L + 5 bytes.
    return frame[1] | (std::size_t(frame[2]) << 8);
}

// Data field bounds: offsets 6 .. 6 + (L - 3), clipped to the frame.
inline std::size_t dataEnd(const quint8* frame, std::size_t len)
{
    const std::size_t l = lengthField(frame);
    // The data field ends where the checksum sits, at L + 3. With L = 9 that is offset 12 of a
    // 14-byte frame. An L below 3 gives an empty field that ends at 6.
    const std::size_t end = l >= 3 ? l + 3 : 6;
    return end < len ? end : len;
}

// Bytes of a text field up to its first zero, its width or len, whichever comes first.
std::size_t fieldLength(const quint8* frame, std::size_t len, std::size_t offset, std::size_t width)
{
    std::size_t n = 0;
    while (n < width && offset + n < len && frame[offset + n] != 0)
        ++n;
    return n;
}

QString textField(const quint8* frame, std::size_t len, std::size_t offset, std::size_t width)
{
    const std::size_t n = fieldLength(frame, len, offset, width);
    // Latin-1, one character per byte; used for the master's own texts, while device texts go
    // through deviceTextField.
    return n > 0 ? QString::fromLatin1(reinterpret_cast<const char*>(frame + offset), qsizetype(n))
                 : QString();
}

QString deviceTextField(const quint8* frame, std::size_t len, std::size_t offset, std::size_t width)
{
    const std::size_t n = fieldLength(frame, len, offset, width);
    return n > 0 ? DecodeDeviceText(reinterpret_cast<const char*>(frame + offset), qsizetype(n))
                 : QString();
}

// Returns false so that checks can end with return fail(...). A null failure pointer is simply not
// written.
bool fail(const char** failure, const char* why)
{
    if (failure != nullptr)
        *failure = why;
    return false;
}

QString hexByte(quint8 b)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // High nibble first, in uppercase: 0x0A gives "0A".
    const char s[2] = {digits[b >> 4], digits[b & 0x0F]};
    return QString::fromLatin1(s, 2);
}

} // namespace

ByteView AcceptDatagram(const quint8* buf, std::size_t len, const char** failure)
{
    if (buf == nullptr || len < kSlmpHeaderLen) {
        fail(failure, "envelope: shorter than its header");
        return {};
    }
    if (buf[0] != 0x50 || buf[1] != 0x00 || buf[2] != 0x00 || buf[3] != 0xFF) {
        fail(failure, "envelope: not 50 00 00 FF");
        return {};
    }
    // Bytes 7 and 8 count everything after them: the six remaining header bytes plus the frame. So
    // d = 20 means a 29-byte datagram holding a 14-byte frame at offset 15. A d below 6 could not
    // cover those six header bytes.
    const std::size_t d = buf[7] | (std::size_t(buf[8]) << 8);
    if (d < 6 || len != d + 9) {
        fail(failure, "envelope: length does not match");
        return {};
    }
    return {buf + kSlmpHeaderLen, d - 6};
}

bool CheckFrame(const quint8* buf, std::size_t len, const char** failure)
{
    if (buf == nullptr || len < 6)
        return fail(failure, "frame check: shorter than 6 bytes");
    if (len > kMaxFrameLen)
        return fail(failure, "frame check: oversized, longer than 4095 bytes");
    if (buf[0] != kFrameStart)
        return fail(failure, "frame check: no start byte 68");
    // The length field must account for every byte: start, two length bytes, L, checksum and end.
    if (len != lengthField(buf) + 5)
        return fail(failure, "frame check: length field does not match");
    if (buf[len - 1] != kFrameEnd)
        return fail(failure, "frame check: no end byte 16");
    return true;
}

QString DecodeFrameText(const quint8* frame, std::size_t len)
{
    const std::size_t end = dataEnd(frame, len);
    return end > 6 ? textField(frame, end, 6, end - 6) : QString();
}

DecodedResponse DecodeResponse(const quint8* frame, std::size_t len)
{
    using Kind = DecodedResponse::Kind;
    DecodedResponse r;
    // Bytes 3 to 5 are read without checks. The frame must have passed CheckFrame, which
    // guarantees at least 6 bytes.
    const quint8 control = frame[3];
    const quint8 address = frame[4];
    const quint8 function = frame[5];
    const std::size_t l = lengthField(frame);

    if (control == kControlRead) {
        switch (function) {
        case kFuncMaster:
            switch (address) {
            case kItemOrderNo:
                r.kind = Kind::OrderNo;
                r.text = DecodeFrameText(frame, len);
                break;
            case kItemHardwareVer:
                r.kind = Kind::HardwareVer;
                r.text = DecodeFrameText(frame, len);
                break;
            case kItemFirmwareVer:
                r.kind = Kind::FirmwareVer;
                r.text = DecodeFrameText(frame, len);
                break;
            case kItemMac: {
                // A short answer leaves zeros, never its checksum or end byte.
                const std::size_t end = dataEnd(frame, len);
                r.kind = Kind::Mac;
                QString mac;
                mac.reserve(17);
                for (std::size_t i = 0; i < 6; ++i) {
                    if (i > 0)
                        mac += QLatin1Char(':');
                    // For example, a data field of the three bytes AA BB CC gives
                    // AA:BB:CC:00:00:00.
                    mac += hexByte(at(frame, end, 6 + i));
                }
                r.text = mac;
                break;
            }
            case kItemNetwork: {
                const std::size_t end = dataEnd(frame, len);
                r.kind = Kind::Network;
                // Twelve bytes are copied as sent; a shorter data field leaves zeros.
                for (std::size_t i = 0; i < r.network.size(); ++i)
                    r.network[i] = at(frame, end, 6 + i);
                break;
            }
            default:
                break;
            }
            break;
        case kFuncPortFunction:
            // A block larger than the link's store cannot be kept whole: drop it.
            if (address == 0x00 && l >= 3 && l - 3 <= kPortFunctionStoreLen) {
                r.kind = Kind::PortFunctionBlock;
                // The view holds l - 3 data bytes from offset 6. CheckFrame already tied len to l
                // + 5, so the view lies inside the frame. The caller must keep the frame alive for
                // as long as it uses the view.
                r.block = {frame + 6, l - 3};
            } else if (address == 0x00) {
                r.ignoredBecause = "oversized port-function block, larger than the 256-byte store";
            }
            break;
        case kFuncIsdu:
            // Only the kind is set here; DecodeIsduRead decodes the payload when the caller asks.
            r.kind = Kind::IsduRead;
            break;
        case kFuncDeviceIdentity:
            r.kind = Kind::Identity;
            break;
        default:
            break;
        }
    } else if (control == kControlWrite) {
        // Write answers only acknowledge: they are matched by the item they answer, and their data
        // is not read.
        if (function == kFuncMaster && address == kItemRegistration)
            r.kind = Kind::RegistrationAck;
        else if (function == kFuncMaster && address == kItemMac)
            r.kind = Kind::MacWriteAck;
        else if (function == kFuncMaster && address == kItemNetwork)
            r.kind = Kind::NetworkWriteAck;
        else if (function == kFuncPortFunction && address == 0x00)
            r.kind = Kind::PortFunctionWriteAck;
        else if (function == kFuncIsdu)
            r.kind = Kind::IsduWriteAck;
    }
    return r;
}

bool DecodeIsduRead(const quint8* frame, std::size_t len, IsduReadResult* out)
{
    const std::size_t end = dataEnd(frame, len);
    // Layout: index little-endian at 6 and 7, subindex at 8, data length at 9, data from 10. With
    // a length byte of 4, the field must reach offset 14.
    if (end < 10)
        return false;
    const std::size_t n = frame[9];
    if (10 + n > end)
        return false;
    out->index = quint16(frame[6] | (frame[7] << 8));
    out->subIndex = frame[8];
    out->len = quint8(n);
    // n comes from one byte, so it is at most 255 and fits the 256-byte array. Bytes past n keep
    // whatever out held before.
    std::copy(frame + 10, frame + 10 + n, out->data.begin());
    return true;
}

bool DecodeIdentity(const quint8* frame, std::size_t len, IdentityRecord* out)
{
    // The checksum and end byte are not part of any field.
    const std::size_t end = dataEnd(frame, len);
    if (end < 7)
        return false;
    // The record is built in a local and moved out only on success, so *out is untouched when
    // false is returned.
    IdentityRecord r;
    // The port comes from the address byte of the frame.
    r.port = frame[4];
    r.state = frame[6];
    r.hasIdentity = r.state == 1 || r.state == 2;
    if (r.hasIdentity) {
        if (end < 16)
            return false;
        // The two bytes become four hex digits, first byte first: 01 2A gives "012A".
        r.VendorID = hexByte(frame[14]) + hexByte(frame[15]);
        // Fixed-width fields lie back to back from offset 23. The last one ends at 519, which
        // leaves checksum and end byte for a 521-byte frame, as kIdentityFrameLen gives. Fields
        // lying past the data field's end come out empty.
        r.VendorName = deviceTextField(frame, end, 23, 64);
        r.VendorText = deviceTextField(frame, end, 87, 64);
        r.ProductName = deviceTextField(frame, end, 151, 64);
        r.ProductID = deviceTextField(frame, end, 215, 64);
        r.ProductText = deviceTextField(frame, end, 279, 64);
        r.SerialNumber = deviceTextField(frame, end, 343, 16);
        r.HardwareRev = deviceTextField(frame, end, 359, 64);
        r.FirmwareRev = deviceTextField(frame, end, 423, 64);
        r.AppSpecific = deviceTextField(frame, end, 487, 32);
    }
    *out = std::move(r);
    return true;
}
