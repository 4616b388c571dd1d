// Notices posted faster than a window handles them: equal ones merge once a few wait, distinct
// ones still arrive, and the queue of one message stays bounded.
#include "link/PostTarget.h"
#include "link/WindowMessages.h"
#include "tests/support/EventRecorder.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

using Recorder = EventRecorder;

void deliver()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestPostTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void equalNoticesMergeOnceSomeWait();
    void distinctNoticesAllArrive();
    void oneMessageIsBounded();
    void noticeDuringItsHandlingArrives();
    void destroyedTargetDropsWaitingNotices();
    void concurrentFlood();

private:
    std::unique_ptr<Recorder> window;
    PostTarget target;
};

void TestPostTarget::init()
{
    window = std::make_unique<Recorder>();
    target.set(window.get());
}

void TestPostTarget::cleanup()
{
    target.clear();
    window.reset();
}

void TestPostTarget::equalNoticesMergeOnceSomeWait()
{
    for (int i = 0; i < 100; ++i)
        QVERIFY(target.post(kMsgReadOrderNo, 0, 0));
    QCOMPARE(target.pending(kMsgReadOrderNo), 4);
    deliver();
    QCOMPARE(window->count(kMsgReadOrderNo), 4);
    QCOMPARE(target.pending(kMsgReadOrderNo), 0);

    // Two duplicates are not a backlog: both arrive, as a duplicated answer did before.
    target.post(kMsgReadOrderNo, 0, 0);
    target.post(kMsgReadOrderNo, 0, 0);
    deliver();
    QCOMPARE(window->count(kMsgReadOrderNo), 6);
}

void TestPostTarget::distinctNoticesAllArrive()
{
    // A backlog of one message does not hold back other messages or other parameters.
    for (int i = 0; i < 50; ++i)
        target.post(kMsgReadPortFunction, 0, 224);
    for (int port = 0; port < 8; ++port)
        target.post(kMsgReadSlaveStationInfo, 1, port);
    for (int index = 0; index < 100; ++index)
        target.post(kMsgReadSingle, quintptr(index), index % 3);
    target.post(kMsgReadPortFunction, 0, 32);
    deliver();

    QCOMPARE(window->count(kMsgReadPortFunction), 5);
    QCOMPARE(window->messages.last().lParam, qintptr(32));
    QList<qintptr> ports;
    QList<quintptr> indexes;
    for (const Recorder::Message& m : window->messages) {
        if (m.type == kMsgReadSlaveStationInfo)
            ports.append(m.lParam);
        if (m.type == kMsgReadSingle)
            indexes.append(m.wParam);
    }
    QCOMPARE(ports, (QList<qintptr>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(indexes.size(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(indexes.at(i), quintptr(i));
}

void TestPostTarget::oneMessageIsBounded()
{
    for (int index = 0; index < 1000; ++index)
        QVERIFY(target.post(kMsgReadSingle, quintptr(index), 0));
    target.post(kMsgWrite, 0xA1, 0);
    QCOMPARE(target.pending(kMsgReadSingle), 256);
    deliver();
    QCOMPARE(window->count(kMsgReadSingle), 256);
    QCOMPARE(window->count(kMsgWrite), 1);
    // Once handled, the message is open again.
    target.post(kMsgReadSingle, 5000, 0);
    deliver();
    QCOMPARE(window->messages.last().wParam, quintptr(5000));
}

void TestPostTarget::noticeDuringItsHandlingArrives()
{
    // A value stored while the window handles the notice of the previous one must reach the
    // window: the notice being handled no longer counts as waiting.
    bool reposted = false;
    window->onMessage = [&](const Recorder::Message& m) {
        if (m.type == kMsgReadHardwareVer && !reposted) {
            reposted = true;
            target.post(kMsgReadHardwareVer, 0, 0);
        }
    };
    for (int i = 0; i < 4; ++i)
        target.post(kMsgReadHardwareVer, 0, 0);
    deliver();
    deliver();
    QCOMPARE(window->count(kMsgReadHardwareVer), 5);
}

void TestPostTarget::destroyedTargetDropsWaitingNotices()
{
    for (int i = 0; i < 10; ++i)
        target.post(kMsgReadMac, 0, 0);
    window.reset();
    QVERIFY(!target.post(kMsgReadMac, 0, 0));
    deliver();

    window = std::make_unique<Recorder>();
    target.set(window.get());
    QCOMPARE(target.pending(kMsgReadMac), 0);
    target.post(kMsgReadMac, 0, 0);
    deliver();
    QCOMPARE(window->count(kMsgReadMac), 1);
}

void TestPostTarget::concurrentFlood()
{
    // A receive thread posts as fast as it can while the window handles what arrives; the last
    // notice still reaches the window, every port is heard from and nothing stays counted as
    // waiting.
    std::atomic<bool> finished{false};
    std::thread receiver([&] {
        for (int i = 0; i < 50000; ++i) {
            target.post(kMsgReadNetwork, 0, 0);
            target.post(kMsgReadSlaveStationInfo, 1, i % 8);
            target.post(kMsgReadSingle, quintptr(i % 1000), 0);
        }
        target.post(kMsgWrite, 1, 1);
        finished.store(true);
    });
    while (!finished.load())
        QCoreApplication::processEvents();
    receiver.join();
    deliver();

    QVERIFY(window->count(kMsgReadNetwork) >= 1);
    QSet<qintptr> ports;
    for (const Recorder::Message& m : window->messages) {
        if (m.type == kMsgReadSlaveStationInfo)
            ports.insert(m.lParam);
    }
    QCOMPARE(ports.size(), 8);
    QCOMPARE(window->messages.last().type, int(kMsgWrite));
    for (int type = kMsgReadSingle; type <= kMsgWrite; ++type)
        QCOMPARE(target.pending(type), 0);
}

QTEST_GUILESS_MAIN(TestPostTarget)
#include "tst_posttarget.moc"
