// The main window against the simulated master on loopback: identification, resends and the
// port-function block in both directions.

#include "LinkRig.h"
#include "link/TcpConnection.h"
#include "link/UdpSendSocket.h"

#include <QComboBox>
#if __has_include("mainwindow/TNetworkMacPage.h")
#include "mainwindow/TNetworkMacPage.h"
#endif
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

// Upper bound for each wait on the link. A full identification chain, or a request that runs out
// its resends, must finish within this time. It is far longer than the 50 ms and 100 ms resend
// ticks passed to LinkRig::start.
constexpr int kChainTimeoutMs = 10000;

// A block an IO-Link master may hold, with every field in range of its list and the reserved
// bytes set (they must come back as zero).
QByteArray fullBlock()
{
    // The block is 224 bytes: an 8-byte head, 24 reserved bytes, and eight 24-byte port entries
    // starting at offset 32. Entry n starts at 32 + 24 * n, so entry 7 ends exactly at byte 224.
    QByteArray b(224, '\0');
    const QByteArray head = QByteArray::fromHex("93 C6 24 12 21 86 AA 05");
    b.replace(0, 8, head);
    // The reserved bytes are filled with 0x5A, not zero. This lets readWriteRoundTrip prove that a
    // write sends zeros there and does not echo what it read.
    b.replace(8, 24, QByteArray(24, char(0x5A)));
    // These serials cover the edge cases of the 16-byte serial field (entry bytes 7 to 22). Entry
    // 0 has an empty serial and entry 5 fills all 16 bytes with no terminator. Entry 6 holds a
    // non-ASCII byte, which readWriteRoundTrip expects back as "Müller".
    const char* serials[8] = {"",
                              "A",
                              "SN01",
                              "x y-z",
                              "Port 4",
                              "0123456789ABCDEF",
                              "M\xfc"
                              "ller",
                              "last"};
    // Cycle codes per port. readWriteRoundTrip only checks how port 2's code is shown. Repeats on
    // other ports keep every value within the list the window offers.
    const quint8 cycles[8] = {0x00, 0x10, 0x44, 0x88, 0x44, 0x00, 0x10, 0x88};
    for (int n = 0; n < 8; ++n) {
        QByteArray e(24, '\0');
        e[0] = char(cycles[n]);
        // n % 3 cycles the value 0, 1, 2 across the eight ports.
        e[1] = char(n % 3);
        e[2] = char(0x11 * n);
        e[3] = char(0xF0 - n);
        e[4] = char(0xA0 + n);
        e[5] = char(0x0B);
        e[6] = char(0x70 + n);
        const QByteArray serial(serials[n]);
        // replace with serial.size() copies only the string's bytes. The rest of bytes 7 to 22
        // stay zero, so "A" becomes 'A' followed by fifteen zero bytes.
        e.replace(7, serial.size(), serial);
        // Byte 23 of each entry is reserved. It is set non-zero so a round trip shows whether it
        // comes back cleared.
        e[23] = char(0x77);
        b.replace(32 + 24 * n, 24, e);
    }
    return b;
}

// Returns the block a correct write would carry: the same as the input, but with bytes 8 to 31 and
// byte 23 of each entry zeroed. The parameter is taken by value, so the caller's block is left
// untouched.
QByteArray withoutReserved(QByteArray b)
{
    b.replace(8, 24, QByteArray(24, '\0'));
    // The size check stops at the last whole entry. A block shorter than 224 bytes is then cleared
    // only as far as it reaches, and is not written past its end.
    for (int n = 0; n < 8 && b.size() >= 32 + 24 * (n + 1); ++n)
        b[32 + 24 * n + 23] = '\0';
    return b;
}

} // namespace

class TestMainWindowLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identification_data();
    void identification();
    void resendsGiveUp_data();
    void resendsGiveUp();
    void eachRequestGetsItsOwnResends();
    void lateAnswerLeavesTheResends();
    void unansweredRequestShowsNoAnswer_data();
    void unansweredRequestShowsNoAnswer();
    void udpSendErrorShownOnce_data();
    void udpSendErrorShownOnce();
    void secondOrderNumber();
    void anotherModelAfterConnect();
    void networkAndMacAnswersReachTheirPage();
    void networkAndMacWritesAcknowledged_data();
    void networkAndMacWritesAcknowledged();
    void digitalWrite();
    void ioLinkWrite();
    void readWriteRoundTrip();
    void vendorIdTypedInLowerCase();
    void incompleteIdsAreRefused_data();
    void incompleteIdsAreRefused();
    void longSerialNumber();
    void serialNumberBytes_data();
    void serialNumberBytes();
    void notSentWithoutConnection_data();
    void notSentWithoutConnection();
    void unknownOrderNumber();

private:
    // Connected and identified, the first block shown.
    bool connectRig(LinkRig& rig, const QString& orderNo, Transport t = Transport::Udp);
};

// Returns true only when the rig starts and exactly one port-function block message has arrived
// within kChainTimeoutMs. That message is the last step of the identification chain. A later block
// read would raise the count to 2, so callers that click Read afterwards wait for 2.
bool TestMainWindowLink::connectRig(LinkRig& rig, const QString& orderNo, Transport t)
{
    if (!rig.start(orderNo, t))
        return false;
    // qWaitFor keeps the event loop running, so the window's timers and socket events go on while
    // the test waits.
    return QTest::qWaitFor([&] { return rig.messages(kMsgReadPortFunction) == 1; },
                           kChainTimeoutMs);
}

void TestMainWindowLink::identification_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("udp") << true;
    QTest::newRow("tcp") << false;
}

// The same order number is identified once over UDP and once over TCP. The test checks what the
// window shows, that each chain step is asked exactly once, and that the sim saw no protocol
// violations.
void TestMainWindowLink::identification()
{
    QFETCH(bool, udp);
    const Transport transport = udp ? Transport::Udp : Transport::Tcp;
    LinkRig rig;
    QVERIFY(rig.start("QMPL10", transport));
    TfrmMain& w = *rig.window;
    QDialog connectDialog;
    connectDialog.show();
    w.setConnectDialog(&connectDialog);
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    QVERIFY(!connectDialog.isVisible());
    QCOMPARE(connectDialog.result(), int(QDialog::Accepted));

    // UsedUDP is a shared atomic flag. It must follow the transport the rig was started with.
    QCOMPARE(UsedUDP.load(), transport == Transport::Udp);
    QCOMPARE(w.statusText(1), QStringLiteral("Connected"));
    QCOMPARE(w.statusText(2), QStringLiteral("read successed!"));
    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMPL10"));
    QCOMPARE(w.edtHardwareVer->text(), QStringLiteral("HW V1.02"));
    QCOMPARE(w.edtFirmwareVer->text(), QStringLiteral("FW V2.31.7"));
    QVERIFY(w.InitMaster);
    QCOMPARE(w.strDevicePicture, QStringLiteral("PROFINETIO2019"));

    // The sim's block: pin 4 in IO-Link mode, safe states "Last Value", entries empty.
    for (int n = 0; n < 8; ++n) {
        const PortControls& c = w.portControls[n];
        QCOMPARE(c.cbbFunctions4->currentText(), QStringLiteral("IO-Link"));
        QCOMPARE(c.cbbFunctions2->currentText(), QStringLiteral("NO Input"));
        QCOMPARE(c.cbbSafeState4->currentText(), QStringLiteral("Last Value"));
        QCOMPARE(c.cbbCycleTime->currentText(), QStringLiteral("automatic"));
        QCOMPARE(c.cbbValidationMode->currentText(), QStringLiteral("No validation"));
        QCOMPARE(c.edtValidationVendorID->text(), QStringLiteral("0000"));
        QVERIFY(c.edtValidationVendorID->isReadOnly());
    }

    // Each step of the chain asked once.
    QCOMPARE(rig.requests(kFuncMaster, 0x01), 1);
    QCOMPARE(rig.requests(kFuncMaster, 0x02), 1);
    QCOMPARE(rig.requests(kFuncMaster, 0x03), 1);
    QCOMPARE(rig.requests(kFuncPortFunction), 1);
    // Request 0x20 of the master function is part of the chain only over UDP. Over TCP it must not
    // be sent at all.
    QCOMPARE(rig.requests(kFuncMaster, 0x20), transport == Transport::Udp ? 1 : 0);
    const SimTransport expected =
        transport == Transport::Udp ? SimTransport::Udp : SimTransport::Tcp;
    // Every logged request must have used the chosen transport. A single TCP frame in a UDP run
    // fails the comparison.
    for (const SimLogEntry& e : rig.sim->requestLog())
        QCOMPARE(e.transport, expected);
    // Timer1 drives the resends. It must stop once the chain is answered, or it would go on
    // resending after the chain had ended.
    QTRY_VERIFY(!w.Timer1->isActive());
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::resendsGiveUp_data()
{
    QTest::addColumn<bool>("udp");
    // Passing -1 selects the block-read function instead of a master item. The lambda "ignored"
    // then counts kFuncPortFunction requests regardless of address.
    QTest::addColumn<int>("ignoredAddress"); // item of function 0x00, or -1 for the block read
    QTest::addColumn<int>("orderNoRequests");

    // Over UDP the order number is resent; over TCP the first resent request is the block read.
    QTest::newRow("udp order number") << true << 0x01 << 4;
    QTest::newRow("tcp block read") << false << -1 << 1;
}

void TestMainWindowLink::resendsGiveUp()
{
    QFETCH(bool, udp);
    const Transport transport = udp ? Transport::Udp : Transport::Tcp;
    QFETCH(int, ignoredAddress);
    QFETCH(int, orderNoRequests);

    SimFaults faults;
    faults.ignoreFunction = ignoredAddress >= 0 ? kFuncMaster : kFuncPortFunction;
    if (ignoredAddress >= 0)
        faults.ignoreAddress = quint8(ignoredAddress);
    LinkRig rig;
    // The last argument is the resend tick in ms. At 50 ms, four sends finish in about 200 ms.
    QVERIFY(rig.start("QMPL10", transport, faults, 50));
    TfrmMain& w = *rig.window;
    const auto ignored = [&] {
        return ignoredAddress >= 0 ? rig.requests(kFuncMaster, ignoredAddress)
                                   : rig.requests(kFuncPortFunction);
    };

    // The count must reach 4 and then stop. After the timer halts, the 300 ms wait (six ticks)
    // proves that no fifth send follows and that RetryCount was reset to 0 on giving up.
    QTRY_COMPARE_WITH_TIMEOUT(ignored(), 4, kChainTimeoutMs);
    QTRY_VERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RetryCount, 0);
    QTest::qWait(300);
    QCOMPARE(ignored(), 4);
    QCOMPARE(rig.requests(kFuncMaster, 0x01), orderNoRequests);
    if (transport == Transport::Tcp) {
        QCOMPARE(rig.requests(kFuncMaster, 0x02), 1);
        QCOMPARE(rig.requests(kFuncMaster, 0x03), 1);
    }
    // The chain never completes, so no block message may reach the window.
    QCOMPARE(rig.messages(kMsgReadPortFunction), 0);
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::eachRequestGetsItsOwnResends()
{
    LinkRig rig;
    // An empty SimFaults starts the rig with no faults. The 100 ms tick gives each resend room to
    // be answered before the next tick.
    QVERIFY(rig.start("QMPL10", Transport::Udp, {}, 100));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QTRY_VERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RetryCount, 0);

    // Answered at the second resend.
    SimFaults faults;
    // ignoreNext = 2 drops the next two requests. The block read is therefore answered on its
    // third send (the second resend). RetryCount is left at 2 and the sim logs 3 port-function
    // requests.
    faults.ignoreNext = 2;
    rig.sim->setFaults(faults);
    rig.sim->clearRequestLog();
    w.doReadFirmwareVerMessage();
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 2, kChainTimeoutMs);
    QTRY_VERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RetryCount, 2);
    QCOMPARE(rig.requests(kFuncPortFunction), 3);

    // The next request still has three resends of its own.
    faults = {};
    faults.ignoreFunction = kFuncPortFunction;
    rig.sim->setFaults(faults);
    rig.sim->clearRequestLog();
    // A new request resets RetryCount to 0 straight away, before any tick. It then gets the full
    // four sends even though the previous request used two resends.
    w.doReadFirmwareVerMessage();
    QCOMPARE(w.RetryCount, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), kChainTimeoutMs);
    QCOMPARE(w.RetryCount, 0);
    // 400 ms is four ticks after the timer stops. The count staying at 4 shows nothing was sent
    // afterwards.
    QTest::qWait(400);
    QCOMPARE(rig.requests(kFuncPortFunction), 4);
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::lateAnswerLeavesTheResends()
{
    LinkRig rig;
    QVERIFY(rig.start("QMPL10", Transport::Udp, {}, 100));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QTRY_VERIFY(!w.Timer1->isActive());

    // The 50 ms reply delay lets the block answer arrive while the hardware-version request is
    // pending. The hardware-version item itself is never answered.
    SimFaults faults;
    faults.replyDelayMs = 50;
    faults.ignoreFunction = kFuncMaster;
    faults.ignoreAddress = kItemHardwareVer;
    rig.sim->setFaults(faults);
    rig.sim->clearRequestLog();
    // The block is answered after the hardware revision has been asked for.
    w.btnParameterRead->click();
    w.doReadOrderNoMessage();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), kChainTimeoutMs);
    QTest::qWait(400);
    // The late block answer must not cancel the pending request or use up its resends. The
    // hardware version is still sent the full four times.
    QCOMPARE(rig.requests(kFuncMaster, kItemHardwareVer), 4);
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::unansweredRequestShowsNoAnswer_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("function"); // the master ignores this function ...
    // An address of -1 makes the sim ignore the function at every address. rig.requests then also
    // counts it at every address.
    QTest::addColumn<int>("address");  // ... with this address, or any with -1
    QTest::addColumn<int>("sends");

    QTest::newRow("udp, resends run out")
        << true << "hardware" << int(kFuncMaster) << int(kItemHardwareVer) << 4;
    // Over TCP an unanswered master item is sent once with no resends. Over UDP it is sent 4
    // times. The identity row passes port 2 as the address, which SlavePortClick also uses.
    QTest::newRow("tcp, sent once")
        << false << "hardware" << int(kFuncMaster) << int(kItemHardwareVer) << 1;
    QTest::newRow("udp, block read") << true << "block" << int(kFuncPortFunction) << -1 << 1;
    QTest::newRow("tcp, block read") << false << "block" << int(kFuncPortFunction) << -1 << 1;
    QTest::newRow("udp, device identity")
        << true << "identity" << int(kFuncDeviceIdentity) << 2 << 1;
}

void TestMainWindowLink::unansweredRequestShowsNoAnswer()
{
    QFETCH(bool, udp);
    QFETCH(QString, request);
    QFETCH(int, function);
    QFETCH(int, address);
    QFETCH(int, sends);

    LinkRig rig;
    // A 50 ms tick lets the UDP rows run out their resends in about 200 ms.
    QVERIFY(rig.start("QMPL10", udp ? Transport::Udp : Transport::Tcp, {}, 50));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QTRY_VERIFY(!w.Timer1->isActive());
    // On a starved machine a 50 ms tick may give a request up before its answer, which then
    // shows "Connected" again when it comes.
    QTRY_COMPARE(w.statusText(1), QStringLiteral("Connected"));

    SimFaults faults;
    faults.ignoreFunction = quint8(function);
    if (address >= 0)
        faults.ignoreAddress = quint8(address);
    rig.sim->setFaults(faults);
    rig.sim->clearRequestLog();
    if (request == QLatin1String("hardware"))
        w.doReadOrderNoMessage();
    else if (request == QLatin1String("block"))
        w.btnParameterRead->click();
    else
        w.SlavePortClick(address);
    // "No answer" in status field 1 must appear once the request is given up. By then the timer is
    // stopped and RetryCount is back to 0.
    QTRY_COMPARE_WITH_TIMEOUT(w.statusText(1), QStringLiteral("No answer"), kChainTimeoutMs);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RetryCount, 0);
    QCOMPARE(rig.requests(quint8(function), address), sends);

    // The next answer shows that the master is there again.
    rig.sim->setFaults({});
    w.btnParameterRead->click();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QTRY_COMPARE(w.statusText(1), QStringLiteral("Connected"));
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::udpSendErrorShownOnce_data()
{
    QTest::addColumn<bool>("newRequestFails");
    // In the first row, only the resends hit the closed socket. In the second row, a new request
    // is also sent on it while one is still being resent.
    QTest::newRow("resends refused") << false;
    QTest::newRow("new request refused while one is resent") << true;
}

void TestMainWindowLink::udpSendErrorShownOnce()
{
    QFETCH(bool, newRequestFails);
    LinkRig rig;
    QVERIFY(rig.start("QMPL10", Transport::Udp, {}, 50));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QTRY_VERIFY(!w.Timer1->isActive());
    int reported = 0;
    // Errors can reach the user either through the installed link-error reporter or as a modal box
    // that ModalCloser closes. The final check adds both, so exactly one report in total passes.
    SetLinkErrorReporter([&reported](const QString&) { ++reported; });
    // qScopeGuard restores an empty reporter even when a failed QCOMPARE returns early. Without
    // it, later tests would inherit a lambda holding a dangling reference to "reported".
    const auto resetReporter = qScopeGuard([] { SetLinkErrorReporter({}); });
    ModalCloser closer;

    SimFaults faults;
    faults.ignoreFunction = kFuncMaster;
    faults.ignoreAddress = kItemHardwareVer;
    rig.sim->setFaults(faults);
    w.doReadOrderNoMessage();
    // The resend timer must be running before the socket is closed, so that the failures come from
    // resends.
    QVERIFY(w.Timer1->isActive());
    // The system refuses every datagram from here on.
    IocpUdpSocket1->Close();
    if (newRequestFails)
        w.doReadHardwareVerMessage();
    // After the timer stops, waiting 300 ms lets any delayed or repeated error surface before
    // counting.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Timer1->isActive(), kChainTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(reported + int(closer.seen.size()), 1);
}

void TestMainWindowLink::secondOrderNumber()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMEL10"));
    TfrmMain& w = *rig.window;
    QComboBox* port4 = w.portControls[4].cbbFunctions4;
    // The changed selection must be overwritten when the chain re-reads the block. This shows that
    // port values come from the master and are not kept.
    port4->setCurrentIndex(1);

    // Posting the order-number event restarts the chain on the running window, as an answer from
    // the master would.
    QCoreApplication::postEvent(&w, new LinkEvent(kMsgReadOrderNo, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 2, kChainTimeoutMs);
    // The port controls must not be rebuilt: the combo box pointer is the same, and exactly one
    // child is named cbbFunctions44 (prefix cbbFunctions4 plus port 4).
    QCOMPARE(w.portControls[4].cbbFunctions4, port4);
    QCOMPARE(w.findChildren<QComboBox*>("cbbFunctions44").size(), 1);
    QCOMPARE(port4->currentText(), QStringLiteral("IO-Link")); // re-read from the master
    // Item 0x02 and the block read are each asked twice, once per chain.
    QCOMPARE(rig.requests(kFuncMaster, 0x02), 2);
    QCOMPARE(rig.requests(kFuncPortFunction), 2);
    QCOMPARE(rig.sim->violationCount(), 0);
}

// Connect again, to a master of another model: its pages, lists and block, not the first one's.
void TestMainWindowLink::anotherModelAfterConnect()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;

    SimConfig config;
    config.bindAddress = QHostAddress(QStringLiteral("127.0.0.3"));
    // The second sim shares the first sim's UDP port but binds to 127.0.0.3. OpenMasterLink then
    // points the existing link at it, and the new chain raises the block message count to 2.
    config.udpPort = rig.sim->udpPort(); // the link has one remote port for every master
    config.serveTcp = false;
    config.tcpPort = 0;
    config.orderNo = QStringLiteral("QMPI10");
    SimHost digital(config);
    QString error;
    QVERIFY2(digital.start(&error), qPrintable(error));
    QVERIFY2(OpenMasterLink(config.bindAddress, config.bindAddress.toString(),
                            QStringLiteral("127.0.0.1"), &rig.frames, &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 2, kChainTimeoutMs);

    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMPI10"));
    QCOMPARE(w.strDevicePicture, QStringLiteral("PROFINET2019"));
    // A QMPI10 master hides the cycle-time and validation tabs and the port's slave button, and
    // sets a different device picture. None of the QMPL10 layout may remain.
    QVERIFY(!w.pcContent->isTabVisible(w.pcContent->indexOf(w.tsCycleTime)));
    QVERIFY(!w.pcContent->isTabVisible(w.pcContent->indexOf(w.tsValidationMode)));
    QVERIFY(w.portControls[0].btnSlavePort->isHidden());

    // Its write is the 32-byte block of a digital master.
    w.btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    const QList<SimLogEntry> log = digital.requestLog();
    QVERIFY(!log.isEmpty());
    // The digital write frame is 40 bytes: six before the 32-byte block and two after it. It is
    // taken from the second sim's log, not from rig.sim.
    QCOMPARE(log.last().frame.size(), 40);
    QCOMPARE(log.last().frame.left(6), QByteArray::fromHex("682300050001"));
    QCOMPARE(digital.violationCount(), 0);
}

void TestMainWindowLink::networkAndMacAnswersReachTheirPage()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;
    // Without this page the member is null, and the test is skipped rather than failing.
    if (w.NetworkMacPage == nullptr)
        QSKIP("built without the network and MAC page");
    QCOMPARE(w.NetworkMacPage->parentWidget(), w.tsMainAdvanced);
    // The status is cleared first, so "read successed!" can only come from the network read.
    w.setStatusText(2, QString());
    w.NetworkMacPage->btnReadNetworkClick();
    QTRY_COMPARE(rig.messages(kMsgReadNetwork), 1);
    QCOMPARE(w.NetworkMacPage->edtIP->text(), QStringLiteral("192.168.0.2"));
    QCOMPARE(w.statusText(2), QStringLiteral("read successed!"));
    w.NetworkMacPage->btnReadMACClick();
    QTRY_COMPARE(rig.messages(kMsgReadMac), 1);
    QVERIFY(!w.NetworkMacPage->edtMac->text().isEmpty());
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::networkAndMacWritesAcknowledged_data()
{
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("udp");

    QTest::newRow("network, udp") << false << true;
    QTest::newRow("network, tcp") << false << false;
    QTest::newRow("mac, udp") << true << true;
    QTest::newRow("mac, tcp") << true << false;
}

void TestMainWindowLink::networkAndMacWritesAcknowledged()
{
#if __has_include("mainwindow/TNetworkMacPage.h")
    QFETCH(bool, mac);
    QFETCH(bool, udp);
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10", udp ? Transport::Udp : Transport::Tcp));
    TfrmMain& w = *rig.window;
    if (w.NetworkMacPage == nullptr)
        QSKIP("built without the network and MAC page");
    TNetworkMacPage& page = *w.NetworkMacPage;
    // The advanced tab is made current so the page and its fields are on screen when the keys are
    // typed.
    w.pcContent->setCurrentWidget(w.tsMainAdvanced);
    QPushButton* write = mac ? page.btnWriteMAC : page.btnWriteNetwork;
    if (mac) {
        page.btnWriteMAC->show();
        QTest::keyClicks(page.edtMac, "02:1A:2B:3C:4D:5E");
    } else {
        QTest::keyClicks(page.edtIP, "127.0.0.9");
        QTest::keyClicks(page.edtMask, "255.0.0.0");
        QTest::keyClicks(page.edtGateway, "127.0.0.1");
    }
    w.setStatusText(2, QStringLiteral("before"));

    QTest::mouseClick(write, Qt::LeftButton);
    // Clicking clears status field 2 before anything is sent. "before" is gone at once, and "Write
    // successed!" only appears when the acknowledgement arrives.
    QCOMPARE(w.statusText(2), QString());
    QTRY_COMPARE(w.statusText(2), QStringLiteral("Write successed!"));
    QCOMPARE(rig.messages(kMsgWrite), 1);
    if (mac) {
        QCOMPARE(rig.sim->withEngine([](SimEngine& e) { return e.mac(); }),
                 QByteArray::fromHex("021A2B3C4D5E"));
    } else {
        QCOMPARE(rig.sim->withEngine([](SimEngine& e) { return e.ipAddress(); }), 0x7F000009u);
    }
    QCOMPARE(rig.sim->violationCount(), 0);
#else
    QSKIP("built without the network and MAC page");
#endif
}

void TestMainWindowLink::digitalWrite()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPI10"));
    TfrmMain& w = *rig.window;
    w.btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    QCOMPARE(w.statusText(2), QStringLiteral("Write successed!"));

    const QByteArray frame = rig.lastRequest();
    QCOMPARE(frame.size(), 40);
    QCOMPARE(frame.left(6), QByteArray::fromHex("682300050001"));
    // The 32 bytes after the six-byte head are the digital block. These are the values the window
    // sends for the QMPI10 master as connected, not what the sim holds.
    QCOMPARE(frame.mid(6, 32), QByteArray::fromHex("00000000AAAAAAAA") + QByteArray(24, '\0'));
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::ioLinkWrite()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMTL10"));
    rig.window->btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);

    const QByteArray frame = rig.lastRequest();
    // The IO-Link write frame is 232 bytes: six before the 224-byte block and two after it.
    QCOMPARE(frame.size(), 232);
    QCOMPARE(frame.left(3), QByteArray::fromHex("68E300"));
    // Byte 23 of each entry sits at 6 + 32 + 24 * n + 23 in the frame. For port 0 that is offset
    // 61, and it must be zero on every port.
    for (int n = 0; n < 8; ++n)
        QCOMPARE(frame.at(6 + 32 + 24 * n + 23), '\0');
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::readWriteRoundTrip()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMCL10"));
    TfrmMain& w = *rig.window;
    const QByteArray block = fullBlock();
    // The sim now holds fullBlock, so the next read replaces what the chain showed.
    rig.sim->withEngine([&](SimEngine& e) { e.setPortFunctionBlock(block); });

    w.setStatusText(2, "old");
    w.btnParameterRead->click();
    // Clicking Read clears the status at once, before the answer arrives.
    QCOMPARE(w.statusText(2), QString());
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QCOMPARE(w.portControls[0].cbbFunctions4->currentIndex(), 3);
    QCOMPARE(w.portControls[3].cbbFunctions4->currentIndex(), 2);
    // cbbCycleTime2 is found by name: prefix cbbCycleTime plus port 2. It shows fullBlock's code
    // for port 2.
    QCOMPARE(w.findChild<QComboBox*>("cbbCycleTime2")->currentText(), QStringLiteral("8.0mS"));
    QCOMPARE(w.findChild<QLineEdit*>("edtValidationSerialNumber6")->text(),
             QStringLiteral("M\u00fcller"));

    // The sim's block is reset before writing. The comparison then only passes if every byte came
    // from the window.
    rig.sim->withEngine(
        [](SimEngine& e) { e.setPortFunctionBlock(SimEngine::defaultPortFunctionBlock(224)); });
    w.btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    const QByteArray written =
        rig.sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); });
    // Comparing hex text with spaces shows the differing byte in a failure message. Reserved bytes
    // are expected as zero.
    QCOMPARE(written.toHex(' '), withoutReserved(block).toHex(' '));
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowLink::vendorIdTypedInLowerCase()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;
    // Leaving "No validation" makes the vendor ID editable. In the sim's default block it is
    // read-only.
    w.findChild<QComboBox*>("cbbValidationMode0")->setCurrentIndex(1);
    auto* vendor = w.findChild<QLineEdit*>("edtValidationVendorID0");
    vendor->selectAll();
    QTest::keyClicks(vendor, "ab12");
    w.btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    const QByteArray written =
        rig.sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); });
    // Entry 0 starts at 32, and its vendor ID is at bytes 2 and 3, low byte first. The typed
    // "ab12" gives the value 0xAB12, stored as 12 AB.
    QCOMPARE(written.mid(32 + 2, 2), QByteArray::fromHex("12AB"));

    w.btnParameterRead->click();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    // Read back from the master, the vendor ID is shown in upper case.
    QCOMPARE(vendor->text(), QStringLiteral("AB12"));
}

void TestMainWindowLink::incompleteIdsAreRefused_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("device");
    // Vendor IDs must be 4 hex digits and device IDs 6. For example, "12" and "12345" are refused
    // as device IDs while "00ABCD" passes. When both are short, the vendor ID is named.
    QTest::addColumn<QString>("refused"); // the field named in the box; empty: written

    QTest::newRow("device ID of two digits") << 3 << 1 << "0B7D"
                                             << "12"
                                             << "device ID";
    QTest::newRow("device ID of five digits, identical") << 6 << 2 << "0B7D"
                                                         << "12345"
                                                         << "device ID";
    QTest::newRow("empty vendor ID") << 0 << 2 << ""
                                     << "00ABCD"
                                     << "vendor ID";
    QTest::newRow("both short: vendor first") << 7 << 1 << "ABC"
                                              << "1"
                                              << "vendor ID";
    QTest::newRow("complete IDs") << 5 << 1 << "0b7d"
                                  << "00abcd"
                                  << "";
    // Unused by the master, so not checked.
    QTest::newRow("no validation") << 2 << 0 << "1"
                                   << "12"
                                   << "";
}

void TestMainWindowLink::incompleteIdsAreRefused()
{
    QFETCH(int, port);
    QFETCH(int, mode);
    QFETCH(QString, vendor);
    QFETCH(QString, device);
    QFETCH(QString, refused);

    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The sim's block leaves every port without validation and with IDs of zero.
    auto* modeBox = w.findChild<QComboBox*>(QStringLiteral("cbbValidationMode%1").arg(port));
    // Mode 1 is selected first so the ID fields become editable for keyClicks. The row's own mode
    // is set only after the text is in place.
    modeBox->setCurrentIndex(1);
    for (const auto& [prefix, text] :
         {std::pair{"edtValidationVendorID", vendor}, std::pair{"edtValidationDeviceID", device}}) {
        auto* edit = w.findChild<QLineEdit*>(QLatin1String(prefix) + QString::number(port));
        edit->clear();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }
    modeBox->setCurrentIndex(mode);
    w.pcContent->setCurrentWidget(w.tsFunctions);
    rig.sim->clearRequestLog();

    QString boxText;
    bool boxSeen = false;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    // The box is shown modally from inside the mouse click, which would block the test. This
    // zero-delay timer runs inside the box's event loop, records its text and icon, and presses
    // OK.
    QTimer::singleShot(0, &w, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxSeen = true;
            boxText = box->text();
            boxIcon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTest::mouseClick(w.btnParameterWrite, Qt::LeftButton);
    const auto writes = [&] {
        int n = 0;
        for (const SimLogEntry& e : rig.sim->requestLog())
            n += e.frame.size() > 5 && quint8(e.frame.at(3)) == 0x05 ? 1 : 0;
        return n;
    };
    if (refused.isEmpty()) {
        QTRY_COMPARE(w.statusText(2), QStringLiteral("Write successed!"));
        QCOMPARE(boxSeen, false);
        QCOMPARE(writes(), 1);
        return;
    }

    QVERIFY(boxSeen);
    QCOMPARE(boxIcon, QMessageBox::Information);
    QVERIFY2(boxText.contains(refused) && boxText.contains(QStringLiteral("port %1").arg(port)),
             qPrintable(boxText));
    const QString focused =
        refused == QLatin1String("vendor ID") ? "edtValidationVendorID" : "edtValidationDeviceID";
    // When refused, the window switches to the validation tab and focuses the named field for that
    // port.
    QCOMPARE(w.pcContent->currentWidget(), w.tsValidationMode);
    QCOMPARE(w.focusWidget(), w.findChild<QLineEdit*>(focused + QString::number(port)));
    // A block read answered after the click: a write sent with it would have arrived first.
    w.btnParameterRead->click();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QCOMPARE(writes(), 0);
    QCOMPARE(rig.messages(kMsgWrite), 0);
    QCOMPARE(w.statusText(2), QString());
}

void TestMainWindowLink::longSerialNumber()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;
    w.findChild<QComboBox*>("cbbValidationMode1")->setCurrentIndex(2);
    auto* serial = w.findChild<QLineEdit*>("edtValidationSerialNumber1");
    // 20 characters are typed, but only the first 16 fit bytes 7 to 22 of entry 1. Byte 23 after
    // them must be zero, which the 17-byte compare checks.
    QTest::keyClicks(serial, "ABCDEFGHIJKLMNOPQRST");
    w.btnParameterWrite->click();
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    const QByteArray frame = rig.lastRequest();
    QCOMPARE(frame.mid(6 + 32 + 24 + 7, 17), QByteArray("ABCDEFGHIJKLMNOP") + '\0');

    // The field is cleared so the text that follows can only come from the read.
    serial->clear();
    w.btnParameterRead->click();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QCOMPARE(serial->text(), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

void TestMainWindowLink::serialNumberBytes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent"); // empty: refused
    // "Müller €" fits Windows-1252, with ü as FC and € as 80. Ω does not, so it is sent as 2 UTF-8
    // bytes, giving 4 bytes in all. Six CJK characters need 3 bytes each, 18 in total, which is
    // over the 16-byte field, so the write is refused.
    QTest::newRow("windows-1252") << QStringLiteral("M\u00fcller \u20ac")
                                  << QByteArray("M\xFCller \x80");
    QTest::newRow("greek as utf-8") << QStringLiteral("\u03a9-7") << QByteArray("\xCE\xA9-7");
    QTest::newRow("18 utf-8 bytes refused")
        << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u756a\u53f7") << QByteArray();
}

void TestMainWindowLink::serialNumberBytes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    LinkRig rig;
    QVERIFY(connectRig(rig, "QMPL10"));
    TfrmMain& w = *rig.window;
    w.findChild<QComboBox*>("cbbValidationMode3")->setCurrentIndex(2);
    auto* serial = w.findChild<QLineEdit*>("edtValidationSerialNumber3");
    serial->setText(typed);
    w.pcContent->setCurrentWidget(w.tsFunctions);
    rig.sim->clearRequestLog();

    ModalCloser boxes;
    w.btnParameterWrite->click();
    if (sent.isEmpty()) {
        // The box is seen right after click() with no wait. The refusal happens before anything is
        // sent, and the typed text and the tab switch are checked as left behind.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].className, QStringLiteral("QMessageBox"));
        QVERIFY2(boxes.seen[0].text.contains(QStringLiteral("serial number of port 3")),
                 qPrintable(boxes.seen[0].text));
        QCOMPARE(serial->text(), typed);
        QCOMPARE(w.pcContent->currentWidget(), w.tsValidationMode);
        QTest::qWait(200);
        QCOMPARE(rig.requests(kFuncPortFunction), 0);
        return;
    }
    QTRY_COMPARE(rig.messages(kMsgWrite), 1);
    QVERIFY(boxes.seen.isEmpty());
    const QByteArray frame = rig.lastRequest();
    // The 16-byte field is compared after padding with zeros. "Ω-7" must be followed by twelve
    // zero bytes.
    QCOMPARE(frame.mid(6 + 32 + 24 * 3 + 7, 16).toHex(' '),
             sent.leftJustified(16, '\0').toHex(' '));

    serial->clear();
    w.btnParameterRead->click();
    QTRY_COMPARE(rig.messages(kMsgReadPortFunction), 2);
    QCOMPARE(serial->text(), typed);
}

void TestMainWindowLink::notSentWithoutConnection_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("block write") << "btnParameterWrite";
    QTest::newRow("block read") << "btnParameterRead";
    QTest::newRow("device identity") << "btnSlavePort2";
}

void TestMainWindowLink::notSentWithoutConnection()
{
    QFETCH(QString, button);
    LinkRig rig;
    // TCP is used so the link has a connection state. curRemoteContext->isConnected() then reports
    // the loss once the sim stops.
    QVERIFY(connectRig(rig, "QMPL10", Transport::Tcp));
    TfrmMain& w = *rig.window;
    w.portControls[1].cbbFunctions4->setCurrentIndex(2);
    w.findChild<QComboBox*>("cbbValidationMode5")->setCurrentIndex(2);
    auto* serial = w.findChild<QLineEdit*>("edtValidationSerialNumber5");
    serial->setText(QStringLiteral("typed"));

    // The master goes away: the connection is down and is being re-made.
    rig.sim->stop();
    QTRY_VERIFY(!curRemoteContext->isConnected());
    w.setStatusText(2, QString());
    ModalCloser boxes;
    // Each button must refuse at once with the status text, no box, and no change to the edited
    // combo box or serial field.
    w.findChild<QPushButton*>(button)->click();
    QCOMPARE(w.statusText(2), QStringLiteral("Not sent: no connection to the master"));
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(w.portControls[1].cbbFunctions4->currentIndex(), 2);
    QCOMPARE(serial->text(), QStringLiteral("typed"));
}

void TestMainWindowLink::unknownOrderNumber()
{
    LinkRig rig;
    // An order number unknown to the window still completes the chain, but no port controls are
    // built and no picture is set.
    QVERIFY(connectRig(rig, "QMZZ99")); // the chain still reads the block
    TfrmMain& w = *rig.window;
    QVERIFY(!w.hasPortControls());
    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMZZ99"));
    QVERIFY(w.strDevicePicture.isEmpty());

    const int before = int(rig.sim->requestLog().size());
    w.btnParameterRead->click();
    w.btnParameterWrite->click();
    QTest::qWait(200);
    // Read and Write must send nothing here. After 200 ms the sim's log is still the length it had
    // before the clicks.
    QCOMPARE(int(rig.sim->requestLog().size()), before);
    QCOMPARE(rig.sim->violationCount(), 0);
}

QTEST_MAIN(TestMainWindowLink)
#include "tst_mainwindow_link.moc"
