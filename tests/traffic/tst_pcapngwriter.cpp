/*
 * Checks PcapngWriter in two ways. First, capture() output is read back by a small pcapng block
 * reader, and the Ethernet, IPv4, UDP or TCP headers of every packet are checked the way a packet
 * dissector would see them. Second, save() must write exactly the bytes capture() returns, and
 * must fail with a message when the target directory does not exist. readCapture turns a file into
 * Packet values, and record() builds TrafficRecords between two fixed loopback endpoints whose
 * ports the header checks then expect. le32 reads the little-endian pcapng block fields, while
 * be16 and be32 read network byte order inside frames.
 */
#include "traffic/PcapngWriter.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// One enhanced packet block as read back: its timestamp in microseconds, the captured frame bytes,
// and the text of its comment option, which stays empty when the block has none.
struct Packet
{
    quint64 timeUs = 0;
    QByteArray frame;
    QByteArray comment;
};

quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 be16(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint16>(b.constData() + at);
}
quint32 be32(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.constData() + at);
}

// Internet checksum sum over 16-bit big-endian words, with an odd trailing byte taken as a high
// byte. A header whose checksum field is right sums to 0xFFFF, which is what the tests compare
// against.
quint16 onesComplement(const QByteArray& b)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 1 < b.size(); i += 2)
        sum += be16(b, i);
    if (b.size() % 2 != 0)
        sum += quint32(quint8(b.back())) << 8;
    // Folds carries back in until 16 bits remain, e.g. 0xFFFF + 0x0001 = 0x10000 folds to 0x0000 +
    // 0x0001 = 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(sum);
}

// Reads the blocks back the way a reader does; fails the test on any inconsistency.
QList<Packet> readCapture(const QByteArray& file)
{
    QList<Packet> out;
    qsizetype at = 0;
    bool sawSection = false;
    bool sawInterface = false;
    while (at < file.size()) {
        // Every block holds at least its type, its total length and the repeated length, 12 bytes
        // in all.
        if (at + 12 > file.size())
            qFatal("truncated block");
        const quint32 type = le32(file, at);
        const quint32 total = le32(file, at + 4);
        // pcapng requires the total to be a multiple of 4, to fit in the file, and to be repeated
        // in the block's last 4 bytes.
        if (total % 4 != 0 || at + qsizetype(total) > file.size() ||
            le32(file, at + total - 4) != total)
            qFatal("block lengths disagree");
        // The body leaves out the 8-byte head and the 4-byte trailing length.
        const QByteArray body = file.mid(at + 8, total - 12);
        // Section header block: its first body word is the byte-order magic, which reads as
        // 0x1A2B3C4D here only when the file was written little-endian.
        if (type == 0x0A0D0D0A) {
            sawSection = le32(body, 0) == 0x1A2B3C4D;
        } else if (type == 1) {
            // Interface description block: its first field is the link type, and 1 means Ethernet.
            sawInterface = qFromLittleEndian<quint16>(body.constData()) == 1;
        } else if (type == 6) {
            Packet p;
            // The high word sits at offset 4 and the low word at offset 8. Reading them as
            // microseconds assumes the interface keeps the default resolution.
            p.timeUs = quint64(le32(body, 4)) << 32 | le32(body, 8);
            const quint32 captured = le32(body, 12);
            p.frame = body.mid(20, captured);
            // Packet data is padded to 4 bytes, e.g. a 42-byte frame puts the options at 20 + 44 =
            // 64.
            qsizetype opt = 20 + ((captured + 3) & ~3u);
            // Options are code/length pairs, and code 1 is a comment. An end-of-options entry has
            // length 0, so the loop just steps 4 bytes past it.
            while (opt + 4 <= body.size()) {
                const quint16 code = qFromLittleEndian<quint16>(body.constData() + opt);
                const quint16 len = qFromLittleEndian<quint16>(body.constData() + opt + 2);
                if (code == 1)
                    p.comment = body.mid(opt + 4, len);
                // Option values are padded to 4 bytes as well, e.g. a 23-byte comment takes 24.
                opt += 4 + ((len + 3) & ~3);
            }
            out << p;
        }
        at += total;
    }
    // A file without both headers fails even when it holds no packets, so an empty file fails too.
    if (!sawSection || !sawInterface)
        qFatal("no section header or no Ethernet interface");
    return out;
}

TrafficRecord record(TrafficDirection d, TrafficTransport t, const QByteArray& bytes, qint64 timeUs)
{
    TrafficRecord r;
    r.direction = d;
    r.transport = t;
    r.localAddress = 0x7F000001;
    r.localPort = t == TrafficTransport::Udp ? 40000 : 50000;
    r.peerAddress = 0x7F000002;
    r.peerPort = t == TrafficTransport::Udp ? 20000 : 12345;
    r.bytes = bytes;
    r.timeUs = timeUs;
    return r;
}

} // namespace

class TestPcapngWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headersAsOnTheWire();
    void savesAtomically();
};

void TestPcapngWriter::headersAsOnTheWire()
{
    using D = TrafficDirection;
    using T = TrafficTransport;
    // UDP records first, then a TCP exchange with two answers in a row and a request after them,
    // so sequence and acknowledgement numbers are checked in both directions.
    QList<TrafficRecord> records = {
        record(D::Sent, T::Udp, "datagram", 10), record(D::Received, T::Udp, "odd", 20),
        record(D::Sent, T::Tcp, "request", 30),  record(D::Received, T::Tcp, "answer part one", 40),
        record(D::Received, T::Tcp, "two", 50),  record(D::Sent, T::Tcp, "next", 60),
    };
    // A dropped record must carry "dropped: " followed by its reason as the packet comment.
    records[1].dropped = true;
    records[1].dropReason = "foreign source";
    // The base time is added to each record's relative time.
    const qint64 start = 1700000000000000;
    const QList<Packet> packets = readCapture(PcapngWriter::capture(records, start));
    // The TCP connection opens with its handshake.
    QCOMPARE(packets.size(), records.size() + 3);

    // Next expected sequence number per side, 0 for local and 1 for peer. Each SYN sets it.
    quint32 nextSeq[2] = {};
    int dataPackets = 0;
    for (const Packet& p : packets) {
        const QByteArray& f = p.frame;
        // The EtherType sits at offset 12, after the two MAC addresses.
        QCOMPARE(be16(f, 12), quint16(0x0800));
        const QByteArray ip = f.mid(14, 20);
        QCOMPARE(onesComplement(ip), quint16(0xFFFF));
        // The IPv4 total length is the frame less its 14-byte Ethernet header.
        QCOMPARE(be16(ip, 2), quint16(f.size() - 14));
        const quint32 src = be32(ip, 12);
        const quint32 dst = be32(ip, 16);
        QVERIFY((src == 0x7F000001 && dst == 0x7F000002) ||
                (src == 0x7F000002 && dst == 0x7F000001));
        const bool fromLocal = src == 0x7F000001;
        // The transport header starts after 14 bytes of Ethernet and 20 of IPv4, which assumes no
        // IP options.
        const QByteArray segment = f.mid(34);
        if (ip.at(9) == 17) {
            QCOMPARE(be16(segment, 0), quint16(fromLocal ? 40000 : 20000));
            QCOMPARE(be16(segment, 2), quint16(fromLocal ? 20000 : 40000));
            // The UDP length covers the 8-byte header and the payload.
            QCOMPARE(be16(segment, 4), quint16(segment.size()));
        } else {
            QCOMPARE(ip.at(9), char(6));
            QCOMPARE(be16(segment, 0), quint16(fromLocal ? 50000 : 12345));
            // The TCP checksum covers a pseudo header: source and destination addresses (IP bytes
            // 12 to 19), a zero byte, protocol 6 and the TCP length.
            QByteArray pseudo = ip.mid(12, 8);
            pseudo.append('\0')
                .append(char(6))
                .append(char(segment.size() >> 8))
                .append(char(segment.size() & 0xFF));
            QCOMPARE(onesComplement(pseudo + segment), quint16(0xFFFF));
            const quint8 flags = quint8(segment.at(13));
            const quint32 seq = be32(segment, 4);
            const qsizetype payload = segment.size() - 20;
            const int side = fromLocal ? 0 : 1;
            // A SYN takes up one sequence number and carries no record data, so it consumes no
            // record.
            if (flags & 0x02) {
                nextSeq[side] = seq + 1;
                continue;
            }
            // Consecutive per direction, acknowledging all the other side has sent.
            QCOMPARE(seq, nextSeq[side]);
            // The acknowledgement must equal what the other side sends next. After the 7-byte
            // "request", for example, the peer's answer must acknowledge the local seq + 7.
            QCOMPARE(be32(segment, 8), nextSeq[1 - side]);
            nextSeq[side] += quint32(payload);
            // Pure ACK segments, such as the last step of the handshake, stand for no record.
            if (payload == 0)
                continue;
        }
        // The payload starts at 34 + 8 = 42 for UDP and at 34 + 20 = 54 for TCP.
        const QByteArray payload = f.mid(ip.at(9) == 17 ? 42 : 54);
        // Data packets must appear in record order, one per record.
        const TrafficRecord& r = records[dataPackets++];
        QCOMPARE(payload, r.bytes);
        QCOMPARE(p.timeUs, quint64(start + r.timeUs));
        QCOMPARE(p.comment, r.dropped ? QByteArray("dropped: foreign source") : QByteArray());
    }
    QCOMPARE(dataPackets, records.size());
}

void TestPcapngWriter::savesAtomically()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("capture.pcapng"));
    const QList<TrafficRecord> records = {
        record(TrafficDirection::Sent, TrafficTransport::Udp, "x", 0)};
    QVERIFY(PcapngWriter::save(name, records, 0));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file holds the same bytes capture() returns for the same input.
    QCOMPARE(file.readAll(), PcapngWriter::capture(records, 0));
    QString error;
    // The parent directory does not exist, so save must fail and fill in the error text.
    QVERIFY(!PcapngWriter::save(dir.filePath(QStringLiteral("missing/capture.pcapng")), records, 0,
                                &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestPcapngWriter)
#include "tst_pcapngwriter.moc"
