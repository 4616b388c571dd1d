/*
 * Builds a pcapng capture in memory from traffic records by wrapping each record's bytes in
 * made-up Ethernet, IPv4 and UDP or TCP headers. Capture first writes the section header and one
 * interface description. After that, each record becomes one Enhanced Packet Block through
 * packet() and enhancedPacket(). TCP records go through streamOf, which keeps per-connection
 * sequence numbers and writes a handshake the first time a connection appears. The little-endian
 * helpers serve the pcapng block layout and the big-endian ones serve the network headers.
 */
#include "traffic/PcapngWriter.h"

#include <QSaveFile>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

constexpr quint32 kSectionHeader = 0x0A0D0D0A;
constexpr quint32 kInterfaceDescription = 0x00000001;
constexpr quint32 kEnhancedPacket = 0x00000006;
constexpr quint16 kLinkTypeEthernet = 1;
constexpr quint16 kOptEnd = 0;
constexpr quint16 kOptComment = 1;
// Option 9 is if_tsresol; the value 6 written for it below makes timestamps count microseconds,
// matching TrafficRecord::timeUs.
constexpr quint16 kOptTsResol = 9;
constexpr quint8 kTcpSyn = 0x02;
constexpr quint8 kTcpPsh = 0x08;
constexpr quint8 kTcpAck = 0x10;

void le16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void le32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void be16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v & 0xFF));
}
void be32(QByteArray& b, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// pcapng needs every block body and option value to end on a 4-byte boundary, so a 1-byte option
// value, for example, is followed by 3 zero bytes.
void pad4(QByteArray& b)
{
    while (b.size() % 4 != 0)
        b.append('\0');
}

void option(QByteArray& b, quint16 code, const QByteArray& value)
{
    le16(b, code);
    le16(b, quint16(value.size()));
    b.append(value);
    pad4(b);
}

// Type, total length, body, total length.
void block(QByteArray& out, quint32 type, const QByteArray& body)
{
    // The 12 counts the type, the leading length and the trailing length; each caller has already
    // padded the body to a multiple of 4.
    const quint32 total = quint32(12 + body.size());
    le32(out, type);
    le32(out, total);
    out.append(body);
    le32(out, total);
}

// One's complement sum of 16-bit big-endian words, folded.
quint32 sumWords(const quint8* p, qsizetype n, quint32 sum = 0)
{
    // Words are added without folding so that one sum can run across the pseudo header and the
    // segment. A trailing odd byte counts as a high byte: 01 02 03 adds 0x0102 + 0x0300 = 0x0402.
    for (qsizetype i = 0; i + 1 < n; i += 2)
        sum += quint32(p[i] << 8 | p[i + 1]);
    if (n % 2 != 0)
        sum += quint32(p[n - 1] << 8);
    return sum;
}
quint16 fold(quint32 sum)
{
    // Carries are added back until the sum fits in 16 bits, e.g. 0x1FFFE becomes 0xFFFE + 1 =
    // 0xFFFF, whose complement is 0.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum & 0xFFFF);
}

// A locally administered MAC made of the IPv4 address, so that each host keeps one.
void mac(QByteArray& b, quint32 ip)
{
    // The first octet 0x02 has the locally administered bit set and the group bit clear; the 4
    // address bytes complete the 6.
    b.append(char(0x02)).append(char(0x00));
    be32(b, ip);
}

struct Endpoint
{
    quint32 address;
    quint16 port;
};

QByteArray packet(const Endpoint& src, const Endpoint& dst, bool tcp, const QByteArray& payload,
                  quint32 seq, quint32 ack, quint8 flags, quint16 ipId)
{
    QByteArray transport;
    be16(transport, src.port);
    be16(transport, dst.port);
    if (tcp) {
        be32(transport, seq);
        be32(transport, ack);
        // A data offset of 5 words in the high nibble means a 20-byte header without options,
        // which puts the checksum at bytes 16 and 17.
        transport.append(char(5 << 4)).append(char(flags));
        be16(transport, 65535); // window
        be16(transport, 0);     // checksum, filled below
        be16(transport, 0);     // urgent pointer
    } else {
        // This covers the 8-byte header and the payload; kMaxPayload keeps it within 16 bits.
        be16(transport, quint16(8 + payload.size()));
        be16(transport, 0); // no checksum, allowed over IPv4
    }
    transport.append(payload);
    if (tcp) {
        // The checksum covers a pseudo header (both addresses, protocol 6, segment length) and
        // then the segment, while the segment's checksum field is still zero.
        QByteArray pseudo;
        be32(pseudo, src.address);
        be32(pseudo, dst.address);
        be16(pseudo, 6);
        be16(pseudo, quint16(transport.size()));
        quint32 sum = sumWords(reinterpret_cast<const quint8*>(pseudo.constData()), pseudo.size());
        sum =
            sumWords(reinterpret_cast<const quint8*>(transport.constData()), transport.size(), sum);
        const quint16 c = fold(sum);
        transport[16] = char(c >> 8);
        transport[17] = char(c & 0xFF);
    }

    QByteArray ip;
    ip.append(char(0x45)).append('\0');
    be16(ip, quint16(20 + transport.size()));
    be16(ip, ipId);
    be16(ip, 0x4000); // don't fragment
    ip.append(char(64)).append(char(tcp ? 6 : 17));
    be16(ip, 0);
    be32(ip, src.address);
    be32(ip, dst.address);
    // This is summed over the 20-byte header while the checksum field at bytes 10 and 11 is still
    // zero.
    const quint16 c = fold(sumWords(reinterpret_cast<const quint8*>(ip.constData()), ip.size()));
    ip[10] = char(c >> 8);
    ip[11] = char(c & 0xFF);

    QByteArray frame;
    frame.reserve(14 + ip.size() + transport.size());
    mac(frame, dst.address);
    mac(frame, src.address);
    be16(frame, 0x0800);
    frame.append(ip).append(transport);
    return frame;
}

void enhancedPacket(QByteArray& out, quint64 timeUs, const QByteArray& frame, const char* comment)
{
    QByteArray body;
    le32(body, 0); // interface
    le32(body, quint32(timeUs >> 32));
    le32(body, quint32(timeUs & 0xFFFFFFFFu));
    // Captured and original lengths are the same because the interface sets no snapshot limit.
    le32(body, quint32(frame.size()));
    le32(body, quint32(frame.size()));
    body.append(frame);
    pad4(body);
    // A comment option is written only for dropped records, and the option list then ends with
    // opt_endofopt, which is four zero bytes.
    if (comment != nullptr) {
        option(body, kOptComment, QByteArray(comment));
        le32(body, kOptEnd);
    }
    block(out, kEnhancedPacket, body);
}

// Next sequence number of each side of one TCP connection.
struct TcpStream
{
    quint32 localNext;
    quint32 peerNext;
};

class Capture
{
public:
    explicit Capture(qint64 startEpochUs) : m_start(startEpochUs)
    {
        QByteArray shb;
        le32(shb, 0x1A2B3C4D); // byte-order magic
        le16(shb, 1);
        le16(shb, 0);
        le32(shb, 0xFFFFFFFFu); // section length unknown
        le32(shb, 0xFFFFFFFFu);
        block(m_out, kSectionHeader, shb);

        QByteArray idb;
        le16(idb, kLinkTypeEthernet);
        le16(idb, 0);
        le32(idb, 0); // no snapshot limit
        option(idb, kOptTsResol, QByteArray(1, char(6)));
        le32(idb, kOptEnd);
        block(m_out, kInterfaceDescription, idb);
    }

    void add(const TrafficRecord& r)
    {
        // A record that is too large is skipped before streamOf, so it opens no TCP stream and
        // moves no sequence number.
        if (r.bytes.size() > PcapngWriter::kMaxPayload)
            return;
        // Wall-clock microseconds; a negative sum is clamped to 0 instead of wrapping when cast to
        // unsigned.
        const quint64 time = quint64(std::max<qint64>(0, m_start + r.timeUs));
        const Endpoint local{r.localAddress, r.localPort};
        const Endpoint peer{r.peerAddress, r.peerPort};
        const bool sent = r.direction == TrafficDirection::Sent;
        const Endpoint& src = sent ? local : peer;
        const Endpoint& dst = sent ? peer : local;
        // The pointer is valid only until the next commentOf call, and enhancedPacket copies the
        // text before that happens.
        const char* comment = r.dropped ? commentOf(r) : nullptr;
        if (r.transport == TrafficTransport::Udp) {
            enhancedPacket(m_out, time, packet(src, dst, false, r.bytes, 0, 0, 0, m_ipId++),
                           comment);
            return;
        }
        TcpStream& stream = streamOf(local, peer, time);
        // The sending side's number advances by the payload size after its packet is written, and
        // the ack is the other side's next number. For example, a 10-byte sent record at localNext
        // 0x10000001 moves it to 0x1000000B.
        quint32& next = sent ? stream.localNext : stream.peerNext;
        const quint32 ack = sent ? stream.peerNext : stream.localNext;
        enhancedPacket(m_out, time,
                       packet(src, dst, true, r.bytes, next, ack, kTcpPsh | kTcpAck, m_ipId++),
                       comment);
        next += quint32(r.bytes.size());
    }

    // Moves the buffer out, so this is called once, after the last add.
    QByteArray take() { return std::move(m_out); }

private:
    using Key = std::tuple<quint32, quint16, quint32, quint16>;

    const char* commentOf(const TrafficRecord& r)
    {
        m_comment = QByteArray("dropped: ") +
                    (r.dropReason != nullptr ? QByteArray(r.dropReason) : QByteArray("no reason"));
        return m_comment.constData();
    }

    // A connection first seen opens with the three packets of its handshake.
    TcpStream& streamOf(const Endpoint& local, const Endpoint& peer, quint64 time)
    {
        // Both directions use the same key, so the sent and received bytes of one connection share
        // one TcpStream.
        const Key key{local.address, local.port, peer.address, peer.port};
        auto it = m_streams.find(key);
        if (it != m_streams.end())
            return it->second;
        // SYN and SYN-ACK each use up one sequence number, so data on both sides starts at ISN +
        // 1, and the final ACK acknowledges both.
        constexpr quint32 localIsn = 0x10000000;
        constexpr quint32 peerIsn = 0x20000000;
        // The local side always appears as the opener, even when the connection's first record was
        // received.
        enhancedPacket(m_out, time, packet(local, peer, true, {}, localIsn, 0, kTcpSyn, m_ipId++),
                       nullptr);
        enhancedPacket(
            m_out, time,
            packet(peer, local, true, {}, peerIsn, localIsn + 1, kTcpSyn | kTcpAck, m_ipId++),
            nullptr);
        enhancedPacket(m_out, time,
                       packet(local, peer, true, {}, localIsn + 1, peerIsn + 1, kTcpAck, m_ipId++),
                       nullptr);
        return m_streams.emplace(key, TcpStream{localIsn + 1, peerIsn + 1}).first->second;
    }

    const qint64 m_start;
    QByteArray m_out;
    QByteArray m_comment;
    std::map<Key, TcpStream> m_streams;
    quint16 m_ipId = 1;
};

} // namespace

QByteArray PcapngWriter::capture(const QList<TrafficRecord>& records, qint64 startEpochUs)
{
    Capture c(startEpochUs);
    for (const TrafficRecord& r : records)
        c.add(r);
    return c.take();
}

bool PcapngWriter::save(const QString& fileName, const QList<TrafficRecord>& records,
                        qint64 startEpochUs, QString* error)
{
    QSaveFile file(fileName);
    // The whole buffer is built before the file is opened; QSaveFile replaces the target only on
    // commit, so a failed write leaves any existing file as it was.
    const QByteArray bytes = capture(records, startEpochUs);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error != nullptr)
            *error = file.errorString();
        return false;
    }
    return true;
}
