/*
 * Drives the link decoder with hand-built frames and checks what it stores, what it posts to the
 * master and slave windows, and which waiting timers it stops. init registers fresh EventRecorder
 * objects as the current master and slave handles, and RetryTimer objects in the global timer
 * slots, each already waiting, so every test starts with two active waits. feed() hands bytes to
 * DataReceived the way a socket would. A timer started with awaitedBy(request) stops only for the
 * answer that request awaits. Several tests feed from a second thread to check that the stop
 * reaches the timer before the window learns of the answer.
 */
#include "link/TcpClient.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "tests/support/DropLog.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/TestFrames.h"

#include <QTest>

#include <atomic>
#include <thread>

namespace {

// Thin alias of testFrame, so that rows read as control, address, function and data.
QByteArray frame(quint8 control, quint8 address, quint8 function, const QByteArray& data)
{
    return testFrame(control, address, function, data);
}

void feed(const QByteArray& f)
{
    DataReceived(reinterpret_cast<const quint8*>(f.constData()), std::size_t(f.size()));
}

// Runs a request builder on a zeroed 16-byte buffer and keeps as many bytes as the builder reports
// writing.
QByteArray request(int (*builder)(quint8*))
{
    quint8 buf[16] = {};
    return QByteArray(reinterpret_cast<const char*>(buf), builder(buf));
}

QByteArray isduReadRequest(quint8 port, quint16 index, quint8 subIndex)
{
    quint8 buf[16] = {};
    return QByteArray(reinterpret_cast<const char*>(buf),
                      MakeReadSingleFrame(buf, port, index, subIndex));
}

QByteArray identityRequest(quint8 port)
{
    quint8 buf[16] = {};
    return QByteArray(reinterpret_cast<const char*>(buf), MakeReadSlaveStationInfoFrame(buf, port));
}

QByteArray isduWriteRequest()
{
    quint8 buf[16] = {};
    const quint8 data[1] = {0x82};
    return QByteArray(reinterpret_cast<const char*>(buf),
                      MakeWriteSingleFrame(buf, 4, 0x40, 0, data, 1));
}

// A block write of 32 zero bytes; the 48-byte buffer leaves room for the frame around the block.
QByteArray blockWriteRequest()
{
    quint8 buf[48] = {};
    const quint8 block[32] = {};
    return QByteArray(reinterpret_cast<const char*>(buf),
                      MakeWritePortFunctionParametersFrame(buf, block, 32));
}

// The key the decoder must match before it stops a timer started with it, derived from the request
// bytes alone.
AnswerKey awaitedBy(const QByteArray& request)
{
    return AnswerKey::awaitedBy(reinterpret_cast<const quint8*>(request.constData()),
                                std::size_t(request.size()));
}

// An identity answer with 513 data bytes: the state is in byte 0, vendor ID bytes 0B 7D are at
// bytes 8 and 9, and the product text starts at data byte 209. Offsets are written as frame
// position minus 6, the header that mid(6, 513) strips off again, so 215 - 6 means frame byte 215.
QByteArray identity(quint8 port, quint8 state, const QByteArray& productId)
{
    QByteArray data(513, '\0');
    data[0] = char(state);
    data[8] = char(0x0B);
    data[9] = char(0x7D);
    data.replace(215 - 6, productId.size(), productId);
    return frame(1, port, 0xAB, data);
}

} // namespace

class TestLinkDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void storesAndNotifies_data();
    void storesAndNotifies();
    void badInputLeavesStateAlone();
    void identityNeedsTheList();
    void identityAnswers_data();
    void identityAnswers();
    void dropsAreLoggedWithTheirReason_data();
    void dropsAreLoggedWithTheirReason();
    void dropLogIsOffByDefault();
    void registrationAckEndsTcp();
    void stopTakesEffectBeforeTheNotification();
    void stopFromARunningReceiveThread();
    void staleStopDoesNotCancelANewRequest();
    void onlyTheAwaitedAnswerStops_data();
    void onlyTheAwaitedAnswerStops();
    void postsToADestroyedWindowAreDropped();

private:
    EventRecorder* master = nullptr;
    EventRecorder* slave = nullptr;
    RetryTimer* masterTimer = nullptr;
    RetryTimer* slaveTimer = nullptr;
};

// Each test starts with both windows registered and both timers waiting on default keys, so a test
// can see exactly which answer stopped which timer.
void TestLinkDecoder::init()
{
    master = new EventRecorder;
    slave = new EventRecorder;
    curMasterHandle.set(master);
    curSlaveHandle.set(slave);
    masterTimer = new RetryTimer;
    slaveTimer = new RetryTimer;
    masterTimer->registerIn(&curMasterTimer);
    slaveTimer->registerIn(&curSlaveTimer);
    masterTimer->start(AnswerKey::of(AnswerKey::Kind::OrderNo));
    slaveTimer->start(AnswerKey::of(AnswerKey::Kind::IsduWrite));
}

// Frees the slave-station list that some tests create, so the next test starts without it, which
// identityNeedsTheList relies on.
void TestLinkDecoder::cleanup()
{
    delete master;
    delete slave;
    delete masterTimer;
    delete slaveTimer;
    FreeSlaveStationInfoList();
}

// Each row gives the request whose answer is awaited, the answer, the posted message code, which
// window receives it, its wParam and lParam, whether the wait ends, and the stored value as text.
void TestLinkDecoder::storesAndNotifies_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("toSlave");
    QTest::addColumn<quintptr>("wParam");
    QTest::addColumn<qintptr>("lParam");
    QTest::addColumn<bool>("stopsTimer");
    QTest::addColumn<QString>("stored");

    QTest::newRow("order number") << request(MakeReadOrderNoFrame) << frame(1, 1, 0, "QMPL10")
                                  << 0x605 << false << quintptr(0) << qintptr(0) << true
                                  << "QMPL10";
    QTest::newRow("hardware") << request(MakeReadHardwareVerFrame)
                              << frame(1, 2, 0, QByteArray("V1.2\0zz", 7)) << 0x602 << false
                              << quintptr(0) << qintptr(0) << true << "V1.2";
    QTest::newRow("firmware") << request(MakeReadFirmwareVerFrame) << frame(1, 3, 0, "FW 2.0")
                              << 0x603 << false << quintptr(0) << qintptr(0) << true << "FW 2.0";
    QTest::newRow("mac") << request(MakeReadMACFrame)
                         << frame(1, 0x10, 0, QByteArray::fromHex("001A2B3C4D5E")) << 0x604 << false
                         << quintptr(0) << qintptr(0) << true << "00:1A:2B:3C:4D:5E";
    QTest::newRow("network") << request(MakeReadNetworkFrame)
                             << frame(1, 0x11, 0, QByteArray::fromHex("6400A8C000FFFFFF0100A8C0"))
                             << 0x601 << false << quintptr(0) << qintptr(0) << true
                             << "6400a8c000ffffff0100a8c0";
    QTest::newRow("block of 224") << request(MakeReadPortFunctionParametersFrame)
                                  << frame(1, 0, 1, QByteArray(224, '\x93')) << 0x606 << false
                                  << quintptr(0) << qintptr(224) << true << "93";
    QTest::newRow("isdu result") << isduReadRequest(4, 0x41, 0)
                                 << frame(1, 4, 0xA1, QByteArray::fromHex("4100 00 02 0100"))
                                 << 0x600 << true << quintptr(0x41) << qintptr(0) << true << "0100";
    QTest::newRow("block write ack") << blockWriteRequest() << frame(5, 0, 1, {}) << 0x609 << false
                                     << quintptr(1) << qintptr(1) << true << "";
    QTest::newRow("isdu write ack")
        << isduWriteRequest() << frame(5, 4, 0xA1, QByteArray::fromHex("400000")) << 0x609 << true
        << quintptr(0xA1) << qintptr(0) << true << "";
    // An acknowledgement stops only a wait for itself.
    QTest::newRow("network write ack")
        << request(MakeReadOrderNoFrame) << frame(5, 0x11, 0, {}) << 0x609 << false << quintptr(0)
        << qintptr(0x11) << false << "";
    QTest::newRow("mac write ack") << request(MakeReadOrderNoFrame) << frame(5, 0x10, 0, {})
                                   << 0x609 << false << quintptr(0) << qintptr(0x10) << false << "";
}

void TestLinkDecoder::storesAndNotifies()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    QFETCH(int, message);
    QFETCH(bool, toSlave);
    QFETCH(quintptr, wParam);
    QFETCH(qintptr, lParam);
    QFETCH(bool, stopsTimer);
    QFETCH(QString, stored);

    // Restarting the timer with the request's own key makes the answer under test the awaited one.
    RetryTimer* timer = toSlave ? slaveTimer : masterTimer;
    timer->start(awaitedBy(request));
    feed(response);
    QCoreApplication::processEvents();
    EventRecorder* target = toSlave ? slave : master;
    EventRecorder* other = toSlave ? master : slave;
    QCOMPARE(target->messages.size(), 1);
    QCOMPARE(other->messages.size(), 0);
    QCOMPARE(target->messages[0].type, message);
    QCOMPARE(target->messages[0].wParam, wParam);
    QCOMPARE(target->messages[0].lParam, lParam);
    QCOMPARE(timer->isActive(), !stopsTimer);

    std::lock_guard lock(curMasterCS);
    // The message code decides which stored value to compare; acknowledgements store nothing and
    // fall through to default.
    switch (message) {
    case 0x605:
        QCOMPARE(curMasterOrderNo, stored);
        break;
    case 0x602:
        QCOMPARE(curMasterHardwareVer, stored);
        break;
    case 0x603:
        QCOMPARE(curMasterFirmwareVer, stored);
        break;
    case 0x604:
        QCOMPARE(curMasterMac, stored);
        break;
    case 0x601:
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(curMasterNetworkBuf), 12).toHex(),
                 stored.toLatin1());
        break;
    case 0x606:
        QCOMPARE(curMasterPortFunctionBuf[223], quint8(0x93));
        break;
    case 0x600:
        QCOMPARE(
            QByteArray(reinterpret_cast<const char*>(szReadSingleData), nReadSingleLen).toHex(),
            stored.toLatin1());
        QCOMPARE(nReadSingleIndex, quint16(0x41));
        break;
    default:
        break;
    }
}

void TestLinkDecoder::badInputLeavesStateAlone()
{
    // Only this first, valid frame posts a message. Each of the four frames after it must be
    // refused without changing the stored order number or stopping the slave's wait.
    feed(frame(1, 1, 0, "QMEL10"));
    feed(frame(1, 2, 0xA1, QByteArray::fromHex("4000 00 02 01"))); // promises 2, carries 1
    feed(frame(1, 0, 1, QByteArray(257, 'x')));                    // larger than the store
    QByteArray wrongEnd = frame(1, 1, 0, "QMPL10");
    // Replacing the last byte breaks the frame's end marker.
    wrongEnd.back() = 0x17;
    feed(wrongEnd);
    feed(frame(2, 1, 0, "QMPL10")); // unknown control
    QCoreApplication::processEvents();
    QCOMPARE(master->messages.size(), 1);
    QCOMPARE(slave->messages.size(), 0);
    QVERIFY(slaveTimer->isActive());
    std::lock_guard lock(curMasterCS);
    QCOMPARE(curMasterOrderNo, QStringLiteral("QMEL10"));
}

void TestLinkDecoder::identityNeedsTheList()
{
    // Until CreateSlaveStationInfoList runs, there is nowhere to store an identity answer, so
    // nothing is posted.
    masterTimer->start(AnswerKey::identity(5));
    feed(identity(5, 1, "QS0410"));
    QCoreApplication::processEvents();
    QCOMPARE(master->messages.size(), 0);
    QVERIFY(!masterTimer->isActive()); // the answer still ends the wait

    CreateSlaveStationInfoList();
    feed(identity(5, 1, "QS0410"));
    feed(identity(5, 0, "OTHER"));  // state 0 keeps the texts
    feed(identity(9, 1, "QS0410")); // no such port
    QCoreApplication::processEvents();
    // The state-1 answer posts wParam 1 with port 5 as lParam, the state-0 answer posts wParam 0,
    // and the answer for port 9 posts nothing.
    QCOMPARE(master->messages.size(), 2);
    QCOMPARE(master->messages[0].wParam, quintptr(1));
    QCOMPARE(master->messages[0].lParam, qintptr(5));
    QCOMPARE(master->messages[1].wParam, quintptr(0));
    TSlaveStationInfo info;
    QVERIFY(CopySlaveStationInfo(5, &info));
    // The state follows the last accepted answer, while the product and vendor texts remain those
    // of the state-1 answer.
    QCOMPARE(info.state, 0);
    QCOMPARE(info.ProductID, QStringLiteral("QS0410"));
    QCOMPARE(info.VendorID, QStringLiteral("0B7D"));
}

void TestLinkDecoder::identityAnswers_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("vendorId");
    QTest::addColumn<QString>("vendorName");

    // The checksum of a frame without data lies where the state would be.
    QTest::newRow("no data field, checksum 01") << testFrame(1, 4, 0xAB, {}, 0x01) << false << ""
                                                << "";
    // Nine data bytes end before the vendor ID at bytes 8 and 9, so the answer is refused; ten
    // bytes reach the ID, and the next row is taken.
    QTest::newRow("state 1, data ends before the vendor ID")
        << frame(1, 4, 0xAB, QByteArray::fromHex("01 0000000000000000")) << false << ""
        << "";
    QTest::newRow("state 1, data ends after the vendor ID")
        << frame(1, 4, 0xAB, QByteArray::fromHex("01 00000000000000 0B7D")) << true << "0B7D"
        << "";
    // The data is cut back out of a full identity frame, so only the vendor name changes: 8 bytes
    // at data offset 17.
    QByteArray utf8 = identity(4, 1, "QS0410").mid(6, 513);
    utf8.replace(23 - 6, 8, QByteArray("M\xC3\xBCller\0", 8));
    // Valid UTF-8 is decoded as UTF-8. Bytes that are not valid UTF-8, as in the next row, are
    // read as Windows-1252, where FC is ü and 80 is €.
    QTest::newRow("utf-8 name") << frame(1, 4, 0xAB, utf8) << true << "0B7D"
                                << "M\u00fcller";
    QByteArray ansi = identity(4, 1, "QS0410").mid(6, 513);
    ansi.replace(23 - 6, 8, QByteArray("M\xFCller \x80", 8));
    QTest::newRow("windows-1252 name") << frame(1, 4, 0xAB, ansi) << true << "0B7D"
                                       << "M\u00fcller \u20ac";
}

void TestLinkDecoder::identityAnswers()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, taken);
    QFETCH(QString, vendorId);
    QFETCH(QString, vendorName);
    CreateSlaveStationInfoList();
    masterTimer->start(AnswerKey::identity(4));
    feed(response);
    QCoreApplication::processEvents();
    // A taken answer is posted once and fills the state and vendor fields. A refused one posts
    // nothing and leaves those fields at state 0 and empty text.
    QCOMPARE(master->count(kMsgReadSlaveStationInfo), taken ? 1 : 0);
    // An answer not taken leaves the request to its resends.
    QCOMPARE(masterTimer->isActive(), !taken);
    TSlaveStationInfo info;
    QVERIFY(CopySlaveStationInfo(4, &info));
    QCOMPARE(info.state, taken ? 1 : 0);
    QCOMPARE(info.VendorID, vendorId);
    QCOMPARE(info.VendorName, vendorName);
}

void TestLinkDecoder::dropsAreLoggedWithTheirReason_data()
{
    // Each row's reason is the logged text. The same line must also name the peer and the input's
    // byte count.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    QByteArray wrongEnd = frame(1, 1, 0, "QMPL10");
    wrongEnd.back() = 0x17;
    QTest::newRow("frame check: end byte") << wrongEnd << "frame check: no end byte 16";
    QTest::newRow("frame check: too short")
        << QByteArray::fromHex("68 00 00 16 16") << "frame check: shorter than 6 bytes";
    QTest::newRow("frame check: oversized")
        << frame(1, 1, 0, QByteArray(4088, 'x')) << "frame check: oversized";
    QTest::newRow("unknown kind") << frame(2, 1, 0, "QMPL10")
                                  << "unknown kind, control 02 function 00 address 01";
    QTest::newRow("oversized block")
        << frame(1, 0, 1, QByteArray(257, 'x')) << "oversized port-function block";
    QTest::newRow("short isdu result") << frame(1, 2, 0xA1, QByteArray::fromHex("4000 00 02 01"))
                                       << "ISDU result shorter than its length byte says";
    QTest::newRow("short identity")
        << testFrame(1, 4, 0xAB, {}, 0x01) << "identity answer too short";
}

void TestLinkDecoder::dropsAreLoggedWithTheirReason()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);
    // The list exists so that the short identity answer is refused for its length, not for lack of
    // storage.
    CreateSlaveStationInfoList();
    DropLog log;
    const QString host = QStringLiteral("127.0.0.9");
    const LinkPeer peer{"tcp", nullptr, &host, 12345};
    DataReceived(reinterpret_cast<const quint8*>(input.constData()), std::size_t(input.size()),
                 peer);
    // Each dropped input gives exactly one line, and a drop posts nothing to either window.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.count({reason, QStringLiteral("tcp 127.0.0.9:12345"),
                        QStringLiteral("%1 bytes").arg(input.size())}) == 1,
             qPrintable(log.lines().join(u'\n')));
    QCoreApplication::processEvents();
    QCOMPARE(master->messages.size() + slave->messages.size(), 0);
}

void TestLinkDecoder::dropLogIsOffByDefault()
{
    // The drop category stays silent below warning level unless someone enables it.
    QVERIFY(!lcDrops().isInfoEnabled());
    QVERIFY(!lcDrops().isDebugEnabled());
    QVERIFY(lcDrops().isWarningEnabled());
}

void TestLinkDecoder::registrationAckEndsTcp()
{
    // Opens the socket server, so that a TCP client exists whose auto-connect the acknowledgement
    // can switch off.
    InitSocketServer(LinkPorts{0, 9, 9, 1000});
    RetryTimer splash;
    splash.registerIn(&curSplashTimer);
    // The splash waits for registration and resends forever, so only the acknowledgement can end
    // that wait.
    splash.start(AnswerKey::of(AnswerKey::Kind::Registration), RetryTimer::Resend::Forever);
    UsedUDP.store(true);
    feed(QByteArray::fromHex("68 03 00 05 20 00 25 16"));
    QCoreApplication::processEvents();
    // The acknowledgement stops the splash wait, switches off TCP auto-connect, leaves UsedUDP
    // set, and posts one notice to the master.
    QVERIFY(!splash.isActive());
    QVERIFY(IocpTcpClient1->disableAutoConnect());
    QVERIFY(UsedUDP.load());
    QCOMPARE(master->messages.size(), 1);
    QCOMPARE(master->messages[0].type, 0x608);
    QCOMPARE(master->messages[0].wParam, quintptr(1));
    QCOMPARE(master->messages[0].lParam, qintptr(1));
    // Called twice: the second shutdown must do nothing harmful.
    UnInitSocketServer();
    UnInitSocketServer();
}

void TestLinkDecoder::stopTakesEffectBeforeTheNotification()
{
    // The window resends unless the timer is already off when the answer is handled.
    int ticks = 0;
    connect(masterTimer, &RetryTimer::timeout, this, [&] { ++ticks; });
    // A 1 ms interval makes any late stop show up as extra ticks.
    masterTimer->setInterval(1);
    // Ticking until the answer comes, however long the machine takes to send it.
    masterTimer->start(AnswerKey::of(AnswerKey::Kind::OrderNo), RetryTimer::Resend::Forever);
    bool activeAtNotice = true;
    // Records whether the timer was still running at the moment the master is told of the answer.
    master->onMessage = [&](const EventRecorder::Message&) {
        activeAtNotice = masterTimer->isActive();
    };
    QTest::qWait(5);
    const int ticksBefore = ticks;
    // The answer arrives from another thread, as it would from a socket's worker, so the stop has
    // to cross threads.
    std::thread worker([] { feed(frame(1, 1, 0, "QMPL10")); });
    worker.join();
    QTest::qWait(20);
    QCOMPARE(master->messages.size(), 1);
    QVERIFY(!activeAtNotice);
    // At most one tick may slip in between sampling and the stop. After that, the count must not
    // move at all.
    QVERIFY(ticks <= ticksBefore + 1);
    const int ticksAfter = ticks;
    QTest::qWait(20);
    QCOMPARE(ticks, ticksAfter);
}

void TestLinkDecoder::stopFromARunningReceiveThread()
{
    // As on a socket's worker, the thread that posted the stop still runs while the window,
    // already awake, takes it: only the hand-over lock orders the two for the race checker.
    // The flags are relaxed so that they order nothing themselves.
    std::atomic<bool> posted{false};
    std::atomic<bool> taken{false};
    std::thread worker([&posted, &taken] {
        feed(frame(1, 1, 0, "QMPL10"));
        posted.store(true, std::memory_order_relaxed);
        while (!taken.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    // sendPostedEvents delivers only the timer's pending events, here the stop, while the worker
    // is still spinning.
    QCoreApplication::sendPostedEvents(masterTimer);
    taken.store(true, std::memory_order_relaxed);
    worker.join();
    QVERIFY(!masterTimer->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(master->messages.size(), 1);
}

void TestLinkDecoder::staleStopDoesNotCancelANewRequest()
{
    // The worker's answer posts a stop for the running OrderNo wait.
    std::thread worker([] { feed(frame(1, 1, 0, "QMPL10")); });
    worker.join();
    // The same request again, before the stop event is delivered.
    masterTimer->start(AnswerKey::of(AnswerKey::Kind::OrderNo));
    QCoreApplication::processEvents();
    // The delivered stop belongs to the earlier start, so the restarted wait must survive it.
    QVERIFY(masterTimer->isActive());
}

void TestLinkDecoder::onlyTheAwaitedAnswerStops_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("stops");

    // An ISDU result for port 4, index 0x40, subindex 0, and a write acknowledgement for the same
    // port. The rows set these against requests that differ in one field.
    const QByteArray isduResult40 = frame(1, 4, 0xA1, QByteArray::fromHex("4000 00 01 05"));
    const QByteArray writeAck = frame(5, 4, 0xA1, QByteArray::fromHex("400000"));
    // A late or unrelated answer is still delivered to a window, but it must not end a wait it
    // does not match.
    QTest::newRow("late order number, hardware awaited")
        << request(MakeReadHardwareVerFrame) << frame(1, 1, 0, "QMPL10") << false;
    QTest::newRow("late firmware, block awaited")
        << request(MakeReadPortFunctionParametersFrame) << frame(1, 3, 0, "FW 2.0") << false;
    QTest::newRow("block, block write awaited")
        << blockWriteRequest() << frame(1, 0, 1, QByteArray(32, '\0')) << false;
    QTest::newRow("isdu read, same address") << isduReadRequest(4, 0x40, 0) << isduResult40 << true;
    QTest::newRow("isdu read, other index") << isduReadRequest(4, 0x41, 0) << isduResult40 << false;
    QTest::newRow("isdu read, other subindex")
        << isduReadRequest(4, 0x40, 1) << isduResult40 << false;
    QTest::newRow("isdu read, other port") << isduReadRequest(3, 0x40, 0) << isduResult40 << false;
    QTest::newRow("isdu read, write acknowledged")
        << isduReadRequest(4, 0x40, 0) << writeAck << false;
    QTest::newRow("isdu write, read result") << isduWriteRequest() << isduResult40 << false;
    QTest::newRow("isdu write, acknowledged") << isduWriteRequest() << writeAck << true;
    QTest::newRow("identity, same port") << identityRequest(5) << identity(5, 1, "QS0410") << true;
    QTest::newRow("identity, other port")
        << identityRequest(3) << identity(5, 1, "QS0410") << false;
}

void TestLinkDecoder::onlyTheAwaitedAnswerStops()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    QFETCH(bool, stops);

    CreateSlaveStationInfoList();
    // Starting both timers on the same key means the answer's window, not the key, decides which
    // timer may stop.
    masterTimer->start(awaitedBy(request));
    slaveTimer->start(awaitedBy(request));
    std::thread worker([&] { feed(response); });
    worker.join();
    QCoreApplication::processEvents();
    QCOMPARE(master->messages.size() + slave->messages.size(), 1);
    // Only the timer of the window that asked can stop, and only for its own answer.
    QCOMPARE(int(masterTimer->isActive()) + int(slaveTimer->isActive()), stops ? 1 : 2);
}

void TestLinkDecoder::postsToADestroyedWindowAreDropped()
{
    delete master;
    master = nullptr;
    // With the recorder deleted, the handle refuses posts, and feeding a frame meant for it must
    // neither crash nor deliver anything.
    QVERIFY(!curMasterHandle.post(0x605, 0, 0));
    feed(frame(1, 1, 0, "QMPL10"));
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestLinkDecoder)
#include "tst_linkdecoder.moc"
