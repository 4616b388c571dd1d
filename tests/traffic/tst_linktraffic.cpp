/*
 * Checks the link's traffic recording against the simulated master. A full session over each
 * transport must give one record per frame on the wire, in order, with the expected texts,
 * addresses and ports. With the log cleared, a session records nothing. A TCP chunk that leaves
 * the stream out of step must be noted byte for byte exactly once. The log is installed globally
 * through SetTrafficLog, so cleanup removes it and resets UsedUDP after every test.
 */
#include "link/LinkTraffic.h"
#include "link/TcpConnection.h"
#include "link/uProtocoProcessing.h"
#include "protocol/StreamReassembler.h"
#include "sim/SimHost.h"
#include "tests/support/TestFrames.h"
#include "tests/traffic/TrafficSession.h"
#include "traffic/FrameDescriber.h"
#include "traffic/TrafficLog.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// True once any record is marked dropped; used as the session's signal that the foreign datagram
// was seen.
bool hasDrop(const TrafficLog& log)
{
    for (const TrafficRecord& r : log.records()) {
        if (r.dropped)
            return true;
    }
    return false;
}

} // namespace

class TestLinkTraffic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void sessionIsRecorded_data();
    void sessionIsRecorded();
    void nothingIsRecordedWithoutLog();
    void streamBytesAreNotedOnce();
};

void TestLinkTraffic::cleanup()
{
    SetTrafficLog(nullptr);
    UsedUDP.store(false);
}

void TestLinkTraffic::sessionIsRecorded_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("udp") << true;
    QTest::newRow("tcp") << false;
}

// Every request and answer in order, with the addresses and ports they had on the wire.
void TestLinkTraffic::sessionIsRecorded()
{
    QFETCH(bool, udp);
    auto sim = TrafficSession::startSim();
    auto log = std::make_shared<TrafficLog>();
    SetTrafficLog(log);
    QString error;
    QVERIFY2(TrafficSession::run(
                 *sim, udp, [&] { return hasDrop(*log); }, &error),
             qPrintable(error));
    const QList<TrafficRecord> records = log->records();

    // Sent and answered, as "> text" and "< text"; texts are patterns.
    QStringList expected = {QStringLiteral("> address registration 127\\.0\\.0\\.1:\\d+ "
                                           "\\(protocol 1\\)")};
    // Only a UDP session gets the registration acknowledged.
    if (udp)
        expected << QStringLiteral("< address registration acknowledged");
    expected << QStringLiteral("> read order number") << QStringLiteral("< order number: QMPL10")
             << QStringLiteral("> read hardware version")
             << QStringLiteral("< hardware version: HW V1\\.02")
             << QStringLiteral("> read firmware version")
             << QStringLiteral("< firmware version: FW V2\\.31\\.7")
             << QStringLiteral("> read port-function block")
             << QStringLiteral("< port-function block \\(224 bytes\\)")
             << QStringLiteral("> write port-function block \\(224 bytes\\)")
             << QStringLiteral("< port-function block written")
             << QStringLiteral("> read identity port 0")
             << QStringLiteral("< identity port 0: QS0410, state 1")
             << QStringLiteral("> read identity port 6")
             << QStringLiteral("< identity port 6: no device, state 0")
             << QStringLiteral("> ISDU read port 0 index 0x0010 sub 0")
             << QStringLiteral("< ISDU answer port 0 index 0x0010 sub 0: [0-9A-F ]+")
             << QStringLiteral("> ISDU write port 3 index 0x0040 sub 0: 01 00")
             << QStringLiteral("< ISDU write acknowledged port 3.*");
    // The foreign datagram ends the UDP record list, read as an empty order-number answer and
    // marked dropped with its reason.
    if (udp)
        expected << QStringLiteral("< order number: \\(empty\\) dropped: foreign source, not the "
                                   "master's address");

    QStringList seen;
    for (const TrafficRecord& r : records) {
        QString line =
            (r.direction == TrafficDirection::Sent ? QStringLiteral("> ") : QStringLiteral("< ")) +
            FrameDescriber::describe(r);
        if (r.dropped)
            line += QStringLiteral(" dropped: ") + QLatin1String(r.dropReason);
        seen << line;
    }
    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        // Anchored, so each pattern must match the whole line and not just part of it.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(expected[i]));
        QVERIFY2(pattern.match(seen[i]).hasMatch(), qPrintable(seen[i] + " / " + expected[i]));
    }

    // Addresses and ports as on the wire; the registration of a TCP session goes to a UDP
    // port on which nothing listens.
    const quint32 master = TrafficSession::kMaster.toIPv4Address();
    const quint32 local = QHostAddress(QHostAddress::LocalHost).toIPv4Address();
    QSet<quint16> localPorts[2];
    for (qsizetype i = 0; i < records.size(); ++i) {
        const TrafficRecord& r = records[i];
        // Timestamps may repeat but never go backwards.
        QVERIFY(i == 0 || r.timeUs >= records[i - 1].timeUs);
        QCOMPARE(r.localAddress, local);
        QVERIFY(r.localPort != 0);
        const bool sent = r.direction == TrafficDirection::Sent;
        if (r.dropped) {
            // A dropped record's peer is the foreign sender, and it is kept out of the port sets
            // below.
            QCOMPARE(r.peerAddress, TrafficSession::kForeign.toIPv4Address());
            continue;
        }
        QCOMPARE(r.peerAddress, master);
        // Record 0 is the registration, whose transport and peer port differ in a TCP session, so
        // it is left out of these two checks.
        if (i > 0) {
            QCOMPARE(r.transport, udp ? TrafficTransport::Udp : TrafficTransport::Tcp);
            QCOMPARE(r.peerPort, udp ? sim->udpPort() : sim->tcpPort());
        }
        localPorts[sent ? 0 : 1] << r.localPort;
    }
    // UDP: sent from one ephemeral port, answered to the listening port. TCP: one connection.
    QCOMPARE(localPorts[0].size(), udp ? 1 : 2);
    QCOMPARE(localPorts[1].size(), 1);
    // True only over TCP, where the connection's single port both sends and receives.
    QCOMPARE(localPorts[0].contains(*localPorts[1].begin()), !udp);
    QCOMPARE(sim->violationCount(), 0);
}

void TestLinkTraffic::nothingIsRecordedWithoutLog()
{
    auto sim = TrafficSession::startSim();
    auto log = std::make_shared<TrafficLog>();
    SetTrafficLog(log);
    // Cleared right after being set: the log must stay empty though the session runs in full.
    SetTrafficLog(nullptr);
    QString error;
    // The drop check returns true at once, so the session does not wait for a drop record that
    // cannot appear.
    QVERIFY2(TrafficSession::run(
                 *sim, true, [] { return true; }, &error),
             qPrintable(error));
    QCOMPARE(log->size(), 0);
}

// A chunk that ends out of step closes the connection: its frames are noted as taken and only
// the rest as dropped, so that a capture holds each byte of the stream once.
void TestLinkTraffic::streamBytesAreNotedOnce()
{
    auto log = std::make_shared<TrafficLog>();
    SetTrafficLog(log);
    linkTransport.store(LinkTransport::Tcp);
    // Cleared so bytes left by an earlier test do not join this chunk.
    MyEventHandler.tcpBuffer().clear();
    TcpConnection context(QStringLiteral("127.0.21.4"), 12345);
    const QByteArray frame = testFrame(1, 1, 0, "QMPL10");
    // A complete frame followed by six bytes that do not begin with the 0x68 start byte.
    const QByteArray chunk = frame + QByteArray::fromHex("000102030405");
    MyEventHandler.IocpTcpClient1DataReceived(
        context, reinterpret_cast<const quint8*>(chunk.constData()), std::size_t(chunk.size()));
    QByteArray noted;
    for (const TrafficRecord& r : log->records())
        noted += r.bytes;
    // Joining every record's bytes must give the chunk exactly: no byte missing and none twice.
    QCOMPARE(noted.toHex(' '), chunk.toHex(' '));
    QVERIFY(log->records().last().dropped);
}

QTEST_GUILESS_MAIN(TestLinkTraffic)
#include "tst_linktraffic.moc"
