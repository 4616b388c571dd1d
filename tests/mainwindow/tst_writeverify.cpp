// The main window's own writes against the simulated master: each one recorded with its
// outcome, and read back when verification is on.

#include "LinkRig.h"
#include "link/TcpConnection.h"

#if __has_include("mainwindow/TNetworkMacPage.h")
#include "mainwindow/TNetworkMacPage.h"
#endif
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Upper bound for each wait on the simulated chain; the waits return as soon as their condition
// holds, so it only matters when a step stalls.
constexpr int kChainTimeoutMs = 10000;

// Builds one phrase from an entry by indexing two word tables with the enum values, so each table
// must follow its enum's order. The first read-back word is empty: a write without read-back gives
// "acknowledged", and one whose read-back matched gives "acknowledged matched".
QString outcomeOf(const CommissioningEntry& e)
{
    static const char* const kAck[] = {"acknowledged", "not acknowledged", "not sent"};
    static const char* const kReadBack[] = {"", " matched", " mismatch", " failed", " not sent"};
    return QLatin1String(kAck[int(e.acknowledgement)]) + QLatin1String(kReadBack[int(e.readBack)]);
}

// "W01.00" for a write of function 01, item or port 00; "R" for a read.
QStringList requestsSince(const LinkRig& rig, qsizetype from)
{
    QStringList sent;
    const QList<SimLogEntry> log = rig.sim->requestLog();
    // Only entries logged from the given index on are listed, so a test takes the log size before
    // its click and compares just the traffic that click caused.
    for (qsizetype i = from; i < log.size(); ++i) {
        const QByteArray& f = log.at(i).frame;
        // Byte 3 of a logged frame is taken as the control, byte 5 as the function and byte 4 as
        // the address. Control 0x05 prints W and any other control prints R, so a 0x05 frame with
        // function 0x01 and address 0x00 prints W01.00.
        sent.append(QStringLiteral("%1%2.%3")
                        .arg(quint8(f.at(3)) == 0x05 ? "W" : "R")
                        .arg(quint8(f.at(5)), 2, 16, QLatin1Char('0'))
                        .arg(quint8(f.at(4)), 2, 16, QLatin1Char('0')));
    }
    return sent;
}

} // namespace

// Each test builds its own LinkRig, so faults, recorders and settings set in one row never reach
// the next.
class TestWriteVerify : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the item written, whether verification is on, the fault injected into the
    // sim, the exact text expected in status field 2, the recorded outcome and the requests the
    // sim sees after the click, in requestsSince's form.
    void masterWrites_data();
    void masterWrites();
    void notSentWithoutConnection_data();
    void notSentWithoutConnection();
};

void TestWriteVerify::masterWrites_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("requests");

    const QString ok = QStringLiteral("Write successed!");
    const QString verified = ok + QStringLiteral(" Verified by reading it back.");
    const QString unanswered = QStringLiteral("Not verified: no answer to the read-back");
    // Without verification only the write is sent; with it, a read of the same function and
    // address follows, e.g. W01.00 then R01.00.
    const QStringList block{"W01.00"};
    const QStringList blockRead{"W01.00", "R01.00"};
    const QStringList network{"W00.11"};
    const QStringList networkRead{"W00.11", "R00.11"};
    QTest::newRow("block") << "block" << false << "" << ok << "acknowledged" << block;
    // With every answer ignored, status field 2 is expected to be empty, so the window must clear
    // the "before" marker that masterWrites sets.
    QTest::newRow("block, no acknowledgement") << "block" << true << "ignore all"
                                               << ""
                                               << "not acknowledged" << block;
    QTest::newRow("block, verified")
        << "block" << true << "" << verified << "acknowledged matched" << blockRead;
    // The alter fault makes the read-back differ in several port entries. The status names the
    // first three and folds the remaining one into "1 more".
    QTest::newRow("block, read back differs")
        << "block" << true << "alter"
        << "Read back differs: port 0 pin 4 function, port 1 pin 4 function, port 2 pin 4 "
           "function, 1 more"
        << "acknowledged mismatch" << blockRead;
    // "ignore reads" drops only requests with control 0x01 at the write's function and address, so
    // the write is acknowledged and only its read-back goes unanswered; "ignore all" sets no
    // control.
    QTest::newRow("block, read-back unanswered")
        << "block" << true << "ignore reads" << unanswered << "acknowledged failed" << blockRead;
    QTest::newRow("network") << "network" << false << "" << ok << "acknowledged" << network;
    QTest::newRow("network, no acknowledgement") << "network" << true << "ignore all"
                                                 << ""
                                                 << "not acknowledged" << network;
    QTest::newRow("network, verified")
        << "network" << true << "" << verified << "acknowledged matched" << networkRead;
    QTest::newRow("network, read back differs") << "network" << true << "alter"
                                                << "Read back differs: IP address"
                                                << "acknowledged mismatch" << networkRead;
    QTest::newRow("network, read-back unanswered")
        << "network" << true << "ignore reads" << unanswered << "acknowledged failed"
        << networkRead;
    QTest::newRow("mac") << "mac" << false << "" << ok << "acknowledged" << QStringList{"W00.10"};
    QTest::newRow("mac, read back differs")
        << "mac" << true << "alter"
        << "Read back differs: MAC address"
        << "acknowledged mismatch" << QStringList{"W00.10", "R00.10"};
}

void TestWriteVerify::masterWrites()
{
    QFETCH(QString, item);
    QFETCH(bool, verify);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, outcome);
    QFETCH(QStringList, requests);
    LinkRig rig;
    // The first port-function read marks the end of identification. Timer1 is then awaited to
    // stop, since it runs while the window waits for an answer of its own.
    QVERIFY(rig.start("QMPL10", Transport::Udp));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QTRY_VERIFY(!w.Timer1->isActive());
    const bool block = item == QLatin1String("block");
    // The page can be missing at build time (the __has_include guards) and at run time (a null
    // pointer), so non-block rows skip rather than fail.
    if (!block && w.NetworkMacPage == nullptr)
        QSKIP("built without the network and MAC page");
    QList<CommissioningEntry> recorded;
    // The recorder collects each commissioning entry the window reports; every row expects exactly
    // one.
    w.setWriteRecorder([&](const CommissioningEntry& e) { recorded.append(e); });
    w.setVerifyWrites(verify);
    // Only the rows without answers wait for the timers.
    w.Timer1->setInterval(100);

    QPushButton* write = w.btnParameterWrite;
    QString oldValue;
    QString newValue;
    // These defaults describe the block write, function 0x01 at address 0x00. The page branch
    // overrides them, and the fault setup uses them to aim the ignore at the request being tested.
    quint8 function = 0x01;
    quint8 address = 0x00;
    if (block) {
        // The block write sends the sim's current block back unchanged, so the old and new values
        // are the same upper-case hex string.
        oldValue = QString::fromLatin1(
            rig.sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); })
                .toHex()
                .toUpper());
        newValue = oldValue;
    } else {
#if __has_include("mainwindow/TNetworkMacPage.h")
        TNetworkMacPage& page = *w.NetworkMacPage;
        page.setAnswerTimeout(400);
        function = 0x00;
        if (item == QLatin1String("network")) {
            address = 0x11;
            // The network settings are read first, so the page's fields and the recorded old value
            // come from the sim. Only IP and mask are then changed, and the gateway keeps its read
            // value.
            page.btnReadNetworkClick();
            QTRY_COMPARE(rig.messages(kMsgReadNetwork), 1);
            oldValue = QStringLiteral("IP 192.168.0.2, mask 255.255.255.0, gateway 192.168.0.1");
            page.edtIP->setText(QStringLiteral("127.0.0.9"));
            page.edtMask->setText(QStringLiteral("255.0.0.0"));
            newValue = QStringLiteral("IP 127.0.0.9, mask 255.0.0.0, gateway 192.168.0.1");
            write = page.btnWriteNetwork;
        } else {
            address = 0x10;
            // The MAC button is shown before the click. The address is typed in lower case, while
            // the recorded new value is expected in upper case.
            page.btnWriteMAC->show();
            page.edtMac->setText(QStringLiteral("02:1a:2b:3c:4d:5e"));
            newValue = QStringLiteral("02:1A:2B:3C:4D:5E");
            write = page.btnWriteMAC;
        }
#endif
    }
    SimFaults faults;
    faults.alterWrites = fault == QLatin1String("alter");
    if (fault.startsWith(QLatin1String("ignore"))) {
        faults.ignoreFunction = function;
        faults.ignoreAddress = address;
        if (fault == QLatin1String("ignore reads"))
            faults.ignoreControl = 0x01;
    }
    rig.sim->setFaults(faults);
    // Taken before the click, so requestsSince reports only this write's requests.
    const qsizetype before = rig.sim->requestLog().size();
    // A marker in status field 2, so a row expecting an empty status proves the window cleared it.
    w.setStatusText(2, QStringLiteral("before"));

    write->click();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, 10000);
    QCOMPARE(w.statusText(2), status);
    // Both ignore faults leave status field 1 at No answer, even when the write itself was
    // acknowledged.
    QCOMPARE(w.statusText(1), fault.startsWith(QLatin1String("ignore"))
                                  ? QStringLiteral("No answer")
                                  : QStringLiteral("Connected"));
    const CommissioningEntry& e = recorded.first();
    QCOMPARE(outcomeOf(e), outcome);
    // All three items concern the master as a whole, which is why port is expected to be -1 in
    // every row.
    QCOMPARE(e.what, block ? QStringLiteral("port-function block")
                           : (address == 0x11 ? QStringLiteral("network settings")
                                              : QStringLiteral("MAC address")));
    QCOMPARE(e.port, -1);
    QCOMPARE(e.origin, QStringLiteral("Write"));
    QCOMPARE(e.masterAddress, QStringLiteral("127.0.0.2"));
    QCOMPARE(e.orderNumber, QStringLiteral("QMPL10"));
    QCOMPARE(e.oldValue, oldValue);
    QCOMPARE(e.newValue, newValue);
    // A matched read-back must equal the new value exactly; a mismatch must carry some other,
    // non-empty value.
    if (e.readBack == CommissioningEntry::ReadBack::Matched)
        QCOMPARE(e.readBackValue, newValue);
    if (e.readBack == CommissioningEntry::ReadBack::Mismatch) {
        QVERIFY(!e.readBackValue.isEmpty());
        QVERIFY(e.readBackValue != newValue);
    }

    // The request sequence: the write, and its read-back only when verifying.
    rig.sim->setFaults(SimFaults());
    // Faults are cleared first, so any request sent after the entry was recorded lands in the log
    // before the sequence and the single entry are checked.
    QTest::qWait(50);
    QCOMPARE(requestsSince(rig, before), requests);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestWriteVerify::notSentWithoutConnection_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("block") << "block";
    QTest::newRow("network") << "network";
}

// TCP is used so that stopping the sim drops a connection that curRemoteContext reports. The click
// must then fail with no wait: the status and a single entry marked "not sent" are checked
// immediately after it, and the entry must still carry the value that would have been written.
void TestWriteVerify::notSentWithoutConnection()
{
    QFETCH(QString, item);
    LinkRig rig;
    QVERIFY(rig.start("QMPL10", Transport::Tcp));
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    TfrmMain& w = *rig.window;
    QPushButton* write = w.btnParameterWrite;
    if (item == QLatin1String("network")) {
        if (w.NetworkMacPage == nullptr)
            QSKIP("built without the network and MAC page");
#if __has_include("mainwindow/TNetworkMacPage.h")
        w.NetworkMacPage->edtIP->setText(QStringLiteral("127.0.0.9"));
        w.NetworkMacPage->edtMask->setText(QStringLiteral("255.0.0.0"));
        w.NetworkMacPage->edtGateway->setText(QStringLiteral("127.0.0.1"));
        write = w.NetworkMacPage->btnWriteNetwork;
#endif
    }
    QList<CommissioningEntry> recorded;
    w.setWriteRecorder([&](const CommissioningEntry& e) { recorded.append(e); });
    w.setVerifyWrites(true);
    rig.sim->stop();
    // The click comes only after curRemoteContext reports the link down, so the write meets no
    // connection at all.
    QTRY_VERIFY(!curRemoteContext->isConnected());
    write->click();
    QCOMPARE(w.statusText(2), QStringLiteral("Not sent: no connection to the master"));
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(outcomeOf(recorded.first()), QStringLiteral("not sent"));
    QVERIFY(!recorded.first().newValue.isEmpty());
}

QTEST_MAIN(TestWriteVerify)
#include "tst_writeverify.moc"
