// The link against a misbehaving master: each scenario must end where the tool's rules say
// (resends then silence, reconnection, dropped input), and the master must never see a request
// it finds malformed.
#include "ResendWindow.h"
#include "link/MasterConnect.h"
#include "link/TcpClient.h"
#include "link/TcpConnection.h"
#include "link/UdpServer.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

const QHostAddress kMaster(QStringLiteral("127.0.0.2"));
// Resend interval in milliseconds; the waits and delays below are multiples of it.
constexpr int kInterval = 150;

enum class Transport
{
    Udp,
    Tcp
};

// Asks the system for a free port and returns it after the probe server has gone out of scope, so
// nothing listens there. It is given to the transport a test does not use.
quint16 closedTcpPort()
{
    QTcpServer probe;
    probe.listen(kMaster, 0);
    return probe.serverPort();
}

quint16 closedUdpPort()
{
    QUdpSocket probe;
    probe.bind(kMaster, 0);
    return probe.localPort();
}

// Builds a request into a fresh buffer and keeps just its n bytes, the form in which the
// simulator's log is compared.
QByteArray frameOf(int (*builder)(quint8*))
{
    quint8 buf[kRequestBufferLen] = {};
    const int n = builder(buf);
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

// Read only while the tool is quiet: the log's shared copy changes hands without a lock the
// race checker can see.
int requestsOf(const SimHost& sim, const QByteArray& frame)
{
    int n = 0;
    // Counts only exact byte matches, so every resend of the same frame counts and any other
    // request does not.
    for (const SimLogEntry& e : sim.requestLog())
        n += e.frame == frame ? 1 : 0;
    return n;
}

QString locked(const QString& value)
{
    // The returned copy is made before the guard's destructor runs, so the string is read under
    // curMasterCS.
    std::lock_guard lock(curMasterCS);
    return value;
}

int readIsduVendorName(quint8* buf)
{
    // ISDU read of index 0x10, subindex 0, on port 0.
    return MakeReadSingleFrame(buf, 0, 0x10, 0);
}

int readIdentityPort0(quint8* buf)
{
    return MakeReadSlaveStationInfoFrame(buf, 0);
}

} // namespace

// Both types are registered so they can serve as QTest data columns.
Q_DECLARE_METATYPE(Transport)
Q_DECLARE_METATYPE(SimFaults)

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void unansweredRequestIsResentThenDropped_data();
    void unansweredRequestIsResentThenDropped();
    void lateAnswersEndTheResends_data();
    void lateAnswersEndTheResends();
    void lateAnswerLeavesTheNextRequestsResends_data();
    void lateAnswerLeavesTheNextRequestsResends();
    void duplicatedResponses_data();
    void duplicatedResponses();
    void identificationThroughFaults_data();
    void identificationThroughFaults();
    void randomDropsEndQuietly_data();
    void randomDropsEndQuietly();
    void garbageOnTcpReconnects_data();
    void garbageOnTcpReconnects();
    void connectionClosedMidFrame();
    void foreignSourceIsIgnored();

private:
    void startSim(Transport transport, const SimFaults& faults = {});
    void connectLink(Transport transport);
    // Waits until the window has stopped resending and nothing arrived for a while.
    void waitForQuiet();
    // Order number, revisions, block, device identity of port 0, its vendor name by ISDU;
    // faults are switched on when the connection stands.
    void runIdentification(const SimFaults& faults);

    std::unique_ptr<SimHost> sim;
    std::unique_ptr<ResendWindow> window;
    RegistrationFrames frames;
    bool done = false;
};

void TestFaults::initTestCase()
{
    CreateSlaveStationInfoList();
}

void TestFaults::cleanupTestCase()
{
    FreeSlaveStationInfoList();
}

void TestFaults::init()
{
    // Each test gets a fresh window, so notices, resend counts and armed requests start empty. The
    // window also takes the slave handle.
    window = std::make_unique<ResendWindow>(kInterval);
    curSlaveHandle.set(window.get());
    done = false;
    // The values the link writes are cleared under the lock the tests read them with, so any value
    // checked later came from this test.
    std::lock_guard lock(curMasterCS);
    curMasterOrderNo.clear();
    curMasterHardwareVer.clear();
    curMasterFirmwareVer.clear();
    std::fill(std::begin(curMasterPortFunctionBuf), std::end(curMasterPortFunctionBuf), 0);
}

void TestFaults::cleanup()
{
    // The link is shut down first, so nothing still talks to the simulator while it is torn down.
    UnInitSocketServer();
    if (sim) {
        // The violations are read before the simulator is destroyed and reported after, so it is
        // gone even when the check fails.
        const int violations = sim->violationCount();
        const QStringList texts = sim->violations();
        sim.reset();
        QVERIFY2(violations == 0, qPrintable(texts.join(QLatin1Char('\n'))));
    }
    curSlaveHandle.clear();
    window.reset();
    // Resets the transport flag that the next connectLink compares against.
    UsedUDP.store(false);
}

void TestFaults::startSim(Transport transport, const SimFaults& faults)
{
    SimConfig config;
    config.bindAddress = kMaster;
    // Port 0 lets the system choose; the link is later given the ports the simulator reports.
    config.udpPort = 0;
    config.tcpPort = 0;
    // Only the transport under test is served.
    config.serveUdp = transport == Transport::Udp;
    config.serveTcp = transport == Transport::Tcp;
    config.faults = faults;
    sim = std::make_unique<SimHost>(config);
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
}

void TestFaults::connectLink(Transport transport)
{
    const bool udp = transport == Transport::Udp;
    // The other transport gets a port no one listens on, so the link can reach the simulator only
    // on the chosen one, and UsedUDP must show which.
    InitSocketServer(LinkPorts{0, udp ? sim->udpPort() : closedUdpPort(),
                               udp ? closedTcpPort() : sim->tcpPort(), 1000});
    QString error;
    QVERIFY2(
        OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames, &error),
        qPrintable(error));
    // Waits until exactly one connect notice has arrived.
    QTRY_COMPARE(window->count(kMsgConnect), 1);
    QCOMPARE(UsedUDP.load(), udp);
    // A TCP connection asks for the order number itself; its answer must not arrive in the
    // middle of a scenario.
    if (!udp)
        QTRY_COMPARE(window->count(kMsgReadOrderNo), 1);
}

void TestFaults::waitForQuiet()
{
    // Each pass snapshots the notice count and waits three intervals, longer than one resend tick.
    // It returns once the timer is idle and no notice came in, and fails after 20 seconds.
    qsizetype seen = -1;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        seen = window->messages.size();
        QTest::qWait(3 * kInterval);
        if (!window->Timer1.isActive() && window->messages.size() == seen)
            return;
    }
    QFAIL("the link never came to rest");
}

void TestFaults::unansweredRequestIsResentThenDropped_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("udp") << Transport::Udp;
    QTest::newRow("tcp") << Transport::Tcp;
}

void TestFaults::unansweredRequestIsResentThenDropped()
{
    QFETCH(Transport, transport);
    startSim(transport);
    connectLink(transport);
    SimFaults faults;
    // The checks below expect these values to make the simulator ignore the hardware-revision read
    // while still answering the order-number read.
    faults.ignoreFunction = 0x00;
    faults.ignoreAddress = 0x02;
    sim->setFaults(faults);
    const QByteArray request = frameOf(MakeReadHardwareVerFrame);

    window->send(MakeReadHardwareVerFrame);
    // Three resends and the giving-up tick take four intervals; twenty intervals leave room on a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1.isActive(), 20 * kInterval);
    // The unanswered handler set RetryCount back to 0 when the timer gave up.
    QCOMPARE(window->RetryCount, 0);
    QCOMPARE(window->unanswered, 1);
    // A further wait shows no fifth send follows: one request plus three resends.
    QTest::qWait(4 * kInterval);
    QCOMPARE(requestsOf(*sim, request), 4);
    QCOMPARE(window->count(kMsgReadHardwareVer), 0);
}

void TestFaults::lateAnswersEndTheResends_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("udp") << Transport::Udp;
    QTest::newRow("tcp") << Transport::Tcp;
}

void TestFaults::lateAnswersEndTheResends()
{
    QFETCH(Transport, transport);
    startSim(transport);
    connectLink(transport);
    SimFaults faults;
    // 225 ms is one and a half intervals, so at least one resend goes out before the first answer.
    // With at most three resends, the simulator sees 2 to 4 requests.
    faults.replyDelayMs = kInterval * 3 / 2;
    sim->setFaults(faults);
    const QByteArray request = frameOf(MakeReadHardwareVerFrame);

    window->send(MakeReadHardwareVerFrame);
    QTRY_VERIFY_WITH_TIMEOUT(window->count(kMsgReadHardwareVer) >= 1, 20 * kInterval);
    waitForQuiet();
    // The first answer stopped the resends; every request sent was answered once.
    const int sent = requestsOf(*sim, request);
    QVERIFY2(sent >= 2 && sent <= 4, qPrintable(QString::number(sent)));
    // Every request was answered, so there is one notice per request.
    QCOMPARE(window->count(kMsgReadHardwareVer), sent);
    QCOMPARE(locked(curMasterHardwareVer), QStringLiteral("HW V1.02"));
}

void TestFaults::lateAnswerLeavesTheNextRequestsResends_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("udp") << Transport::Udp;
    QTest::newRow("tcp") << Transport::Tcp;
}

void TestFaults::lateAnswerLeavesTheNextRequestsResends()
{
    QFETCH(Transport, transport);
    startSim(transport);
    connectLink(transport);
    SimFaults faults;
    // With a 75 ms delay, the order-number answer arrives after send has already rearmed the timer
    // for the hardware revision.
    faults.replyDelayMs = kInterval / 2;
    faults.ignoreFunction = 0x00;
    faults.ignoreAddress = 0x02;
    sim->setFaults(faults);

    // The order number is answered after the hardware revision has been asked for.
    window->send(MakeReadOrderNoFrame);
    // send overwrites szMsg and restarts the timer for the hardware-revision answer. The late
    // order-number answer therefore stops nothing, and the ignored hardware read runs all four of
    // its sends.
    window->send(MakeReadHardwareVerFrame);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1.isActive(), 20 * kInterval);
    QCOMPARE(window->unanswered, 1);
    QTest::qWait(4 * kInterval);
    QCOMPARE(requestsOf(*sim, frameOf(MakeReadHardwareVerFrame)), 4);
    // On TCP, the connection already asked for the order number once in connectLink, so both
    // requests and notices are one higher.
    QCOMPARE(requestsOf(*sim, frameOf(MakeReadOrderNoFrame)), transport == Transport::Udp ? 1 : 2);
    QCOMPARE(window->count(kMsgReadOrderNo), transport == Transport::Udp ? 1 : 2);
}

void TestFaults::duplicatedResponses_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::newRow("udp") << Transport::Udp;
    QTest::newRow("tcp") << Transport::Tcp;
}

void TestFaults::duplicatedResponses()
{
    QFETCH(Transport, transport);
    startSim(transport);
    connectLink(transport);
    SimFaults faults;
    // Every response is sent twice.
    faults.duplicateResponses = true;
    sim->setFaults(faults);

    window->send(MakeReadHardwareVerFrame);
    QTRY_VERIFY(window->count(kMsgReadHardwareVer) >= 2);
    waitForQuiet();
    // Each request sent (a slow machine may resend once before the answer) answered twice.
    const int sent = requestsOf(*sim, frameOf(MakeReadHardwareVerFrame));
    QVERIFY(sent >= 1 && sent <= 4);
    // Both copies of every answer reach the window as notices.
    QCOMPARE(window->count(kMsgReadHardwareVer), 2 * sent);
    QCOMPARE(locked(curMasterHardwareVer), QStringLiteral("HW V1.02"));
}

void TestFaults::runIdentification(const SimFaults& faults)
{
    // Installed before connectLink, so the connect notice starts the chain. faults is captured by
    // value because the handler runs after this call returns.
    window->onMessage = [this, faults](const ResendWindow::Message& m) {
        switch (m.type) {
        case kMsgConnect:
            // Faults are switched on only now, so they never disturb the connection itself.
            sim->setFaults(faults);
            // Only a connect notice whose wParam is 1 starts the order-number read.
            if (m.wParam == 1)
                window->send(MakeReadOrderNoFrame);
            break;
        case kMsgReadOrderNo:
            window->send(MakeReadHardwareVerFrame);
            break;
        case kMsgReadHardwareVer:
            window->send(MakeReadFirmwareVerFrame);
            break;
        case kMsgReadFirmwareVer:
            window->send(MakeReadPortFunctionParametersFrame);
            break;
        case kMsgReadPortFunction:
            // Each step goes through window->send, so it is armed and resent like the window's own
            // requests.
            window->send(readIdentityPort0);
            break;
        case kMsgReadSlaveStationInfo: {
            // Sent once, as the device dialog does.
            quint8 buf[16];
            // The ISDU read bypasses send: it is never armed and gets no resends. Its 11-byte
            // frame fits in buf.
            SendMsg(buf, quint32(readIsduVendorName(buf)), UsedUDP.load());
            break;
        }
        case kMsgReadSingle:
            // The ISDU answer ends the chain.
            done = true;
            break;
        default:
            break;
        }
    };
}

void TestFaults::identificationThroughFaults_data()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<SimFaults>("faults");
    QTest::addColumn<int>("garbageEveryMs");

    SimFaults wrongChecksum;
    wrongChecksum.wrongChecksum = true;
    SimFaults twoLost;
    twoLost.ignoreNext = 2;
    SimFaults garbageFirst;
    garbageFirst.garbageBytes = 40;
    SimFaults singleBytes;
    singleBytes.tcpWriteChunk = 1;
    SimFaults late;
    // Late answers arrive after one and a half intervals, as in lateAnswersEndTheResends.
    late.replyDelayMs = kInterval * 3 / 2;

    QTest::newRow("udp, wrong checksums") << Transport::Udp << wrongChecksum << 0;
    QTest::newRow("tcp, wrong checksums") << Transport::Tcp << wrongChecksum << 0;
    QTest::newRow("udp, two requests lost") << Transport::Udp << twoLost << 0;
    QTest::newRow("udp, late answers") << Transport::Udp << late << 0;
    QTest::newRow("udp, garbage before every response") << Transport::Udp << garbageFirst << 0;
    // No simulator fault in this row; instead, a timer pushes 300 garbage bytes every 10 ms.
    QTest::newRow("udp, garbage bursts") << Transport::Udp << SimFaults() << 10;
    QTest::newRow("tcp, responses in single bytes") << Transport::Tcp << singleBytes << 0;
}

void TestFaults::identificationThroughFaults()
{
    QFETCH(Transport, transport);
    QFETCH(SimFaults, faults);
    QFETCH(int, garbageEveryMs);
    startSim(transport);
    // The garbage timer is started before the link connects, so garbage can arrive at any point of
    // the chain.
    QTimer garbage;
    if (garbageEveryMs > 0) {
        garbage.setInterval(garbageEveryMs);
        connect(&garbage, &QTimer::timeout, this, [this] { sim->sendGarbage(300); });
        garbage.start();
    }
    // The handler must be in place before connectLink leads to the connect notice.
    runIdentification(faults);
    connectLink(transport);
    QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
    // The garbage timer is stopped so that waitForQuiet can see the link at rest.
    garbage.stop();
    waitForQuiet();

    QCOMPARE(locked(curMasterOrderNo), QStringLiteral("QMPL10"));
    QCOMPARE(locked(curMasterHardwareVer), QStringLiteral("HW V1.02"));
    QCOMPARE(locked(curMasterFirmwareVer), QStringLiteral("FW V2.31.7"));
    // The expected block comes from the simulator's engine rather than being written here.
    const QByteArray block = sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); });
    QCOMPARE(block.size(), 224);
    {
        // The ISDU result buffer and its length are read under the same lock as the block.
        std::lock_guard lock(curMasterCS);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(curMasterPortFunctionBuf), 224), block);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(szReadSingleData), nReadSingleLen),
                 QByteArray("VYRK Electronics Co.,Ltd."));
    }
    TSlaveStationInfo info;
    QVERIFY(CopySlaveStationInfo(0, &info));
    QCOMPARE(info.VendorID, QStringLiteral("0B7D"));
    QCOMPARE(info.ProductID, QStringLiteral("QS0410"));
    // Every request the master saw was answered once (twice with duplicates); only requests
    // that were lost on purpose went unanswered.
    const int copies = faults.duplicateResponses ? 2 : 1;
    const QList<QPair<int, QByteArray>> steps = {
        {kMsgReadOrderNo, frameOf(MakeReadOrderNoFrame)},
        {kMsgReadHardwareVer, frameOf(MakeReadHardwareVerFrame)},
        {kMsgReadFirmwareVer, frameOf(MakeReadFirmwareVerFrame)},
        {kMsgReadPortFunction, frameOf(MakeReadPortFunctionParametersFrame)},
        {kMsgReadSlaveStationInfo, frameOf(readIdentityPort0)},
        {kMsgReadSingle, frameOf(readIsduVendorName)},
    };
    // Each step pairs a notice with the request that should have caused it.
    for (const auto& [notice, request] : steps) {
        const int asked = requestsOf(*sim, request);
        const int told = window->count(notice);
        const QByteArray what = QByteArray::number(notice, 16) + ": " + QByteArray::number(told) +
                                " of " + QByteArray::number(asked);
        // Requests lost on purpose leave fewer notices than sends, but at least one answer per
        // step must have come through.
        if (faults.ignoreNext > 0)
            QVERIFY2(told >= 1 && told <= asked, what.constData());
        else
            QVERIFY2(told == asked * copies, what.constData());
    }
    // Every block notice carries the 224-byte length in lParam.
    for (const ResendWindow::Message& m : window->messages) {
        if (m.type == kMsgReadPortFunction)
            QCOMPARE(m.lParam, qintptr(224));
    }
    // None of these faults may make the link reconnect.
    QCOMPARE(window->count(kMsgConnect), 1);
}

void TestFaults::randomDropsEndQuietly_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 1") << 1u;
    QTest::newRow("seed 7") << 7u;
    QTest::newRow("seed 42") << 42u;
}

void TestFaults::randomDropsEndQuietly()
{
    QFETCH(quint32, seed);
    SimFaults faults;
    // With dropShare 0.4 and a fixed seed, the chain may stop at any step, so the test waits only
    // for quiet, not for done.
    faults.dropShare = 0.4;
    faults.seed = seed;
    startSim(Transport::Udp);
    runIdentification(faults);
    connectLink(Transport::Udp);
    waitForQuiet();

    // Wherever the chain ended, no request went out more than four times each time the window
    // asked for it and every value that arrived is the master's.
    QMap<QByteArray, int> sends;
    for (const SimLogEntry& e : sim->requestLog())
        ++sends[e.frame];
    for (auto it = sends.cbegin(); it != sends.cend(); ++it)
        QVERIFY2(it.value() <= 4 * std::max(1, window->armed.value(it.key())),
                 it.key().toHex(' ').constData());
    QVERIFY(!window->Timer1.isActive());
    // Values are checked only for steps whose answers arrived.
    if (window->count(kMsgReadHardwareVer) > 0)
        QCOMPARE(locked(curMasterHardwareVer), QStringLiteral("HW V1.02"));
    if (window->count(kMsgReadPortFunction) > 0) {
        const QByteArray block =
            sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); });
        std::lock_guard lock(curMasterCS);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(curMasterPortFunctionBuf), 224), block);
    }
}

void TestFaults::garbageOnTcpReconnects_data()
{
    QTest::addColumn<bool>("beforeEveryResponse");
    QTest::newRow("one burst") << false;
    QTest::newRow("before every response") << true;
}

void TestFaults::garbageOnTcpReconnects()
{
    QFETCH(bool, beforeEveryResponse);
    startSim(Transport::Tcp);
    connectLink(Transport::Tcp);
    const QByteArray orderRequest = frameOf(MakeReadOrderNoFrame);
    if (beforeEveryResponse) {
        SimFaults faults;
        // 16 garbage bytes go before every response.
        faults.garbageBytes = 16;
        sim->setFaults(faults);
        quint8 buf[8];
        // Sent straight through SendMsg on TCP (false), without the resend timer.
        QVERIFY(SendMsg(buf, quint32(MakeReadHardwareVerFrame(buf)), false));
    } else {
        // Waits for the order-number answer from connectLink before the stream is spoiled.
        QTRY_COMPARE(window->count(kMsgReadOrderNo), 1);
        sim->sendGarbage(64);
    }
    // The stream is out of step: the tool drops the connection, opens a new one no sooner than
    // a second later and asks again.
    if (beforeEveryResponse) {
        QTRY_VERIFY_WITH_TIMEOUT(window->count(kMsgConnect) >= 3, 8000);
        // Stopping the link ends the reconnect loop before the request log is read, which
        // requestsOf needs the tool to be quiet for.
        UnInitSocketServer();
        // There were at least three connections, and each one asked for the order number.
        QVERIFY(requestsOf(*sim, orderRequest) >= 3);
        // Only the first answer, sent before the fault was on, ever made sense.
        QVERIFY(window->count(kMsgReadOrderNo) <= 1);
    } else {
        // After the burst, the link reconnects once and the second order-number answer comes
        // through.
        QTRY_COMPARE_WITH_TIMEOUT(window->count(kMsgReadOrderNo), 2, 5000);
        QCOMPARE(window->count(kMsgConnect), 2);
        QCOMPARE(locked(curMasterOrderNo), QStringLiteral("QMPL10"));
        QCOMPARE(requestsOf(*sim, orderRequest), 2);
    }
}

void TestFaults::connectionClosedMidFrame()
{
    // A peer whose cable breaks in the middle of an answer, and which then sends the rest of
    // that answer on the next connection.
    const QByteArray answer = QByteArray::fromHex("68 09 00 01 01 00 51 4D 50 4C 31 30 34 16");
    // The answer is 14 bytes long. Its first 9 bytes stop inside the data, and its 5-byte tail
    // does not begin with 0x68.
    const QByteArray request = frameOf(MakeReadOrderNoFrame);
    QTcpServer peer;
    QVERIFY(peer.listen(kMaster, 0));
    InitSocketServer(LinkPorts{0, closedUdpPort(), peer.serverPort(), 1000});
    // The link's TCP client connects straight to the plain server, without OpenMasterLink.
    curRemoteContext = IocpTcpClient1->Connect(kMaster.toString(), peer.serverPort(), true);

    // Waits for the next connection and checks that it sent exactly one order-number request. A
    // failing QTRY or QCOMPARE returns only from the lambda, so each caller checks for failure
    // itself.
    auto nextRequest = [&](QTcpSocket** socket) {
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingConnections(), 5000);
        *socket = peer.nextPendingConnection();
        QTRY_COMPARE((*socket)->bytesAvailable(), qint64(request.size()));
        QCOMPARE((*socket)->readAll(), request);
    };
    QTcpSocket* first = nullptr;
    nextRequest(&first);
    if (QTest::currentTestFailed())
        return;
    first->write(answer.left(9));
    first->flush();
    // The pause lets the 9 bytes reach the link before the connection is cut.
    QTest::qWait(50);
    first->abort();

    QTcpSocket* second = nullptr;
    nextRequest(&second);
    if (QTest::currentTestFailed())
        return;
    // The second connect notice shows that the link reconnected after the abort.
    QCOMPARE(window->count(kMsgConnect), 2);
    // The tail from the first connection is out of step on the new one, so the link closes the
    // connection and the whole answer after the tail is lost too.
    second->write(answer.mid(9) + answer);
    // The link is the side that closes this connection.
    QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);

    QTcpSocket* third = nullptr;
    nextRequest(&third);
    if (QTest::currentTestFailed())
        return;
    third->write(answer);
    // A clean answer on the third connection gives the single notice and sets the value.
    QTRY_COMPARE(window->count(kMsgReadOrderNo), 1);
    QCOMPARE(window->count(kMsgConnect), 3);
    QCOMPARE(locked(curMasterOrderNo), QStringLiteral("QMPL10"));
    // A further wait shows that no second notice comes from the bytes sent earlier.
    QTest::qWait(100);
    QCOMPARE(window->count(kMsgReadOrderNo), 1);
}

void TestFaults::foreignSourceIsIgnored()
{
    startSim(Transport::Udp);
    connectLink(Transport::Udp);
    SimFaults faults;
    faults.ignoreFunction = 0x00;
    faults.ignoreAddress = 0x02;
    // The simulator ignores the hardware-revision read, so only the stranger answers it.
    sim->setFaults(faults);

    // Another host on the segment answers every request in the master's place.
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    // The datagram is an envelope holding a hardware-revision reply. It is sent every 5 ms to the
    // link's UDP port from another loopback address.
    const QByteArray datagram = QByteArray::fromHex(
        "50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00 68 09 00 01 02 00 46 41 4B 45 21 21 00 16");
    QTimer spoof;
    spoof.setInterval(5);
    connect(&spoof, &QTimer::timeout, this, [&] {
        stranger.writeDatagram(datagram, QHostAddress::LocalHost, IocpUdpServer1->listenPort());
    });
    spoof.start();

    window->send(MakeReadHardwareVerFrame);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1.isActive(), 20 * kInterval);
    spoof.stop();
    QTest::qWait(2 * kInterval);
    // The request still runs all four sends, and neither a notice nor a value appears: the
    // stranger's replies are ignored even though they reach the right port.
    QCOMPARE(requestsOf(*sim, frameOf(MakeReadHardwareVerFrame)), 4);
    QCOMPARE(window->count(kMsgReadHardwareVer), 0);
    QCOMPARE(locked(curMasterHardwareVer), QString());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
