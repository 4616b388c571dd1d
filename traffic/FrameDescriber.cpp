/*
 * Turns raw protocol traffic into one-line descriptions and kind summaries. classify() checks a
 * frame with CheckFrame, then sorts it by control byte (offset 3), function byte (offset 5) and
 * address byte (offset 4) into a Kind. ISDU and identity frames keep the address as their port.
 * describe() runs the check again to get its failure text, then passes the data field to a
 * formatter chosen by kind and by whether the frame was sent or received. The TrafficRecord
 * overloads pass TCP bytes through unchanged and first unwrap UDP datagrams with AcceptDatagram.
 */
#include "traffic/FrameDescriber.h"

#include "protocol/DeviceText.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The data field of a frame that passed CheckFrame: offsets 6 .. len - 2.
struct Data
{
    const quint8* p;
    std::size_t n;
};

// The check lets frames of 6 and 7 bytes through: they carry no data.
Data dataOf(const quint8* frame, std::size_t len)
{
    // Subtracting 8 leaves out the six header bytes and the last two bytes, so a 20-byte frame has
    // 12 data bytes, frame[6] to frame[17]. Frames of 6 or 7 bytes get n = 0 instead of a
    // wrapped-around size.
    return {frame + 6, len >= 8 ? len - 8 : 0};
}

void appendHexByte(QString& s, quint8 b)
{
    s += QLatin1Char(kDigits[b >> 4]);
    s += QLatin1Char(kDigits[b & 0x0F]);
}

// Digits are written lowest first into buf and copied out in reverse. Ten places hold the largest
// quint32, 4294967295, and the do-while writes "0" for zero.
void appendNumber(QString& s, quint32 v)
{
    char buf[10];
    int n = 0;
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0)
        s += QLatin1Char(buf[--n]);
}

// Beyond kMaxHexBytes the dump is cut and the full count appended, as in "01 02 ... (300 bytes)".
void appendHex(QString& s, const quint8* p, std::size_t n, char separator = ' ')
{
    const std::size_t shown = std::min<std::size_t>(n, FrameDescriber::kMaxHexBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            s += QLatin1Char(separator);
        appendHexByte(s, p[i]);
    }
    if (shown < n) {
        s += QLatin1String(" ... (");
        appendNumber(s, quint32(n));
        s += QLatin1String(" bytes)");
    }
}

// Little-endian: p[0] is the lowest byte.
quint32 le32(const quint8* p)
{
    return p[0] | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The highest byte prints first, so the bytes 01 00 A8 C0 read through le32 give 192.168.0.1.
void appendIp(QString& s, quint32 v)
{
    for (int i = 3; i >= 0; --i) {
        appendNumber(s, (v >> (8 * i)) & 0xFF);
        if (i > 0)
            s += QLatin1Char('.');
    }
}

// IP address, subnet mask and gateway of 12 data bytes, after lead; nothing when fewer.
void appendNetwork(QString& s, QLatin1String lead, Data d)
{
    if (d.n < 12)
        return;
    s += lead;
    appendIp(s, le32(d.p));
    s += QLatin1String(" / ");
    appendIp(s, le32(d.p + 4));
    s += QLatin1String(" / ");
    appendIp(s, le32(d.p + 8));
}

// A text shown on one line: control characters as dots, long texts cut short.
void appendText(QString& s, const QString& text)
{
    const qsizetype shown = std::min<qsizetype>(text.size(), FrameDescriber::kMaxTextChars);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        s += c.unicode() < 0x20 || c.unicode() == 0x7F ? QLatin1Char('.') : c;
    }
    if (shown < text.size())
        s += QLatin1String("...");
}

// Bytes up to the first zero, one character per byte, as the windows read these texts.
void appendLatin1Field(QString& s, Data d)
{
    std::size_t n = 0;
    while (n < d.n && d.p[n] != 0)
        ++n;
    if (n == 0) {
        s += QLatin1String("(empty)");
        return;
    }
    // At most 256 bytes are converted here; appendText then cuts further to kMaxTextChars.
    appendText(s, QString::fromLatin1(reinterpret_cast<const char*>(d.p),
                                      qsizetype(std::min<std::size_t>(n, 4 * 64))));
}

// The index is little-endian in d.p[0..1] and printed high byte first, so data 10 00 02 gives "
// index 0x0010 sub 2". With fewer than three data bytes only the port is printed.
void appendPortIndex(QString& s, quint8 port, Data d)
{
    s += QLatin1String(" port ");
    appendNumber(s, port);
    if (d.n < 3)
        return;
    s += QLatin1String(" index 0x");
    appendHexByte(s, d.p[1]);
    appendHexByte(s, d.p[0]);
    s += QLatin1String(" sub ");
    appendNumber(s, d.p[2]);
}

QString isduRequest(bool read, quint8 port, Data d)
{
    QString s;
    s.reserve(64);
    s += read ? QLatin1String("ISDU read") : QLatin1String("ISDU write");
    appendPortIndex(s, port, d);
    if (read)
        return s;
    if (d.n < 4) {
        s += QLatin1String(": too short");
        return s;
    }
    // The length byte d.p[3] is clamped to the bytes actually present. A length that overshoots
    // dumps only what the frame holds and adds a note.
    const std::size_t n = std::min<std::size_t>(d.p[3], d.n - 4);
    s += QLatin1String(": ");
    if (n == 0)
        s += QLatin1String("no data");
    else
        appendHex(s, d.p + 4, n);
    if (n < d.p[3])
        s += QLatin1String(" (shorter than its length byte says)");
    return s;
}

QString isduAnswer(bool read, quint8 port, Data d)
{
    QString s;
    s.reserve(64);
    if (!read) {
        s += QLatin1String("ISDU write acknowledged");
        appendPortIndex(s, port, d);
        return s;
    }
    s += QLatin1String("ISDU answer");
    appendPortIndex(s, port, d);
    // Unlike a request, an answer whose length byte overshoots the data is not dumped at all.
    if (d.n < 4 || 4 + std::size_t(d.p[3]) > d.n) {
        s += QLatin1String(": shorter than its length byte says");
        return s;
    }
    s += QLatin1String(": ");
    if (d.p[3] == 0)
        s += QLatin1String("no value");
    else
        appendHex(s, d.p + 4, d.p[3]);
    return s;
}

QString identityAnswer(quint8 port, Data d)
{
    QString s = QStringLiteral("identity port ");
    appendNumber(s, port);
    if (d.n < 1) {
        s += QLatin1String(": too short");
        return s;
    }
    // States 1 and 2 print a product ID, 0 prints "no device", and any other value prints only its
    // number.
    const quint8 state = d.p[0];
    if (state == 1 || state == 2) {
        // Product ID: frame offset 215, 64 bytes wide.
        constexpr std::size_t offset = 215 - 6;
        std::size_t n = 0;
        // The ID ends at its first zero byte, at 64 bytes, or at the end of the data, whichever
        // comes first.
        while (n < 64 && offset + n < d.n && d.p[offset + n] != 0)
            ++n;
        s += QLatin1String(": ");
        if (n > 0)
            appendText(s,
                       DecodeDeviceText(reinterpret_cast<const char*>(d.p + offset), qsizetype(n)));
        else
            s += QLatin1String("no product ID");
        s += QLatin1String(", state ");
    } else if (state == 0) {
        s += QLatin1String(": no device, state ");
    } else {
        s += QLatin1String(": state ");
    }
    appendNumber(s, state);
    return s;
}

// Items with no case return an empty string, which describe() turns into the unknown-frame line. s
// is only filled for the write texts.
QString masterRequest(bool read, quint8 item, Data d)
{
    QString s;
    s.reserve(64);
    switch (item) {
    case kItemOrderNo:
        return QStringLiteral("read order number");
    case kItemHardwareVer:
        return QStringLiteral("read hardware version");
    case kItemFirmwareVer:
        return QStringLiteral("read firmware version");
    case kItemMac:
        if (read)
            return QStringLiteral("read MAC address");
        s += QLatin1String("write MAC address ");
        // At most six bytes are shown, colon-separated, as in 00:11:22:33:44:55.
        appendHex(s, d.p, std::min<std::size_t>(d.n, 6), ':');
        return s;
    case kItemNetwork:
        if (read)
            return QStringLiteral("read network settings");
        s += QLatin1String("write network settings");
        appendNetwork(s, QLatin1String(" "), d);
        return s;
    case kItemRegistration:
        s += QLatin1String("address registration");
        if (d.n >= 7) {
            s += QLatin1Char(' ');
            appendIp(s, le32(d.p + 1));
            s += QLatin1Char(':');
            // Registration data is a protocol byte, a little-endian IPv4 address in bytes 1 to 4
            // and a little-endian port in bytes 5 and 6. All seven bytes must be present for any
            // of it to print.
            appendNumber(s, quint32(d.p[5] | d.p[6] << 8));
            s += QLatin1String(" (protocol ");
            appendNumber(s, d.p[0]);
            s += QLatin1Char(')');
        }
        return s;
    }
    return {};
}

QString masterAnswer(bool read, quint8 item, Data d)
{
    QString s;
    s.reserve(64);
    // Write answers get fixed texts, and only the three writable items have one.
    if (!read) {
        switch (item) {
        case kItemMac:
            return QStringLiteral("MAC address written");
        case kItemNetwork:
            return QStringLiteral("network settings written");
        case kItemRegistration:
            return QStringLiteral("address registration acknowledged");
        }
        return {};
    }
    switch (item) {
    case kItemOrderNo:
        s += QLatin1String("order number: ");
        appendLatin1Field(s, d);
        return s;
    case kItemHardwareVer:
        s += QLatin1String("hardware version: ");
        appendLatin1Field(s, d);
        return s;
    case kItemFirmwareVer:
        s += QLatin1String("firmware version: ");
        appendLatin1Field(s, d);
        return s;
    case kItemMac:
        s += QLatin1String("MAC address: ");
        appendHex(s, d.p, std::min<std::size_t>(d.n, 6), ':');
        return s;
    case kItemNetwork:
        s += QLatin1String("network settings");
        appendNetwork(s, QLatin1String(": "), d);
        return s;
    }
    return {};
}

QString unknownFrame(const quint8* frame)
{
    QString s = QStringLiteral("unknown frame: control ");
    // Header bytes 3, 4 and 5 are shown raw, so unrecognised frames can still be told apart.
    appendHexByte(s, frame[3]);
    s += QLatin1String(", address ");
    appendHexByte(s, frame[4]);
    s += QLatin1String(", function ");
    appendHexByte(s, frame[5]);
    return s;
}

QString blockText(bool request, bool read, Data d)
{
    // Only a write request and a read answer carry the block and show its size; the other two
    // combinations are fixed texts.
    if (request && read)
        return QStringLiteral("read port-function block");
    if (!request && !read)
        return QStringLiteral("port-function block written");
    QString s = request ? QStringLiteral("write port-function block (")
                        : QStringLiteral("port-function block (");
    appendNumber(s, quint32(d.n));
    s += QLatin1String(" bytes)");
    return s;
}

QString notAFrame(const char* failure)
{
    return QStringLiteral("not a frame (%1)").arg(QLatin1String(failure));
}

} // namespace

FrameDescriber::Summary FrameDescriber::classify(const quint8* frame, std::size_t len)
{
    if (!CheckFrame(frame, len))
        return {Kind::Malformed, -1};
    const quint8 control = frame[3];
    const quint8 address = frame[4];
    if (control != kControlRead && control != kControlWrite)
        return {Kind::Unknown, -1};
    switch (frame[5]) {
    case kFuncMaster:
        switch (address) {
        case kItemOrderNo:
            return {Kind::OrderNo, -1};
        case kItemHardwareVer:
            return {Kind::HardwareVersion, -1};
        case kItemFirmwareVer:
            return {Kind::FirmwareVersion, -1};
        case kItemMac:
            return {Kind::Mac, -1};
        case kItemNetwork:
            return {Kind::Network, -1};
        case kItemRegistration:
            return {Kind::Registration, -1};
        }
        break;
    case kFuncPortFunction:
        // Only address 0 is a port-function block; any other address falls through to Unknown.
        if (address == 0x00)
            return {Kind::PortFunctionBlock, -1};
        break;
    case kFuncIsdu:
        return {Kind::Isdu, address};
    case kFuncDeviceIdentity:
        // Identity is only ever read; a write with this function ends as Unknown.
        if (control == kControlRead)
            return {Kind::Identity, address};
        break;
    }
    return {Kind::Unknown, -1};
}

QString FrameDescriber::describe(const quint8* frame, std::size_t len, TrafficDirection direction)
{
    const char* failure = nullptr;
    // CheckFrame runs here for its failure text, although classify() runs it again on the same
    // bytes.
    if (!CheckFrame(frame, len, &failure))
        return notAFrame(failure);
    const Summary summary = classify(frame, len);
    // Sent frames are formatted as requests and received frames as answers.
    const bool request = direction == TrafficDirection::Sent;
    const bool read = frame[3] == kControlRead;
    const quint8 address = frame[4];
    const Data d = dataOf(frame, len);
    QString s;
    switch (summary.kind) {
    case Kind::Registration:
    case Kind::OrderNo:
    case Kind::HardwareVersion:
    case Kind::FirmwareVersion:
    case Kind::Mac:
    case Kind::Network:
        s = request ? masterRequest(read, address, d) : masterAnswer(read, address, d);
        break;
    case Kind::PortFunctionBlock:
        s = blockText(request, read, d);
        break;
    case Kind::Isdu:
        s = request ? isduRequest(read, address, d) : isduAnswer(read, address, d);
        break;
    case Kind::Identity:
        if (request) {
            s = QStringLiteral("read identity port ");
            appendNumber(s, address);
        } else {
            s = identityAnswer(address, d);
        }
        break;
    case Kind::Unknown:
    case Kind::Malformed:
        break;
    }
    // Unknown kinds, and items the formatters return empty, fall back to the raw header bytes.
    return s.isEmpty() ? unknownFrame(frame) : s;
}

QString FrameDescriber::describe(const TrafficRecord& record)
{
    const auto* bytes = reinterpret_cast<const quint8*>(record.bytes.constData());
    const auto len = std::size_t(record.bytes.size());
    // TCP records hold a bare frame. UDP records are first unwrapped by AcceptDatagram, and a
    // rejected datagram is described with its own failure text.
    if (record.transport == TrafficTransport::Tcp)
        return describe(bytes, len, record.direction);
    const char* failure = nullptr;
    const ByteView frame = AcceptDatagram(bytes, len, &failure);
    if (frame.data == nullptr)
        return QStringLiteral("not a datagram of the protocol (%1)").arg(QLatin1String(failure));
    return describe(frame.data, frame.size, record.direction);
}

FrameDescriber::Summary FrameDescriber::classify(const TrafficRecord& record)
{
    const auto* bytes = reinterpret_cast<const quint8*>(record.bytes.constData());
    const auto len = std::size_t(record.bytes.size());
    if (record.transport == TrafficTransport::Tcp)
        return classify(bytes, len);
    const ByteView frame = AcceptDatagram(bytes, len);
    // A rejected datagram gives a default-constructed Summary.
    return frame.data == nullptr ? Summary{} : classify(frame.data, frame.size);
}

QString FrameDescriber::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Registration:
        return QStringLiteral("address registration");
    case Kind::OrderNo:
        return QStringLiteral("order number");
    case Kind::HardwareVersion:
        return QStringLiteral("hardware version");
    case Kind::FirmwareVersion:
        return QStringLiteral("firmware version");
    case Kind::Mac:
        return QStringLiteral("MAC address");
    case Kind::Network:
        return QStringLiteral("network settings");
    case Kind::PortFunctionBlock:
        return QStringLiteral("port-function block");
    case Kind::Isdu:
        return QStringLiteral("ISDU");
    case Kind::Identity:
        return QStringLiteral("identity");
    case Kind::Unknown:
        return QStringLiteral("unknown");
    case Kind::Malformed:
        return QStringLiteral("not a frame");
    }
    // Reached only for a value outside the listed kinds.
    return {};
}
