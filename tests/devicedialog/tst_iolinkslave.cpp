/*
 * Drives the device dialog against a simulated master and its IO-Link devices, reached over UDP on
 * 127.0.0.2. `initTestCase` starts the simulator with a device on each of five ports, opens the
 * master link and waits for one connection notice. `init` gives every test a fresh dialog, records
 * each status line text and counts the read replies the dialog receives. Tests press the dialog's
 * buttons through `click`, which also closes and records any message box. They then check the ISDU
 * frames the simulator logged, decoded by `parseIsdu`, and the values it now stores. `cleanup`
 * destroys the dialog and requires that the simulator saw no protocol violations.
 */
#include "devicedialog/TFrameSlave.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "link/MasterConnect.h"
#include "link/RetryTimer.h"
#include "link/UdpSendSocket.h"
#include "link/uProtocoProcessing.h"
#include "sim/SimHost.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Port numbers shared by the simulator's device table and the dialog's `nPort`. Each holds a
// different device, and the last one a device of another vendor.
constexpr int kPortQS0410 = 0;
constexpr int kPortQS1310 = 1;
constexpr int kPortCombined = 2;
constexpr int kPortWide = 3;
constexpr int kPortForeign = 4;

// Stands in for the main window: counts the link's connection notices.
class MasterSink : public QObject
{
public:
    // Counts `kMsgConnect` events whose `wParam` is 1. `initTestCase` waits for exactly one before
    // running any test.
    int udpConnects = 0;

protected:
    void customEvent(QEvent* event) override
    {
        if (int(event->type()) == kMsgConnect && static_cast<LinkEvent*>(event)->wParam() == 1)
            ++udpConnects;
    }
};

// Closes every message box that opens while armed and keeps what it showed.
class BoxCloser : public QObject
{
public:
    // What a closed box showed: its icon, its text and the number of its buttons.
    struct Shown
    {
        QMessageBox::Icon icon;
        QString text;
        int buttons;
    };
    QList<Shown> shown;

    // The first poll is queued with zero delay, so it runs inside the nested event loop of any
    // modal box that the following click opens.
    void arm()
    {
        m_armed = true;
        QTimer::singleShot(0, this, [this] { poll(); });
    }
    void disarm() { m_armed = false; }

private:
    // Every 5 ms while armed, closes the active modal message box with Ok after recording it.
    // After `disarm`, the next queued poll returns at once and the chain ends.
    void poll()
    {
        if (!m_armed)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown.append({box->icon(), box->text(), int(box->buttons().size())});
            box->done(QMessageBox::Ok);
        }
        QTimer::singleShot(5, this, [this] { poll(); });
    }

    bool m_armed = false;
};

// Counts the link events the dialog has been given; by the time a wait sees the count
// change, the dialog has handled the event.
class LinkEventCounter : public QObject
{
public:
    // Counts `kMsgReadSingle` events sent to the dialog.
    int readReplies = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (int(event->type()) == kMsgReadSingle)
            ++readReplies;
        // The base filter returns false, so the dialog still gets every event it counts.
        return QObject::eventFilter(watched, event);
    }
};

// Fields default to -1 and an empty array, so a value that was never parsed stands out in a
// comparison.
struct IsduRequest
{
    bool write = false;
    int port = -1;
    int index = -1;
    int subIndex = -1;
    QByteArray data;
};

// Reads a logged request by fixed offsets. Byte 3 equal to 0x05 marks a write, byte 4 is the port,
// and bytes 6 and 7 hold the index low byte first (0x40 then 0x00 gives 0x0040). Byte 8 is the
// subindex. Only for writes, byte 9 gives the data length and the data starts at byte 10.
IsduRequest parseIsdu(const QByteArray& frame)
{
    IsduRequest r;
    r.write = quint8(frame.at(3)) == 0x05;
    r.port = quint8(frame.at(4));
    r.index = quint8(frame.at(6)) | quint8(frame.at(7)) << 8;
    r.subIndex = quint8(frame.at(8));
    if (r.write)
        r.data = frame.mid(10, quint8(frame.at(9)));
    return r;
}

} // namespace

class TestIOLinkSlave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void resultsInStatusLine();
    void manualWriteData_data();
    void manualWriteData();
    void manualWriteRefusesTooLongData();
    void manualAddress_data();
    void manualAddress();
    void manualReadOfEmptyParameter();
    void emptyFields_data();
    void emptyFields();
    void manualWriteGetsThreeResends_data();
    void manualWriteGetsThreeResends();
    void refusedResendsReportedOnce();

    void readSingleModule();
    void writeSingleModule();
    void readChainWaitsForOutputReply();
    void writeChainSendsSecondOnAcknowledgement();
    void combinedFieldsSpanBothFrames();
    void combinedBeyond32Channels();
    void foreignVendorRepliesAreIgnored();
    void earlierOutputFieldOnlyForDidoModels();
    void heldWriteDroppedForNewDevice();
    void heldWriteReplacedByNewWrite();
    void notSentWithoutConnection_data();
    void notSentWithoutConnection();
    void manualRequestBetweenPinWriteHalves_data();
    void manualRequestBetweenPinWriteHalves();
    void writesRecordedAndVerified_data();
    void writesRecordedAndVerified();

private:
    // The simulator's request log filtered to ISDU frames, in the order they arrived.
    QList<QByteArray> isduFrames() const;
    QList<IsduRequest> isduRequests() const;
    // Presses a button and returns the texts of the message boxes that opened and were closed
    // during the press; an empty list means none opened.
    QStringList click(QAbstractButton* button);
    void openDevice(int port, const QString& productId, const QString& vendorId = "0B7D");
    QList<int> entries(TFrameSlave* frame, int count) const;
    void select(TFrameSlave* frame, const QList<int>& entries);
    void setSimBits(int port, quint16 index, const QByteArray& data);
    QByteArray simIsdu(int port, quint16 index, quint8 subIndex = 0);
    // A manual read that must be answered: everything sent before it has reached the sim.
    void syncWithSim();
    QStatusBar* statusLine() const;
    // Puts a text into the status line and forgets the texts shown so far.
    void resetStatus();

    // The simulator outlives every test, while the dialog is replaced in `init` and destroyed in
    // `cleanup`.
    std::unique_ptr<SimHost> m_sim;
    MasterSink m_master;
    BoxCloser m_boxes;
    LinkEventCounter m_events;
    std::unique_ptr<TfrmIOLinkSlave> m_dialog;
    // Every text the status line showed since the last `resetStatus`, in order.
    QStringList m_status;
};

// Ports of 0 let the system pick free ones, which are read back through `udpPort` and `tcpPort`.
void TestIOLinkSlave::initTestCase()
{
    SimConfig config;
    config.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    config.udpPort = 0;
    config.tcpPort = 0;
    // UDP only: a TCP connection winning the race would switch the link to TCP.
    config.serveTcp = false;
    config.devices = {};
    config.devices[kPortQS0410] = SimDevice::maker(QStringLiteral("QS0410"));
    config.devices[kPortQS1310] = SimDevice::maker(QStringLiteral("QS1310"));
    config.devices[kPortCombined] = SimDevice::maker(QStringLiteral("QS1310 with QS0410"));
    config.devices[kPortWide] = SimDevice::maker(QStringLiteral("QS1712 with QS2910"));
    config.devices[kPortForeign] = SimDevice::foreign(0x0001, QStringLiteral("Sensor"));
    m_sim = std::make_unique<SimHost>(config);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));

    InitSocketServer(LinkPorts{0, m_sim->udpPort(), m_sim->tcpPort(), 1000});
    curMasterHandle.set(&m_master);
    RegistrationFrames frames;
    QVERIFY2(OpenMasterLink(QHostAddress(QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2"),
                            QStringLiteral("127.0.0.1"), &frames, &error),
             qPrintable(error));
    QTRY_COMPARE(m_master.udpConnects, 1);
    // The tests that make the link look lost set `UsedUDP` false and put it back to true, which
    // holds from here on.
    QVERIFY(UsedUDP.load());
}

// Unhooks the sink before the link is shut down, then stops the simulator.
void TestIOLinkSlave::cleanupTestCase()
{
    curMasterHandle.clear();
    UnInitSocketServer();
    m_sim->stop();
}

void TestIOLinkSlave::init()
{
    // Faults from the previous test are cleared, so each test starts with a simulator that answers
    // everything.
    m_sim->setFaults(SimFaults());
    m_dialog = std::make_unique<TfrmIOLinkSlave>();
    m_events.readReplies = 0;
    // The counter filters the new dialog, so `readReplies` counts only this test's replies.
    m_dialog->installEventFilter(&m_events);
    QVERIFY(statusLine() != nullptr);
    connect(statusLine(), &QStatusBar::messageChanged, this,
            [this](const QString& text) { m_status.append(text); });
    // After this, an empty string is usually the first recorded text: it is the dialog clearing
    // "old text" when a button starts work. Hence the many expectations of the form {QString(),
    // "..."}.
    resetStatus();
    m_boxes.shown.clear();
    m_sim->clearRequestLog();
}

void TestIOLinkSlave::cleanup()
{
    // The dialog goes first; the simulator's violation list must then be empty and its count zero.
    m_dialog.reset();
    QCOMPARE(m_sim->violations(), QStringList());
    QCOMPARE(m_sim->violationCount(), 0);
}

void TestIOLinkSlave::notSentWithoutConnection_data()
{
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("button");
    QTest::newRow("manual read") << "QS0410"
                                 << "btnManualRead";
    QTest::newRow("manual write") << "QS0410"
                                  << "btnManualWrite";
    QTest::newRow("channel read") << "QS0410"
                                  << "btnRead";
    QTest::newRow("channel write") << "QS0410"
                                   << "btnWrite";
    QTest::newRow("two-part channel write") << "QS1310"
                                            << "btnWrite";
}

// Fills index 0x40, subindex 0 and data 12 so the manual buttons pass their field checks; only the
// missing connection can stop the request.
void TestIOLinkSlave::notSentWithoutConnection()
{
    QFETCH(QString, productId);
    QFETCH(QString, button);
    const int port = productId == QLatin1String("QS1310") ? kPortQS1310 : kPortQS0410;
    openDevice(port, productId);
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x40"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
    m_dialog->edtData->setText(QStringLiteral("12"));
    QAbstractButton* target =
        button.startsWith(QLatin1String("btnManual"))
            ? m_dialog->findChild<QAbstractButton*>(button)
            : (button == QLatin1String("btnRead") ? m_dialog->frame1->btnRead
                                                  : m_dialog->frame1->btnWrite);
    QVERIFY(target != nullptr);

    // As on a TCP link between a lost connection and the next one.
    UsedUDP.store(false);
    // `UsedUDP` is false only for this press, so the sync read below goes out normally.
    const QStringList boxes = click(target);
    UsedUDP.store(true);
    QCOMPARE(boxes, QStringList());
    QCOMPARE(m_status.value(m_status.size() - 1),
             QStringLiteral("Not sent: no connection to the master"));
    // A refused request leaves no resend timer running, no held second write and the data field as
    // typed.
    QVERIFY(!m_dialog->Timer1->isActive());
    QCOMPARE(m_dialog->NextLen, 0);
    QCOMPARE(m_dialog->edtData->text(), QStringLiteral("12"));
    syncWithSim();
    QCOMPARE(isduFrames().size(), 1); // only the one of syncWithSim
}

// `productId` empty means a manual write of index 0x18 to the foreign device; "QS1310" means a
// channel write in two halves. Each entry in `requests` is W or R, the index in hex, and the
// subindex: "W18.0" is a write of 0x18.0.
void TestIOLinkSlave::writesRecordedAndVerified_data()
{
    QTest::addColumn<QString>("productId"); // empty: a manual write to the foreign device
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("requests");

    const QString ok = QStringLiteral("Write successed!");
    const QString verified = ok + QStringLiteral(" Verified by reading it back.");
    const QStringList manual{"W18.0"};
    const QStringList manualRead{"W18.0", "R18.0"};
    QTest::newRow("manual") << "" << false << "" << ok << QStringList{"acknowledged"} << manual;
    // With every ISDU request ignored, the write goes out four times, once plus three resends, and
    // is recorded as not acknowledged.
    QTest::newRow("manual, no acknowledgement")
        << "" << false << "ignore all"
        << "" << QStringList{"not acknowledged"} << QStringList{"W18.0", "W18.0", "W18.0", "W18.0"};
    QTest::newRow("manual, no connection")
        << "" << false << "no connection"
        << "Not sent: no connection to the master" << QStringList{"not sent"} << QStringList();
    QTest::newRow("manual, verified")
        << "" << true << "" << verified << QStringList{"acknowledged matched"} << manualRead;
    QTest::newRow("manual, read back differs")
        << "" << true << "alter"
        << "Read back differs: ISDU 0x0018.0 ApplicationSpecificTag"
        << QStringList{"acknowledged mismatch"} << manualRead;
    // Only reads are ignored, so the write is acknowledged while its read-back is sent four times
    // and fails.
    QTest::newRow("manual, read-back unanswered")
        << "" << true << "ignore reads"
        << "Not verified: no answer to the read-back" << QStringList{"acknowledged failed"}
        << QStringList{"W18.0", "R18.0", "R18.0", "R18.0", "R18.0"};
    QTest::newRow("two halves") << "QS1310" << false << "" << ok
                                << QStringList{"acknowledged", "acknowledged"}
                                << QStringList{"W41.0", "W40.0"};
    QTest::newRow("two halves, verified")
        << "QS1310" << true << "" << verified
        << QStringList{"acknowledged matched", "acknowledged matched"}
        << QStringList{"W41.0", "R41.0", "W40.0", "R40.0"};
    QTest::newRow("two halves, read back differs")
        << "QS1310" << true << "alter"
        << "Read back differs: pin configuration, ISDU 0x0041.0, pin configuration, ISDU 0x0040.0"
        << QStringList{"acknowledged mismatch", "acknowledged mismatch"}
        << QStringList{"W41.0", "R41.0", "W40.0", "R40.0"};
}

// Every write ends in one recorded `CommissioningEntry`, or two for the two halves. The test
// compares each entry's outcome, the status text, and the exact sequence of requests the simulator
// received.
void TestIOLinkSlave::writesRecordedAndVerified()
{
    QFETCH(QString, productId);
    QFETCH(bool, verify);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, requests);
    const bool manual = productId.isEmpty();
    const int port = manual ? kPortForeign : kPortQS1310;
    QList<CommissioningEntry> recorded;
    m_dialog->setWriteRecorder([&](const CommissioningEntry& e) { recorded.append(e); });
    m_dialog->setVerifyWrites(verify);
    // 60 ms makes the resends of ignored requests finish quickly. In the other rows, 3000 ms keeps
    // any resend from firing before the answer.
    m_dialog->Timer1->setInterval(fault.startsWith(QLatin1String("ignore")) ? 60 : 3000);
    QByteArray before;
    if (manual) {
        m_dialog->nPort = port;
        // Read first: the write's old value is what was read.
        before = simIsdu(port, 0x18);
        m_dialog->cxmskdtIndex->setText(QStringLiteral("0x18"));
        m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
        QCOMPARE(click(m_dialog->btnManualRead), QStringList());
        QTRY_COMPARE(m_events.readReplies, 1);
        m_dialog->cxmskdtIndex->setText(QStringLiteral("0x18"));
        m_dialog->edtData->setText(QStringLiteral("41 42"));
    } else {
        openDevice(port, productId);
        // Entries 0, 1 and 2 cycle over the first eight boxes, giving both inputs and outputs, so
        // both halves carry data.
        select(m_dialog->frame1, {0, 1, 2, 0, 1, 2, 0, 1});
    }
    // Clears the log after the preparing read, so only the write's own traffic is compared.
    m_sim->clearRequestLog();
    SimFaults faults;
    faults.alterWrites = fault == QLatin1String("alter");
    // The ignore faults drop ISDU requests to this port; "ignore reads" narrows that to frames
    // with control byte 0x01, which the write's acknowledgement escapes.
    if (fault.startsWith(QLatin1String("ignore"))) {
        faults.ignoreFunction = 0xA1;
        faults.ignoreAddress = quint8(port);
        if (fault == QLatin1String("ignore reads"))
            faults.ignoreControl = 0x01;
    }
    m_sim->setFaults(faults);
    resetStatus();

    UsedUDP.store(fault != QLatin1String("no connection"));
    QCOMPARE(click(manual ? m_dialog->btnManualWrite : m_dialog->frame1->btnWrite), QStringList());
    UsedUDP.store(true);
    // Up to 10 s, because the failing rows must run through all their resends before the entry is
    // recorded.
    QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), outcomes.size(), 10000);
    QTRY_COMPARE(m_status.value(m_status.size() - 1), status);
    QTRY_VERIFY(!m_dialog->Timer1->isActive());
    m_sim->setFaults(SimFaults());

    // These tables turn the enum values into text by their integer value, so they depend on the
    // declared order of `Acknowledgement` and `ReadBack`.
    static const char* const kAck[] = {"acknowledged", "not acknowledged", "not sent"};
    static const char* const kReadBack[] = {"", " matched", " mismatch", " failed"};
    QStringList got;
    for (const CommissioningEntry& e : recorded) {
        got.append(QLatin1String(kAck[int(e.acknowledgement)]) +
                   QLatin1String(kReadBack[int(e.readBack)]));
        QCOMPARE(e.port, port);
        QCOMPARE(e.origin, QStringLiteral("Write"));
        QCOMPARE(e.masterAddress, QStringLiteral("127.0.0.2"));
        QVERIFY(e.time.isValid());
        // A read-back value is recorded exactly when a read-back was answered, matching or not.
        QCOMPARE(e.readBackValue.isEmpty(), e.readBack == CommissioningEntry::ReadBack::NotDone ||
                                                e.readBack == CommissioningEntry::ReadBack::Failed);
    }
    QCOMPARE(got, outcomes);
    if (manual) {
        QCOMPARE(recorded[0].what, QStringLiteral("ISDU 0x0018.0 ApplicationSpecificTag"));
        QCOMPARE(recorded[0].oldValue, QString::fromLatin1(before.toHex().toUpper()));
        QCOMPARE(recorded[0].newValue, QStringLiteral("4142"));
        if (recorded[0].readBack == CommissioningEntry::ReadBack::Mismatch)
            QCOMPARE(recorded[0].readBackValue, QStringLiteral("4242"));
    } else {
        QCOMPARE(recorded[0].what, QStringLiteral("pin configuration, ISDU 0x0041.0"));
        QCOMPARE(recorded[1].what, QStringLiteral("pin configuration, ISDU 0x0040.0"));
    }

    // Nothing but the writes and their read-backs, in this order.
    QStringList sent;
    for (const IsduRequest& r : isduRequests())
        sent.append(
            QStringLiteral("%1%2.%3").arg(r.write ? "W" : "R").arg(r.index, 0, 16).arg(r.subIndex));
    QCOMPARE(sent, requests);
}

// Frames of more than six bytes whose byte 5 is 0xA1; all other traffic in the log is skipped.
QList<QByteArray> TestIOLinkSlave::isduFrames() const
{
    QList<QByteArray> frames;
    for (const SimLogEntry& entry : m_sim->requestLog()) {
        if (entry.frame.size() > 6 && quint8(entry.frame.at(5)) == 0xA1)
            frames.append(entry.frame);
    }
    return frames;
}

QList<IsduRequest> TestIOLinkSlave::isduRequests() const
{
    QList<IsduRequest> requests;
    for (const QByteArray& frame : isduFrames())
        requests.append(parseIsdu(frame));
    return requests;
}

// Arming before the press and disarming after it limits the closing to boxes opened by this press;
// `click()` returns only after those boxes are done.
QStringList TestIOLinkSlave::click(QAbstractButton* button)
{
    const qsizetype before = m_boxes.shown.size();
    m_boxes.arm();
    button->click();
    m_boxes.disarm();
    QStringList texts;
    for (qsizetype i = before; i < m_boxes.shown.size(); ++i)
        texts.append(m_boxes.shown.at(i).text);
    return texts;
}

void TestIOLinkSlave::openDevice(int port, const QString& productId, const QString& vendorId)
{
    // As the main window does for an answer of a maker's device.
    m_dialog->freeFrames();
    m_dialog->nPort = port;
    m_dialog->strVendorID = vendorId;
    m_dialog->LoadSlaveStationConf(productId);
}

// -99 marks a box that does not exist, so it cannot be confused with -1, an empty box.
QList<int> TestIOLinkSlave::entries(TFrameSlave* frame, int count) const
{
    QList<int> result;
    for (int n = 0; n < count; ++n) {
        const QComboBox* box = frame->findChild<QComboBox*>(QStringLiteral("cbb%1").arg(n));
        result.append(box != nullptr ? box->currentIndex() : -99);
    }
    return result;
}

// Entry n goes into box "cbbn"; -1 clears a box.
void TestIOLinkSlave::select(TFrameSlave* frame, const QList<int>& entries)
{
    for (int n = 0; n < int(entries.size()); ++n)
        frame->findChild<QComboBox*>(QStringLiteral("cbb%1").arg(n))->setCurrentIndex(entries[n]);
}

void TestIOLinkSlave::setSimBits(int port, quint16 index, const QByteArray& data)
{
    // Sets subindex 0 of an index inside the simulator, with no request going through the dialog.
    m_sim->withEngine([&](SimEngine& engine) { engine.setIsdu(port, index, 0, data); });
}

QByteArray TestIOLinkSlave::simIsdu(int port, quint16 index, quint8 subIndex)
{
    return m_sim->withEngine([&](SimEngine& engine) {
        return engine.isdu(port, index, subIndex).value_or(QByteArray("<none>"));
    });
}

QStatusBar* TestIOLinkSlave::statusLine() const
{
    return m_dialog->findChild<QStatusBar*>(QStringLiteral("statDialog"));
}

void TestIOLinkSlave::resetStatus()
{
    statusLine()->showMessage(QStringLiteral("old text"));
    m_status.clear();
}

// Reads index 0x10.0 on the current `nPort`. Once the reply is handled, the dialog rewrites the
// index field in decimal as "16", which is what the wait looks for. Exactly one more ISDU frame
// must then be logged.
void TestIOLinkSlave::syncWithSim()
{
    const qsizetype before = isduFrames().size();
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x10"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
    QCOMPARE(click(m_dialog->btnManualRead), QStringList());
    QTRY_COMPARE(m_dialog->cxmskdtIndex->text(), QStringLiteral("16"));
    QCOMPARE(isduFrames().size(), before + 1);
}

// Manual access

void TestIOLinkSlave::resultsInStatusLine()
{
    // The loop first checks the dialog with no device, then after loading one frame and two
    // frames. The status line must span the full width at the bottom, below the pages, each time.
    m_dialog->show();
    // Under the pages, across the whole dialog, whatever size the frames gave it.
    for (const QString& productId :
         {QString(), QStringLiteral("QS0410"), QStringLiteral("QS1712 with QS2910")}) {
        if (!productId.isEmpty())
            openDevice(kPortQS0410, productId);
        const QStatusBar* line = statusLine();
        QCOMPARE(line->parentWidget(), m_dialog.get());
        QVERIFY(line->isVisible());
        QCOMPARE(line->geometry().bottom(), m_dialog->height() - 1);
        QCOMPARE(line->width(), m_dialog->width());
        QVERIFY(line->height() >= 16);
        QVERIFY(line->y() > m_dialog->cxPageControl1->geometry().bottom());
    }
    // `frame1` is the widest device's module from the last pass; its first 16 boxes are the ones
    // that take part.
    select(m_dialog->frame1, QList<int>(16, 0));
    QTest::mouseClick(m_dialog->frame1->btnWrite, Qt::LeftButton);
    QTRY_COMPARE(statusLine()->currentMessage(), QStringLiteral("Write successed!"));
    // `statusText` returns the same text the status line shows.
    QCOMPARE(m_dialog->statusText(), QStringLiteral("Write successed!"));
}

// Blanks anywhere are skipped and case does not matter, so " f f" is one byte FF. A "0x" prefix
// counts as a non-hex character. An odd number of digits gets its own message, and blanks alone
// count as empty data.
void TestIOLinkSlave::manualWriteData_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal"); // empty: written

    const QString notHex =
        QStringLiteral("Data must be hexadecimal: digits 0-9 and A-F, such as 01 02 0A!");
    const QString odd =
        QStringLiteral("Data needs two hexadecimal digits per byte, such as 01 02 0A!");
    QTest::newRow("01 02 0A") << "01 02 0A" << QByteArray::fromHex("01020A") << "";
    QTest::newRow("0102 0a") << "0102 0a" << QByteArray::fromHex("01020A") << "";
    QTest::newRow("blank inside a byte") << " f f" << QByteArray::fromHex("FF") << "";
    QTest::newRow("hello") << "hello" << QByteArray() << notHex;
    QTest::newRow("0G12") << "0G12" << QByteArray() << notHex;
    QTest::newRow("0x12") << "0x12" << QByteArray() << notHex;
    QTest::newRow("ABC") << "ABC" << QByteArray() << odd;
    QTest::newRow("blanks only") << "   " << QByteArray() << "Please enter edt Data value!";
}

void TestIOLinkSlave::manualWriteData()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    m_dialog->nPort = kPortForeign;
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x30"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("2"));
    m_dialog->edtData->setFocus();
    // Typed key by key, so the field holds exactly what a user would have typed.
    QTest::keyClicks(m_dialog->edtData, text);
    QCOMPARE(m_dialog->edtData->text(), text);
    const QByteArray stored = simIsdu(kPortForeign, 0x30, 2);

    // Refusals show one Information box with one button, leave the status only cleared, send
    // nothing and leave the device's value unchanged.
    if (!refusal.isEmpty()) {
        QCOMPARE(click(m_dialog->btnManualWrite), QStringList{refusal});
        QCOMPARE(m_boxes.shown.last().icon, QMessageBox::Information);
        QCOMPARE(m_boxes.shown.last().buttons, 1);
        QVERIFY(!m_dialog->Timer1->isActive());
        QCOMPARE(m_status, QStringList{QString()});
        QCOMPARE(m_dialog->edtData->text(), text);
        syncWithSim();
        QCOMPARE(isduFrames().size(), 1); // only the sync read
        QCOMPARE(simIsdu(kPortForeign, 0x30, 2), stored);
        return;
    }
    QCOMPARE(click(m_dialog->btnManualWrite), QStringList());
    QTRY_COMPARE(m_status.value(m_status.size() - 1), QStringLiteral("Write successed!"));
    // The status list shows just the clear and the success, with nothing in between.
    QCOMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    QVERIFY(!m_dialog->Timer1->isActive());

    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].write);
    QCOMPARE(sent[0].port, kPortForeign);
    QCOMPARE(sent[0].index, 0x30);
    QCOMPARE(sent[0].subIndex, 2);
    QCOMPARE(sent[0].data, bytes);
    QCOMPARE(simIsdu(kPortForeign, 0x30, 2), bytes);
}

// 246 bytes are refused with a message naming the limit of 245. 245 bytes go out in one request
// whose `msgLen` is 257, the data plus 12 more bytes.
void TestIOLinkSlave::manualWriteRefusesTooLongData()
{
    m_dialog->nPort = kPortForeign;
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x31"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));

    m_dialog->edtData->setText(QString(QStringLiteral("5A")).repeated(246));
    const QStringList refused = click(m_dialog->btnManualWrite);
    QCOMPARE(refused.size(), 1);
    QVERIFY(refused[0].contains(QStringLiteral("245")));
    QCOMPARE(m_boxes.shown.last().icon, QMessageBox::Information);
    QVERIFY(!m_dialog->Timer1->isActive());

    // The largest write fills the request buffer exactly.
    m_dialog->edtData->setText(QString(QStringLiteral("5A")).repeated(245));
    QCOMPARE(click(m_dialog->btnManualWrite), QStringList());
    QCOMPARE(m_dialog->msgLen, 257);
    QTRY_COMPARE(simIsdu(kPortForeign, 0x31), QByteArray(245, '\x5A'));
    QCOMPARE(isduFrames().size(), 1);
}

// The index takes "0x" and "$" for hex and decimal with leading blanks. The index must be 0 to
// 65535 and the subindex 0 to 255. Text that is not a number gets a Critical box; a number out of
// range gets an Information box. `icon` is only compared in rows that are refused.
void TestIOLinkSlave::manualAddress_data()
{
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<QString>("subIndexText");
    QTest::addColumn<int>("index"); // -1: nothing sent
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");

    const int none = int(QMessageBox::NoIcon);
    const int info = int(QMessageBox::Information);
    const int critical = int(QMessageBox::Critical);
    QTest::newRow("0x40") << "0x40"
                          << "0" << 64 << "" << none;
    QTest::newRow("$40") << "$40"
                         << "0" << 64 << "" << none;
    QTest::newRow("64") << "64"
                        << "0" << 64 << "" << none;
    QTest::newRow("blank 64") << " 64"
                              << "0" << 64 << "" << none;
    QTest::newRow("-1") << "-1"
                        << "0" << -1 << "Index must be between 0 and 65535!" << info;
    QTest::newRow("abc") << "abc"
                         << "0" << -1 << "'abc' is not a valid integer value" << critical;
    QTest::newRow("70000") << "70000"
                           << "0" << -1 << "Index must be between 0 and 65535!" << info;
    QTest::newRow("largest index") << "65535"
                                   << "255" << 65535 << "" << none;
    QTest::newRow("subindex 256") << "64"
                                  << "256" << -1 << "Subindex must be between 0 and 255!" << info;
    QTest::newRow("subindex -1") << "64"
                                 << "-1" << -1 << "Subindex must be between 0 and 255!" << info;
    QTest::newRow("subindex 0x") << "64"
                                 << "0x" << -1 << "'0x' is not a valid integer value" << critical;
}

void TestIOLinkSlave::manualAddress()
{
    QFETCH(QString, indexText);
    QFETCH(QString, subIndexText);
    QFETCH(int, index);
    QFETCH(QString, message);
    QFETCH(int, icon);
    // Values at 64.0 and 65535.255, so a read of either address has something to show.
    setSimBits(kPortForeign, 64, QByteArray::fromHex("0A1B"));
    m_sim->withEngine(
        [](SimEngine& e) { e.setIsdu(kPortForeign, 65535, 255, QByteArray::fromHex("FF")); });
    m_dialog->nPort = kPortForeign;

    // Each row is tried with the read button and then with the write button, from a cleared log
    // each time.
    for (QPushButton* button : {m_dialog->btnManualRead, m_dialog->btnManualWrite}) {
        m_sim->clearRequestLog();
        m_dialog->cxmskdtIndex->setText(indexText);
        m_dialog->cxmskdtSubIndex->setText(subIndexText);
        m_dialog->edtData->setText(QStringLiteral("0a1b"));
        const QStringList shown = click(button);
        if (index < 0) {
            QCOMPARE(shown, QStringList{message});
            QCOMPARE(int(m_boxes.shown.last().icon), icon);
            QCOMPARE(m_boxes.shown.last().buttons, 1);
            QVERIFY(!m_dialog->Timer1->isActive());
            syncWithSim();
            QCOMPARE(isduFrames().size(), 1); // only the sync read
            continue;
        }
        QCOMPARE(shown, QStringList());
        QTRY_COMPARE(isduFrames().size(), 1);
        const IsduRequest sent = isduRequests().first();
        QCOMPARE(sent.write, button == m_dialog->btnManualWrite);
        QCOMPARE(sent.index, index);
        // The subindex comparison uses `toInt`, which works because every accepted row gives the
        // subindex in decimal.
        QCOMPARE(sent.subIndex, subIndexText.toInt());
        if (!sent.write) {
            // The reply is shown in decimal and hexadecimal.
            QTRY_COMPARE(m_dialog->edtData->text(), index == 64 ? "0A1B" : "FF");
            QCOMPARE(m_dialog->cxmskdtIndex->text(), QString::number(index));
            QCOMPARE(m_dialog->cxmskdtSubIndex->text(), subIndexText);
        } else {
            QTRY_VERIFY(!m_dialog->Timer1->isActive());
        }
    }
}

// Index 0x99.7 holds nothing in the simulator, so the reply empties the data field. "$7" comes
// back as plain "7".
void TestIOLinkSlave::manualReadOfEmptyParameter()
{
    m_dialog->nPort = kPortForeign;
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x99"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("$7"));
    m_dialog->edtData->setText(QStringLiteral("FF"));
    QCOMPARE(click(m_dialog->btnManualRead), QStringList());
    QTRY_COMPARE(m_dialog->edtData->text(), QString());
    QCOMPARE(m_dialog->cxmskdtIndex->text(), QStringLiteral("153"));
    QCOMPARE(m_dialog->cxmskdtSubIndex->text(), QStringLiteral("7"));
    // A read changes no status and starts no resends.
    QCOMPARE(m_status, QStringList{QString()});
    QVERIFY(!m_dialog->Timer1->isActive());
    QCOMPARE(isduFrames(), QList<QByteArray>{QByteArray::fromHex("68060001 04A1 990007 46 16")});
}

void TestIOLinkSlave::emptyFields_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<QString>("subIndexText");
    QTest::addColumn<QString>("dataText");
    QTest::addColumn<QString>("message");

    // Fields are checked in the order index, subindex, data: with both index and subindex empty,
    // only the index message appears.
    QTest::newRow("read, no index") << false << ""
                                    << ""
                                    << ""
                                    << "Please enter Index value!";
    QTest::newRow("read, no subindex") << false << "1"
                                       << ""
                                       << ""
                                       << "Please enter cxmskdtSubIndex value!";
    QTest::newRow("write, no index") << true << ""
                                     << "1"
                                     << "01"
                                     << "Please enter Index value!";
    QTest::newRow("write, no subindex") << true << "1"
                                        << ""
                                        << "01"
                                        << "Please enter cxmskdtSubIndex value!";
    QTest::newRow("write, no data") << true << "1"
                                    << "1"
                                    << ""
                                    << "Please enter edt Data value!";
}

// Each empty field gives one Information box with one button, and nothing is sent but the sync
// read.
void TestIOLinkSlave::emptyFields()
{
    QFETCH(bool, write);
    QFETCH(QString, message);
    m_dialog->nPort = kPortForeign;
    QFETCH(QString, indexText);
    QFETCH(QString, subIndexText);
    QFETCH(QString, dataText);
    m_dialog->cxmskdtIndex->setText(indexText);
    m_dialog->cxmskdtSubIndex->setText(subIndexText);
    m_dialog->edtData->setText(dataText);

    const QStringList shown = click(write ? m_dialog->btnManualWrite : m_dialog->btnManualRead);
    QCOMPARE(shown, QStringList{message});
    QCOMPARE(m_boxes.shown.last().icon, QMessageBox::Information);
    QCOMPARE(m_boxes.shown.last().buttons, 1);
    // Only the status text was cleared.
    QCOMPARE(m_status, QStringList{QString()});
    QVERIFY(!m_dialog->Timer1->isActive());
    syncWithSim();
    QCOMPARE(isduFrames().size(), 1);
}

// The write to the foreign port is always ignored; the rows add a preceding write, a delayed read,
// or a following read, to check that none of these disturbs the resend count.
void TestIOLinkSlave::manualWriteGetsThreeResends_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("alone") << "";
    QTest::newRow("after a write answered at its second resend") << "answered write";
    QTest::newRow("with a read reply arriving after the write left") << "late read";
    QTest::newRow("with a read sent after the write") << "read after";
}

void TestIOLinkSlave::manualWriteGetsThreeResends()
{
    QFETCH(QString, other);
    m_dialog->Timer1->setInterval(60);
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
    // The first two sends of this write are dropped, so it succeeds on its second resend with
    // `RetryCount` at 2. The test below then checks that the next write starts counting again.
    if (other == QLatin1String("answered write")) {
        SimFaults lossy;
        lossy.ignoreNext = 2;
        m_sim->setFaults(lossy);
        m_dialog->nPort = kPortForeign;
        m_dialog->cxmskdtIndex->setText(QStringLiteral("0x33"));
        m_dialog->edtData->setText(QStringLiteral("33"));
        QCOMPARE(click(m_dialog->btnManualWrite), QStringList());
        QTRY_COMPARE(m_status.last(), QStringLiteral("Write successed!"));
        QCOMPARE(m_dialog->RetryCount, 2);
        m_sim->clearRequestLog();
        m_status.clear();
    }
    SimFaults faults;
    faults.ignoreFunction = 0xA1;
    faults.ignoreAddress = kPortForeign;
    if (other == QLatin1String("late read")) {
        // The read to QS0410 is answered 30 ms late. By then the write below has left, so the
        // reply arrives while that write is waiting.
        faults.replyDelayMs = 30;
        m_sim->setFaults(faults);
        m_dialog->nPort = kPortQS0410;
        m_dialog->cxmskdtIndex->setText(QStringLiteral("0x10"));
        QCOMPARE(click(m_dialog->btnManualRead), QStringList());
        m_status.clear();
    }
    m_sim->setFaults(faults);
    m_dialog->nPort = kPortForeign;
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x32"));
    m_dialog->edtData->setText(QStringLiteral("11 22"));

    QCOMPARE(click(m_dialog->btnManualWrite), QStringList());
    if (other == QLatin1String("read after")) {
        m_dialog->nPort = kPortQS0410;
        m_dialog->cxmskdtIndex->setText(QStringLiteral("0x10"));
        QCOMPARE(click(m_dialog->btnManualRead), QStringList());
    }
    QTRY_VERIFY(!m_dialog->Timer1->isActive());
    // 300 ms is five resend intervals, long enough for any resend sent after the timer stopped to
    // reach the log.
    QTest::qWait(300);
    QList<QByteArray> sent;
    int reads = 0;
    for (const QByteArray& frame : isduFrames()) {
        if (parseIsdu(frame).write)
            sent.append(frame);
        else
            ++reads;
    }
    // One send and three resends, all byte for byte the same frame.
    QCOMPARE(sent.size(), 4);
    for (const QByteArray& frame : sent)
        QCOMPARE(frame, sent.first());
    QCOMPARE(parseIsdu(sent.first()).data, QByteArray::fromHex("1122"));
    // A read beside the write is sent once and answered once.
    const bool withRead = other == QLatin1String("late read") || other == "read after";
    QCOMPARE(reads, withRead ? 1 : 0);
    QCOMPARE(m_events.readReplies, withRead ? 1 : 0);
    // The count is back to 0 once the resends are used up, with no success text and no message
    // box.
    QCOMPARE(m_dialog->RetryCount, 0);
    QVERIFY(!m_status.contains(QStringLiteral("Write successed!")));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestIOLinkSlave::refusedResendsReportedOnce()
{
    int reported = 0;
    SetLinkErrorReporter([&reported](const QString&) { ++reported; });
    // Restores the reporter and reopens the socket even when a check fails, so later tests still
    // have a link.
    const auto restore = qScopeGuard([] {
        SetLinkErrorReporter({});
        IocpUdpSocket1->open(QHostAddress(QStringLiteral("127.0.0.2")));
    });
    SimFaults faults;
    faults.ignoreFunction = 0xA1;
    m_sim->setFaults(faults);
    m_dialog->Timer1->setInterval(60);
    m_dialog->nPort = kPortForeign;
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x32"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
    m_dialog->edtData->setText(QStringLiteral("11"));

    QCOMPARE(click(m_dialog->btnManualWrite), QStringList());
    QVERIFY(m_dialog->Timer1->isActive());
    // The system refuses every datagram from here on.
    IocpUdpSocket1->Close();
    QTRY_VERIFY(!m_dialog->Timer1->isActive());
    QTest::qWait(300);
    QCOMPARE(reported, 1);
    QCOMPARE(isduFrames().size(), 1);
}

// Channel configuration

void TestIOLinkSlave::readSingleModule()
{
    // 0x05 sets bits 0 and 2, so boxes 0 and 2 get entry 1, "NC Input", and the other six get
    // entry 0.
    setSimBits(kPortQS0410, 0x40, QByteArray::fromHex("05"));
    openDevice(kPortQS0410, QStringLiteral("QS0410"));
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    QCOMPARE(entries(m_dialog->frame1, 8), QList<int>({1, 0, 1, 0, 0, 0, 0, 0}));
    // A module with inputs only is read with a single request for index 0x40.
    QCOMPARE(isduFrames(), QList<QByteArray>{QByteArray::fromHex("68060001 00A1 400000 E2 16")});
    QVERIFY(!m_dialog->Timer1->isActive());
}

void TestIOLinkSlave::writeSingleModule()
{
    openDevice(kPortQS0410, QStringLiteral("QS0410"));
    // Boxes 1 and 7 get entry 1, which sets bits 1 and 7: 0x02 + 0x80 = 0x82, the value the
    // simulator must hold afterwards.
    select(m_dialog->frame1, {0, 1, 0, 0, 0, 0, 0, 1});
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    QCOMPARE(isduFrames(),
             QList<QByteArray>{QByteArray::fromHex("68080005 00A1 400000 01 82 69 16")});
    QCOMPARE(simIsdu(kPortQS0410, 0x40), QByteArray::fromHex("82"));
    QVERIFY(!m_dialog->Timer1->isActive());

    // The frame's Read button reads back what was written.
    select(m_dialog->frame1, QList<int>(8, -1));
    resetStatus();
    QCOMPARE(click(m_dialog->frame1->btnRead), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    QCOMPARE(entries(m_dialog->frame1, 8), QList<int>({0, 1, 0, 0, 0, 0, 0, 1}));
}

// A QS1310 reads index 0x41 before index 0x40. The second request goes out only after the first
// reply, so dropping that reply stops the chain.
void TestIOLinkSlave::readChainWaitsForOutputReply()
{
    setSimBits(kPortQS1310, 0x41, QByteArray::fromHex("0100"));
    setSimBits(kPortQS1310, 0x40, QByteArray::fromHex("0200"));
    openDevice(kPortQS1310, QStringLiteral("QS1310"));

    // Without a reply to index 0x41 the chain stops there.
    SimFaults faults;
    faults.ignoreNext = 1;
    m_sim->setFaults(faults);
    m_dialog->ReadValue();
    QTRY_COMPARE(isduFrames().size(), 1);
    // Waiting 200 ms shows no second request went out late.
    QTest::qWait(200);
    QCOMPARE(isduFrames().size(), 1);
    QCOMPARE(m_dialog->frame1->box(0)->currentIndex(), -1);

    m_sim->clearRequestLog();
    resetStatus();
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].index, 0x41);
    QCOMPARE(sent[1].index, 0x40);
    QCOMPARE(sent[1].write, false);
    // 0x41 = 01 00, low byte first, marks box 0 as an output (entry 2). 0x40 = 02 00 sets bit 1,
    // so box 1 gets "NC Input" (1). `SingleVal65` keeps the 0x41 value read, here 1.
    QList<int> expected(16, 0);
    expected[0] = 2;
    expected[1] = 1;
    QCOMPARE(entries(m_dialog->frame1, 16), expected);
    QCOMPARE(m_dialog->SingleVal65, 1u);
}

void TestIOLinkSlave::writeChainSendsSecondOnAcknowledgement()
{
    openDevice(kPortQS1310, QStringLiteral("QS1310"));
    // Box 0 as output sets bit 0 of the 0x41 value, giving 01 00. Box 9 as "NC Input" sets bit 9
    // of the 0x40 value, giving 00 02.
    QList<int> boxes(16, 0);
    boxes[0] = 2;
    boxes[9] = 1;
    select(m_dialog->frame1, boxes);

    // Manual access before does not change how the page writes.
    m_dialog->bManual = true;
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].index, 0x41);
    QCOMPARE(sent[0].data, QByteArray::fromHex("0100"));
    QCOMPARE(sent[1].index, 0x40);
    QCOMPARE(sent[1].data, QByteArray::fromHex("0002"));
    QCOMPARE(isduFrames().at(0).size(), 14);
    QCOMPARE(simIsdu(kPortQS1310, 0x41), QByteArray::fromHex("0100"));
    QCOMPARE(simIsdu(kPortQS1310, 0x40), QByteArray::fromHex("0002"));
    // No second half is still held once both writes are done.
    QCOMPARE(m_dialog->NextLen, 0);
}

void TestIOLinkSlave::combinedFieldsSpanBothFrames()
{
    openDevice(kPortCombined, QStringLiteral("QS1310 with QS0410"));
    TFrameSlave* qs1310 = m_dialog->frame1;
    TFrameSlave* qs0410 = m_dialog->frame2;
    // On this pair the QS0410 boxes take bits 0 to 7 and the QS1310 boxes bits 8 to 23, three
    // bytes low first. So 0x40 = 81 00 80 holds the QS0410 bits 0 and 7 and the QS1310 bit 23.
    QList<int> boxes1310(16, 0);
    boxes1310[0] = 2;  // bit 8
    boxes1310[15] = 1; // bit 23
    select(qs1310, boxes1310);
    select(qs0410, {1, 0, 0, 0, 0, 0, 0, 1}); // bits 0 and 7

    QCOMPARE(click(qs1310->btnWrite), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].index, 0x41);
    QCOMPARE(sent[0].data, QByteArray::fromHex("000100"));
    QCOMPARE(sent[1].index, 0x40);
    QCOMPARE(sent[1].data, QByteArray::fromHex("810080"));

    // Bit 17 in 0x41 makes QS1310 box 9 an output. In 0x40, bit 1 gives QS0410 box 1 and bit 16
    // gives QS1310 box 8 "NC Input".
    setSimBits(kPortCombined, 0x41, QByteArray::fromHex("000002")); // QS1310 box 9
    setSimBits(kPortCombined, 0x40, QByteArray::fromHex("020001")); // QS0410 box 1, QS1310 8
    resetStatus();
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    QList<int> expected1310(16, 0);
    expected1310[8] = 1;
    expected1310[9] = 2;
    QCOMPARE(entries(qs1310, 16), expected1310);
    QCOMPARE(entries(qs0410, 8), QList<int>({0, 1, 0, 0, 0, 0, 0, 0}));
}

void TestIOLinkSlave::combinedBeyond32Channels()
{
    // 32 + 32 channels: the extension's 16 boxes are bits 0-15, the module's boxes 0-15 bits
    // 16-31; the module's boxes 16-31 take no part and cannot be changed.
    openDevice(kPortWide, QStringLiteral("QS1712 with QS2910"));
    TFrameSlave* module = m_dialog->frame1;
    TFrameSlave* extension = m_dialog->frame2;
    QList<int> moduleBoxes(16, 0);
    moduleBoxes[0] = 1;
    select(module, moduleBoxes);
    // Boxes past the 16 that take part ignore the Down key and stay empty.
    for (int n : {16, 20, 31}) {
        QTest::keyClick(module->box(n), Qt::Key_Down);
        QCOMPARE(module->box(n)->currentIndex(), -1);
    }

    QCOMPARE(click(module->btnWrite), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    const QList<IsduRequest> sent = isduRequests();
    // Neither part has outputs, so only index 0x40 is written. Module box 0 is bit 16, byte 2 of
    // four: 00 00 01 00.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].index, 0x40);
    QCOMPARE(sent[0].data, QByteArray::fromHex("00000100"));

    // All 32 bits set: the module's first 16 boxes show "NC Input", and boxes 16 to 31 stay empty.
    setSimBits(kPortWide, 0x40, QByteArray::fromHex("FFFFFFFF"));
    resetStatus();
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    QList<int> expectedModule(16, 1);
    expectedModule.append(QList<int>(16, -1));
    QCOMPARE(entries(module, 32), expectedModule);
    // An output-only list has no "NC Input": those boxes show nothing.
    QCOMPARE(entries(extension, 16), QList<int>(16, -1));
}

void TestIOLinkSlave::foreignVendorRepliesAreIgnored()
{
    setSimBits(kPortQS0410, 0x40, QByteArray::fromHex("FF"));
    // Vendor "0001" instead of the default "0B7D".
    openDevice(kPortQS0410, QStringLiteral("QS0410"), QStringLiteral("0001"));
    m_dialog->ReadValue();
    // The reply does reach the dialog, yet no box is set and the status only goes from "old text"
    // to cleared.
    QTRY_COMPARE(m_events.readReplies, 1);
    QCOMPARE(entries(m_dialog->frame1, 8), QList<int>(8, -1));
    QCOMPARE(m_status, QStringList{QString()});
    QCOMPARE(isduFrames().size(), 1);
}

void TestIOLinkSlave::earlierOutputFieldOnlyForDidoModels()
{
    // 0x41 = FF FF marks all 16 QS1310 boxes as outputs and leaves 0xFFFF in `SingleVal65`.
    setSimBits(kPortQS1310, 0x41, QByteArray::fromHex("FFFF"));
    setSimBits(kPortQS1310, 0x40, QByteArray::fromHex("0000"));
    openDevice(kPortQS1310, QStringLiteral("QS1310"));
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status.size(), 2);
    QCOMPARE(m_dialog->SingleVal65, 0xFFFFu);

    // A model without outputs: its boxes show the input contacts only.
    setSimBits(kPortQS0410, 0x40, QByteArray::fromHex("05"));
    openDevice(kPortQS0410, QStringLiteral("QS0410"));
    resetStatus();
    m_dialog->ReadValue();
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("read successed!")}));
    // The 0xFFFF still held from the QS1310 does not touch the QS0410 entries: they match what
    // `readSingleModule` gets from the same 05.
    QCOMPARE(entries(m_dialog->frame1, 8), QList<int>({1, 0, 1, 0, 0, 0, 0, 0}));
}

// The reply to the 0x41 half is dropped, so the 0x40 half stays held (`NextLen` above 0) when
// another device is opened.
void TestIOLinkSlave::heldWriteDroppedForNewDevice()
{
    setSimBits(kPortQS1310, 0x40, QByteArray::fromHex("0000"));
    openDevice(kPortQS1310, QStringLiteral("QS1310"));
    select(m_dialog->frame1, QList<int>(16, 1));
    SimFaults faults;
    faults.ignoreNext = 1;
    m_sim->setFaults(faults);
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QVERIFY(m_dialog->NextLen > 0);
    QTRY_COMPARE(isduFrames().size(), 1);

    // The main window prepares the dialog for another device.
    openDevice(kPortQS0410, QStringLiteral("QS0410"));
    QCOMPARE(m_dialog->NextLen, 0);
    select(m_dialog->frame1, QList<int>(8, 0));
    resetStatus();
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QTRY_COMPARE(m_status, QStringList({QString(), QStringLiteral("Write successed!")}));
    syncWithSim();
    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 3); // ignored 0x41 write, QS0410 write, sync read
    QCOMPARE(sent[1].port, kPortQS0410);
    QCOMPARE(sent[2].write, false);
    // The QS1310's 0x40 value is still 00 00, so the held half was never sent.
    QCOMPARE(simIsdu(kPortQS1310, 0x40), QByteArray::fromHex("0000"));
}

void TestIOLinkSlave::manualRequestBetweenPinWriteHalves_data()
{
    QTest::addColumn<bool>("manualWrite");
    QTest::newRow("manual write") << true;
    QTest::newRow("manual read") << false;
}

// The manual request goes out right after the first half of the pin write. The 0x40 half must
// still follow with its own data, 00 02 from box 9, and no held data may remain at the end.
void TestIOLinkSlave::manualRequestBetweenPinWriteHalves()
{
    QFETCH(bool, manualWrite);
    setSimBits(kPortQS1310, 0x40, QByteArray::fromHex("0000"));
    openDevice(kPortQS1310, QStringLiteral("QS1310"));
    QList<int> boxes(16, 0);
    boxes[0] = 2;
    boxes[9] = 1;
    select(m_dialog->frame1, boxes);
    m_dialog->cxmskdtIndex->setText(QStringLiteral("0x32"));
    m_dialog->cxmskdtSubIndex->setText(QStringLiteral("0"));
    m_dialog->edtData->setText(QStringLiteral("77"));

    // Both leave before the first acknowledgement is handled.
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QCOMPARE(click(manualWrite ? m_dialog->btnManualWrite : m_dialog->btnManualRead),
             QStringList());
    QTRY_COMPARE(simIsdu(kPortQS1310, 0x40), QByteArray::fromHex("0002"));
    const QString success = QStringLiteral("Write successed!");
    // A manual write adds its own success text, so two in all; a manual read adds none.
    QTRY_COMPARE(int(m_status.count(success)), manualWrite ? 2 : 1);
    QCOMPARE(m_status.last(), success);
    QCOMPARE(m_dialog->NextLen, 0);
    syncWithSim();
    const QList<IsduRequest> sent = isduRequests();
    QCOMPARE(sent.size(), 4); // 0x41, the manual request, 0x40, the sync read
    QCOMPARE(sent[0].index, 0x41);
    QCOMPARE(sent[1].index, 0x32);
    QCOMPARE(sent[1].write, manualWrite);
    QCOMPARE(sent[2].index, 0x40);
    QCOMPARE(sent[2].data, QByteArray::fromHex("0002"));
}

// All boxes at "NC Input" would make the held 0x40 half FF FF. The new all-zero write must replace
// it, so 00 00 is what reaches the device.
void TestIOLinkSlave::heldWriteReplacedByNewWrite()
{
    openDevice(kPortQS1310, QStringLiteral("QS1310"));
    select(m_dialog->frame1, QList<int>(16, 1));
    SimFaults faults;
    faults.ignoreNext = 1;
    m_sim->setFaults(faults);
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QTRY_COMPARE(isduFrames().size(), 1);

    select(m_dialog->frame1, QList<int>(16, 0));
    QCOMPARE(click(m_dialog->frame1->btnWrite), QStringList());
    QTRY_COMPARE(m_status.last(), QStringLiteral("Write successed!"));
    syncWithSim();
    const QList<IsduRequest> sent = isduRequests();
    // The first 0x41 went unanswered; the new write sends 0x41 again and then 0x40, with no trace
    // of the held half.
    QCOMPARE(sent.size(), 4); // ignored 0x41, 0x41, 0x40, sync read
    QCOMPARE(sent[2].index, 0x40);
    QCOMPARE(sent[2].data, QByteArray::fromHex("0000"));
    QCOMPARE(simIsdu(kPortQS1310, 0x40), QByteArray::fromHex("0000"));
}

QTEST_MAIN(TestIOLinkSlave)
#include "tst_iolinkslave.moc"
