/*
 * Tests the link layer end to end against a simulated master on a loopback address, over UDP, TCP
 * or both. Each test starts a SimHost, sets up the socket server with InitSocketServer, then opens
 * the link with OpenMasterLink or drives the TCP client, event handler or DataReceived directly.
 * Results are read from the EventRecorder installed as curMasterHandle, from shared globals such
 * as UsedUDP, linkTransport, nRetryConnect and curMasterOrderNo, and from DropLog lines. init and
 * cleanup run around every test, so the recorder, splash timer and socket server are fresh each
 * time and the globals are reset.
 */
#include "link/MasterConnect.h"
#include "link/TcpClient.h"
#include "link/TcpConnection.h"
#include "link/UdpSendSocket.h"
#include "link/UdpServer.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"
#include "tests/support/DropLog.h"
#include "tests/support/EventRecorder.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

const QHostAddress kMaster(QStringLiteral("127.0.0.2"));
// Another master on the segment, for a Connect to an earlier address.
const QHostAddress kOtherMaster(QStringLiteral("127.0.0.3"));
// A 23-byte datagram, the size the foreign-source drop line reports. Its last eight bytes are the
// frame the TCP tests count as the order-number request.
const QByteArray kOrderNoDatagram =
    QByteArray::fromHex("50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00 68 03 00 01 01 00 02 16");
// Used only as the payload of a forged UDP datagram; the test then checks that the stored order
// number has not changed.
const QByteArray kOtherOrderNo = QByteArray::fromHex("68 09 00 01 01 00 51 4D 45 4C 31 30 32 16");

// A port on which nothing listens: connections to it are refused at once.
quint16 closedTcpPort()
{
    // The probe is destroyed on return, which frees the port, so a later connect to it finds
    // nothing listening until a test listens there itself.
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.serverPort();
}

// Same idea for UDP: the socket unbinds on return, so datagrams sent to the port reach no one. It
// stands in for the transport a test does not serve.
quint16 closedUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    return probe.localPort();
}

// Counts requests the sim logged on one transport whose bytes equal frameHex exactly; after a
// reconnect the same request counts twice.
int requestsOf(const SimHost& sim, SimTransport transport, const QByteArray& frameHex)
{
    int n = 0;
    const QByteArray frame = QByteArray::fromHex(frameHex);
    for (const SimLogEntry& e : sim.requestLog())
        n += (e.transport == transport && e.frame == frame) ? 1 : 0;
    return n;
}

} // namespace

// Each private slot is a QtTest function, with init before and cleanup after it; the _data slots
// supply the rows for the test of the same name.
class TestLinkEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void udpMasterEndsTcpForGood();
    void tcpMasterGetsOrderNumberRequest();
    void lostConnectionReconnectsAndAsksAgain();
    void masterOnBothTransportsKeepsTheFirst();
    void streamQuirks_data();
    void streamQuirks();
    void garbageClosesAndReconnects();
    void foreignSourceIsDropped();
    void udpIgnoredOnTcpLink();
    void ackBeforeTcpStartsKeepsTcpOff_data();
    void ackBeforeTcpStartsKeepsTcpOff();
    void onlyTheLatestAddressBecomesTheLink_data();
    void onlyTheLatestAddressBecomesTheLink();
    void thirdTimeoutStopsTcpAttempts();
    void sendWithoutConnectionSaysSo();

private:
    // Binds the sim to kMaster with port 0 on both transports, so the system picks free ports; udp
    // and tcp choose which transports answer. A failed start ends the whole run through qFatal.
    std::unique_ptr<SimHost> startSim(bool udp, bool tcp, const SimFaults& faults = {});
    // Needs init to have run first, because the link posts to curMasterHandle and the splash timer
    // must already be registered.
    void openLink(quint16 udpRemote, quint16 tcpRemote);

    // Receives the messages the link posts to the master handle; tests count them by message id.
    std::unique_ptr<EventRecorder> master;
    // Registered in curSplashTimer; tests check that the registration acknowledgement stops it.
    std::unique_ptr<RetryTimer> splashTimer;
    // Filled in by OpenMasterLink; a test compares its szMsg and msgLen with the first request the
    // sim logged.
    RegistrationFrames frames;
};

void TestLinkEndpoints::init()
{
    master = std::make_unique<EventRecorder>();
    curMasterHandle.set(master.get());
    splashTimer = std::make_unique<RetryTimer>();
    splashTimer->registerIn(&curSplashTimer);
}

// Shuts the socket server down while the recorder and timer still exist, then frees them. UsedUDP
// is a global that outlives each test, so it is cleared here.
void TestLinkEndpoints::cleanup()
{
    UnInitSocketServer();
    splashTimer.reset();
    master.reset();
    UsedUDP.store(false);
}

std::unique_ptr<SimHost> TestLinkEndpoints::startSim(bool udp, bool tcp, const SimFaults& faults)
{
    SimConfig config;
    config.bindAddress = kMaster;
    config.udpPort = 0;
    config.tcpPort = 0;
    config.serveUdp = udp;
    config.serveTcp = tcp;
    config.faults = faults;
    auto sim = std::make_unique<SimHost>(config);
    QString error;
    // qFatal rather than QVERIFY, since startSim returns a value and QVERIFY can only return from
    // a void function.
    if (!sim->start(&error))
        qFatal("simulated master: %s", qPrintable(error));
    return sim;
}

void TestLinkEndpoints::openLink(quint16 udpRemote, quint16 tcpRemote)
{
    // The remote ports come from the caller, usually a live sim port for one transport and a
    // closed port for the other.
    InitSocketServer(LinkPorts{0, udpRemote, tcpRemote, 1000});
    // Started before the registration leaves, so that the fastest acknowledgement stops it.
    splashTimer->start(AnswerKey::of(AnswerKey::Kind::Registration), RetryTimer::Resend::Forever);
    QString error;
    QVERIFY2(
        OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames, &error),
        qPrintable(error));
}

// UDP-only sim with a closed TCP port. Exactly one Connect is expected, with wParam 1 for UDP. The
// splash timer must have stopped and the TCP client's automatic reconnect must be off.
void TestLinkEndpoints::udpMasterEndsTcpForGood()
{
    auto sim = startSim(true, false);
    const quint16 tcpPort = closedTcpPort();
    openLink(sim->udpPort(), tcpPort);

    QTRY_COMPARE(master->count(kMsgConnect), 1);
    QCOMPARE(master->messages[0].wParam, quintptr(1));
    QCOMPARE(master->messages[0].lParam, qintptr(1));
    QVERIFY(UsedUDP.load());
    QVERIFY(!splashTimer->isActive());
    QVERIFY(IocpTcpClient1->disableAutoConnect());

    // The registration the master saw is the one the connect dialog keeps for its repeats.
    QCOMPARE(sim->requestLog().first().frame,
             QByteArray(reinterpret_cast<const char*>(frames.szMsg.data()), frames.msgLen));

    // A TCP listener appearing later is never contacted.
    QTcpServer late;
    // Listening works on the port closedTcpPort returned because the probe released it. The 300 ms
    // wait that follows gives any leftover TCP retry time to show up as a pending connection.
    QVERIFY(late.listen(kMaster, tcpPort));
    QTest::qWait(300);
    QVERIFY(!late.hasPendingConnections());
    QCOMPARE(sim->violationCount(), 0);
}

// TCP-only sim: one Connect with wParam 0. Then exactly one order-number request over TCP, whose
// answer is stored in curMasterOrderNo.
void TestLinkEndpoints::tcpMasterGetsOrderNumberRequest()
{
    auto sim = startSim(false, true);
    openLink(closedUdpPort(), sim->tcpPort());

    QTRY_COMPARE(master->count(kMsgConnect), 1);
    QCOMPARE(master->messages[0].wParam, quintptr(0));
    QCOMPARE(master->messages[0].lParam, qintptr(1));
    QVERIFY(!UsedUDP.load());
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
    QCOMPARE(requestsOf(*sim, SimTransport::Tcp, "68 03 00 01 01 00 02 16"), 1);
    // curMasterOrderNo is read under curMasterCS, as every test here does.
    std::lock_guard lock(curMasterCS);
    QCOMPARE(curMasterOrderNo, QStringLiteral("QMPL10"));
}

// The sim closes TCP after the first frame it sends. The first order notice, a reconnect no sooner
// than about a second later, and then a second order-number request and notice are expected.
void TestLinkEndpoints::lostConnectionReconnectsAndAsksAgain()
{
    SimFaults faults;
    faults.tcpCloseAfterFrames = 1;
    auto sim = startSim(false, true, faults);
    openLink(closedUdpPort(), sim->tcpPort());

    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
    QElapsedTimer lost;
    lost.start();
    QTRY_COMPARE_WITH_TIMEOUT(master->count(kMsgConnect), 2, 5000);
    // The clock starts only after the first notice, so it may start after the close; 900 ms leaves
    // that much slack under one second.
    QVERIFY2(lost.elapsed() >= 900, "reconnected sooner than a second after the loss");
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 2);
    QCOMPARE(requestsOf(*sim, SimTransport::Tcp, "68 03 00 01 01 00 02 16"), 2);
}

// Both transports served. Only one Connect may arrive, even after 300 ms more, and UsedUDP must
// agree with that message's wParam.
void TestLinkEndpoints::masterOnBothTransportsKeepsTheFirst()
{
    auto sim = startSim(true, true);
    openLink(sim->udpPort(), sim->tcpPort());
    QTRY_COMPARE(master->count(kMsgConnect), 1);
    QTest::qWait(300);
    QCOMPARE(master->count(kMsgConnect), 1);
    const bool udp = master->messages[0].wParam == 1;
    QCOMPARE(UsedUDP.load(), udp);

    // Whichever transport won still carries the next request.
    quint8 buf[8];
    // Builds the request into buf and returns its length, which SendMsg takes as quint32.
    const int n = MakeReadHardwareVerFrame(buf);
    if (udp) {
        QVERIFY(SendMsg(buf, quint32(n), true));
    } else {
        // A TCP win can post Connect before the test sees the context as connected, so the test
        // waits for it before sending.
        QTRY_VERIFY(curRemoteContext->isConnected());
        QVERIFY(SendMsg(buf, quint32(n), false));
    }
    QTRY_COMPARE(master->count(kMsgReadHardwareVer), 1);
    QCOMPARE(sim->violationCount(), 0);
}

void TestLinkEndpoints::streamQuirks_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<int>("orderNotices");
    // Byte-at-a-time writes must reassemble into one response, so one notice.
    QTest::newRow("single bytes") << 1 << false << 1;
    // Two copies of a response in the stream decode as two frames, so two notices.
    QTest::newRow("duplicated responses in one stream") << 0 << true << 2;
}

void TestLinkEndpoints::streamQuirks()
{
    QFETCH(int, chunk);
    QFETCH(bool, duplicate);
    QFETCH(int, orderNotices);
    SimFaults faults;
    faults.tcpWriteChunk = chunk;
    faults.duplicateResponses = duplicate;
    auto sim = startSim(false, true, faults);
    openLink(closedUdpPort(), sim->tcpPort());
    QTRY_COMPARE(master->count(kMsgReadOrderNo), orderNotices);
    // A short extra wait shows that no late notice follows the expected count.
    QTest::qWait(50);
    QCOMPARE(master->count(kMsgReadOrderNo), orderNotices);
    QCOMPARE(master->count(kMsgConnect), 1);
    std::lock_guard lock(curMasterCS);
    QCOMPARE(curMasterOrderNo, QStringLiteral("QMPL10"));
}

// Connects the TCP client straight to a plain QTcpServer, without OpenMasterLink. The peer sends
// bytes out of step, then a frame. The tool must log one drop, close, reconnect within three
// seconds, and decode nothing from the first stream.
void TestLinkEndpoints::garbageClosesAndReconnects()
{
    // A peer whose stream is out of step: the tool drops the connection and opens a new one.
    QTcpServer peer;
    QVERIFY(peer.listen(kMaster, 0));
    InitSocketServer(LinkPorts{0, closedUdpPort(), peer.serverPort(), 1000});
    curRemoteContext = IocpTcpClient1->Connect(kMaster.toString(), peer.serverPort(), true);

    QTRY_VERIFY(peer.hasPendingConnections());
    QTcpSocket* first = peer.nextPendingConnection();
    QTRY_COMPARE(master->count(kMsgConnect), 1);
    DropLog log;
    first->write(QByteArray("garbage") +
                 QByteArray::fromHex("68 09 00 01 01 00 51 4D 50 4C 31 30 34 16"));
    QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(log.count({"stream out of step", "tcp 127.0.0.2:"}), 1);
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingConnections(), 3000);
    QTcpSocket* second = peer.nextPendingConnection();
    QTRY_COMPARE(master->count(kMsgConnect), 2);
    QCOMPARE(master->count(kMsgReadOrderNo), 0);

    // The new connection starts with an empty buffer and decodes normally.
    second->write(QByteArray::fromHex("68 09 00 01 01 00 51 4D 50 4C 31 30 34 16"));
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
}

// Opens the UDP socket and activates the server by hand, with no Connect. A stranger's datagram,
// then the master's with a broken envelope, are each dropped with one log line and post nothing;
// only the master's intact datagram posts a notice.
void TestLinkEndpoints::foreignSourceIsDropped()
{
    InitSocketServer(LinkPorts{0, closedUdpPort(), closedTcpPort(), 1000});
    QVERIFY(IocpUdpSocket1->open(kMaster));
    QVERIFY(IocpUdpServer1->setActive());
    DropLog log;

    QUdpSocket stranger;
    QVERIFY(stranger.bind(kOtherMaster, 0));
    stranger.writeDatagram(kOrderNoDatagram, QHostAddress::LocalHost, IocpUdpServer1->listenPort());
    const QString from = QStringLiteral("udp 127.0.0.3:%1").arg(stranger.localPort());
    QTRY_COMPARE(log.count({"foreign source", from, "23 bytes"}), 1);

    QUdpSocket fromMaster;
    QVERIFY(fromMaster.bind(kMaster, 0));
    QByteArray wrongEnvelope = kOrderNoDatagram;
    // Changes only byte 3, so the address check passes and the envelope check is the one that
    // fails.
    wrongEnvelope[3] = char(0xFE);
    fromMaster.writeDatagram(wrongEnvelope, QHostAddress::LocalHost, IocpUdpServer1->listenPort());
    QTRY_COMPARE(log.count({"envelope: not 50 00 00 FF", "udp 127.0.0.2:"}), 1);
    QCOMPARE(master->messages.size(), 0);

    fromMaster.writeDatagram(kOrderNoDatagram, QHostAddress::LocalHost,
                             IocpUdpServer1->listenPort());
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
    // Exactly two lines: the accepted datagram logs nothing.
    QCOMPARE(log.lines().size(), 2);
}

// Once the link is on TCP, a datagram from the master's own address is dropped and the stored
// order number stays as it was.
void TestLinkEndpoints::udpIgnoredOnTcpLink()
{
    auto sim = startSim(false, true);
    openLink(closedUdpPort(), sim->tcpPort());
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
    QCOMPARE(linkTransport.load(), LinkTransport::Tcp);

    // From the master's address, but not on the transport the master chose.
    DropLog log;
    QUdpSocket fromMaster;
    QVERIFY(fromMaster.bind(kMaster, 0));
    const QByteArray forged =
        QByteArray::fromHex("50 00 00 FF FF 03 00 14 00 00 00 01 04 01 00") + kOtherOrderNo;
    fromMaster.writeDatagram(forged, QHostAddress::LocalHost, IocpUdpServer1->listenPort());
    QTRY_COMPARE(log.count({"the link is on TCP", "udp 127.0.0.2:"}), 1);
    // Lets any notice the datagram might have posted arrive before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(master->count(kMsgReadOrderNo), 1);
    std::lock_guard lock(curMasterCS);
    QCOMPARE(curMasterOrderNo, QStringLiteral("QMPL10"));
}

void TestLinkEndpoints::ackBeforeTcpStartsKeepsTcpOff_data()
{
    QTest::addColumn<bool>("throughConnect");
    // The acknowledgement is decoded before the Connect step starts TCP, or between its check
    // of the link and the client's start.
    QTest::newRow("before Connect") << true;
    QTest::newRow("before the client starts") << false;
}

// Feeds an acknowledgement straight into DataReceived before any TCP start, which switches the
// link to UDP. Then neither OpenMasterLink nor a direct Connect may reach the listener within 400
// ms. The only Connect message is the UDP one, with wParam 1.
void TestLinkEndpoints::ackBeforeTcpStartsKeepsTcpOff()
{
    QFETCH(bool, throughConnect);
    QTcpServer listener;
    QVERIFY(listener.listen(kMaster, 0));
    InitSocketServer(LinkPorts{0, closedUdpPort(), listener.serverPort(), 1000});
    const QByteArray ack = QByteArray::fromHex("68 03 00 05 20 00 25 16");
    DataReceived(reinterpret_cast<const quint8*>(ack.constData()), std::size_t(ack.size()));
    QCOMPARE(linkTransport.load(), LinkTransport::Udp);

    if (throughConnect) {
        QString error;
        QVERIFY2(OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames,
                                &error),
                 qPrintable(error));
    } else {
        curRemoteContext = IocpTcpClient1->Connect(kMaster.toString(), listener.serverPort(), true);
    }
    QTest::qWait(400);
    QVERIFY(!listener.hasPendingConnections());
    QCOMPARE(master->count(kMsgConnect), 1);
    QCOMPARE(master->messages[0].wParam, quintptr(1));
}

void TestLinkEndpoints::onlyTheLatestAddressBecomesTheLink_data()
{
    QTest::addColumn<bool>("earlierConnected");
    QTest::newRow("earlier address answers late") << false;
    QTest::newRow("earlier address already connected") << true;
}

// First opens a link to an earlier TCP address, then to the UDP sim at kMaster, whose replies are
// delayed. The later address must win: a connected earlier socket is closed, a reopened earlier
// listener gets nothing, and the last Connect is UDP.
void TestLinkEndpoints::onlyTheLatestAddressBecomesTheLink()
{
    QFETCH(bool, earlierConnected);
    // The later address is a UDP master; the earlier one listens on TCP, from the start or
    // only once the later Connect has been made.
    auto sim = startSim(true, false);
    QTcpServer earlier;
    QVERIFY(earlier.listen(kOtherMaster, 0));
    const quint16 tcpPort = earlier.serverPort();
    // Closing the listener leaves its port refusing connections until it is reopened below.
    if (!earlierConnected)
        earlier.close();
    InitSocketServer(LinkPorts{0, sim->udpPort(), tcpPort, 1000});
    splashTimer->start(AnswerKey::of(AnswerKey::Kind::Registration), RetryTimer::Resend::Forever);
    QString error;
    QVERIFY2(OpenMasterLink(kOtherMaster, kOtherMaster.toString(), QStringLiteral("127.0.0.1"),
                            &frames, &error),
             qPrintable(error));
    QTcpSocket* first = nullptr;
    if (earlierConnected) {
        QTRY_VERIFY(earlier.hasPendingConnections());
        first = earlier.nextPendingConnection();
        QTRY_COMPARE(master->count(kMsgConnect), 1);
        QCOMPARE(master->messages[0].wParam, quintptr(0));
    } else {
        QTest::qWait(250); // attempts refused and retried
    }

    // The UDP master's acknowledgement is held back until the earlier address could answer.
    SimFaults slow;
    // The 600 ms delay gives the earlier address time to answer before the UDP acknowledgement
    // arrives.
    slow.replyDelayMs = 600;
    sim->setFaults(slow);
    QVERIFY2(
        OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames, &error),
        qPrintable(error));
    if (earlierConnected)
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    else
        QVERIFY(earlier.listen(kOtherMaster, tcpPort));

    // Two Connects when the earlier TCP link had already connected, one when it never did.
    QTRY_COMPARE_WITH_TIMEOUT(master->count(kMsgConnect), earlierConnected ? 2 : 1, 5000);
    const EventRecorder::Message last = master->messages.last();
    QCOMPARE(last.wParam, quintptr(1));
    QCOMPARE(linkTransport.load(), LinkTransport::Udp);
    QVERIFY(UsedUDP.load());
    QVERIFY(!earlier.hasPendingConnections());
    QCOMPARE(sim->violationCount(), 0);
}

// Drives the event handler directly. The first error, with a code other than
// kErrorConnectTimedOut, does not count; two timeouts leave automatic connect on; the third turns
// it off and leaves nRetryConnect at 3. A listener opened afterwards gets no attempt.
void TestLinkEndpoints::thirdTimeoutStopsTcpAttempts()
{
    const quint16 port = closedTcpPort();
    InitSocketServer(LinkPorts{0, closedUdpPort(), port, 1000});
    auto connection = IocpTcpClient1->Connect(kMaster.toString(), port, true);
    QTest::qWait(250); // refused attempts, retried every 100 ms, do not count

    MyEventHandler.IocpTcpClient1ContextError(*connection, 10061);
    MyEventHandler.IocpTcpClient1ContextError(*connection, kErrorConnectTimedOut);
    MyEventHandler.IocpTcpClient1ContextError(*connection, kErrorConnectTimedOut);
    QVERIFY(!IocpTcpClient1->disableAutoConnect());
    MyEventHandler.IocpTcpClient1ContextError(*connection, kErrorConnectTimedOut);
    QVERIFY(IocpTcpClient1->disableAutoConnect());
    QCOMPARE(nRetryConnect.load(), 3);

    QTcpServer listener;
    QVERIFY(listener.listen(kMaster, port));
    QTest::qWait(400);
    QVERIFY(!listener.hasPendingConnections());
}

// Checks SendMsg's false result and its failure code in three cases: a TCP link whose sim stopped,
// no Connect at all, and UDP without an opened socket.
void TestLinkEndpoints::sendWithoutConnectionSaysSo()
{
    quint8 buf[8];
    const int n = MakeReadOrderNoFrame(buf);
    SendFailure failure = SendFailure::None;

    // A TCP link whose master went away: nothing is queued, and the caller learns it.
    auto sim = startSim(false, true);
    openLink(closedUdpPort(), sim->tcpPort());
    QTRY_COMPARE(master->count(kMsgReadOrderNo), 1);
    QVERIFY(SendMsg(buf, quint32(n), false, &failure));
    QCOMPARE(failure, SendFailure::None);
    sim->stop();
    QTRY_VERIFY(!curRemoteContext->isConnected());
    QVERIFY(!SendMsg(buf, quint32(n), false, &failure));
    QCOMPARE(failure, SendFailure::NoConnection);
    // Restarting the socket server gives the state before any Connect for the next checks.
    UnInitSocketServer();

    // Before any Connect.
    InitSocketServer(LinkPorts{0, closedUdpPort(), closedTcpPort(), 1000});
    QVERIFY(!SendMsg(buf, quint32(n), false, &failure));
    QCOMPARE(failure, SendFailure::NoConnection);
    QCOMPARE(NotSentText(), QStringLiteral("Not sent: no connection to the master"));
    // Over UDP without an opened socket the send fails and is reported.
    QString reported;
    SetLinkErrorReporter([&](const QString& text) { reported = text; });
    QVERIFY(!SendMsg(buf, quint32(n), true, &failure));
    QCOMPARE(failure, SendFailure::Reported);
    QVERIFY(!reported.isEmpty());
    // The reporter captures a local by reference, so it is cleared before the function returns.
    SetLinkErrorReporter({});
    UnInitSocketServer();
    UnInitSocketServer();
}

// Runs the tests with a QCoreApplication and no GUI. The moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLinkEndpoints)
#include "tst_linkendpoints.moc"
