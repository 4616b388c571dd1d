// The port status marks against the simulated master: read after identification only when
// the setting is on, refreshed on request, following the devices the master reports, and never
// in the way of the window's own requests.

#include "LinkRig.h"
#include "commissioning/LinkChannel.h"
#include "mainwindow/ToolSettings.h"
#include "sim/SimCommand.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kChainTimeoutMs = 10000;

// Index in the sim's request log of the first request with this function, -1 without one.
int firstRequest(const SimHost& sim, quint8 function)
{
    const QList<SimLogEntry> log = sim.requestLog();
    for (int i = 0; i < log.size(); ++i) {
        if (log[i].frame.size() >= 8 && quint8(log[i].frame.at(5)) == function)
            return i;
    }
    return -1;
}

} // namespace

class TestPortStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void offByDefault();
    void readAfterIdentification();
    void followsTheMaster_data();
    void followsTheMaster();
    void waitsForTheWindowsOwnRequest();
    void waitsForAJobHoldingTheLink();

private:
    // Identified with the setting as given; with it on, the first refresh is done.
    bool connectRig(LinkRig& rig, bool showPortStatus);

    QTemporaryDir m_settingsDir;
};

void TestPortStatus::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestPortStatus::init()
{
    ToolSettings::open()->clear();
}

bool TestPortStatus::connectRig(LinkRig& rig, bool showPortStatus)
{
    ToolSettings::open()->setValue(QLatin1String(ToolSettings::kShowPortStatusKey), showPortStatus);
    if (!rig.start(QStringLiteral("QMPL10"), Transport::Udp))
        return false;
    if (!QTest::qWaitFor([&] { return rig.messages(kMsgReadPortFunction) == 1; }, kChainTimeoutMs))
        return false;
    if (!showPortStatus)
        return true;
    return QTest::qWaitFor(
        [&] {
            return !rig.window->isRefreshingPortStatus() &&
                   rig.window->portStatus()[0].state != PortStatus::State::Unknown;
        },
        kChainTimeoutMs);
}

// Off, identification sends exactly what it always sent: no identity read follows.
void TestPortStatus::offByDefault()
{
    ToolSettings::open()->clear();
    LinkRig rig;
    QVERIFY(rig.start(QStringLiteral("QMPL10"), Transport::Udp));
    TfrmMain& w = *rig.window;
    QVERIFY(!w.showsPortStatus());
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 1, kChainTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(rig.requests(kFuncDeviceIdentity), 0);
    QCOMPARE(rig.requests(kFuncIsdu), 0);
    QVERIFY(!w.actRefreshPorts->isEnabled());
    QVERIFY(!w.lblPortStatus[0]->isVisibleTo(&w));
}

// On: one identity read of every port after the block, then DeviceStatus of each device; the
// answers reach the marks and never the window's handlers.
void TestPortStatus::readAfterIdentification()
{
    LinkRig rig;
    ModalCloser modals;
    QVERIFY(connectRig(rig, true));
    TfrmMain& w = *rig.window;
    QCOMPARE(rig.requests(kFuncDeviceIdentity), 8);
    QCOMPARE(rig.requests(kFuncIsdu), 5); // the five default devices
    QVERIFY(firstRequest(*rig.sim, kFuncDeviceIdentity) >
            firstRequest(*rig.sim, kFuncPortFunction));
    QCOMPARE(rig.messages(kMsgReadSlaveStationInfo), 0);
    QCOMPARE(rig.messages(kMsgReadSingle), 0);
    QVERIFY(modals.seen.isEmpty());

    const auto& ports = w.portStatus();
    QCOMPARE(ports[0].state, PortStatus::State::Present);
    QCOMPARE(ports[0].productId, QStringLiteral("QS0410"));
    QCOMPARE(ports[0].deviceStatus, 0);
    QCOMPARE(ports[4].state, PortStatus::State::Present);
    for (int port = 5; port < 8; ++port)
        QCOMPARE(ports[port].state, PortStatus::State::Empty);
    QVERIFY(w.lblPortStatus[0]->isVisibleTo(&w));
    QVERIFY(w.lblPortStatus[0]->text().contains(QLatin1String("QS0410")));
    QVERIFY(w.lblPortStatus[5]->text().contains(QLatin1String("empty")));
    // The window's buttons are back.
    QVERIFY(w.btnParameterRead->isEnabled());
    QVERIFY(w.portControls[0].btnSlavePort->isEnabled());
}

void TestPortStatus::followsTheMaster_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<int>("deviceStatus");
    QTest::addColumn<QString>("markText");

    const int empty = int(PortStatus::State::Empty);
    const int present = int(PortStatus::State::Present);
    const int problem = int(PortStatus::State::Problem);
    QTest::newRow("device pulled out") << "device 3 none" << 3 << empty << "" << -1 << "empty";
    QTest::newRow("device plugged in")
        << "device 6 QS1712" << 6 << present << "QS1712" << 0 << "QS1712";
    QTest::newRow("maintenance required")
        << "status 0 1" << 0 << problem << "QS0410" << 1 << "Maintenance";
    QTest::newRow("outside its range")
        << "status 1 2" << 1 << problem << "QS1310" << 2 << "Outside its";
    QTest::newRow("failure of a foreign device")
        << "status 4 4" << 4 << problem << "PS-100" << 4 << "Failure";
    QTest::newRow("product ID that looks like markup")
        << "device 6 foreign:0A1C:<b>PS</b>" << 6 << present << "<b>PS</b>" << 0 << "<b>PS</b>";
}

// A change on the master shows after "Refresh ports", in colour with its text.
void TestPortStatus::followsTheMaster()
{
    QFETCH(QString, command);
    QFETCH(int, port);
    QFETCH(int, state);
    QFETCH(QString, productId);
    QFETCH(int, deviceStatus);
    QFETCH(QString, markText);
    LinkRig rig;
    QVERIFY(connectRig(rig, true));
    TfrmMain& w = *rig.window;
    const QString reply = SimCommand::run(*rig.sim, command);
    QVERIFY2(!reply.startsWith(QLatin1String("error")), qPrintable(reply));

    QSignalSpy refreshed(&w, &TfrmMain::portStatusRefreshed);
    QVERIFY(w.actRefreshPorts->isEnabled());
    w.actRefreshPorts->trigger();
    QVERIFY(refreshed.wait(kChainTimeoutMs));
    const PortStatus& s = w.portStatus()[port];
    QCOMPARE(int(s.state), state);
    // A combined module's ID names its parts after the first.
    QVERIFY2(productId.isEmpty() ? s.productId.isEmpty() : s.productId.startsWith(productId),
             qPrintable(s.productId));
    QCOMPARE(s.deviceStatus, deviceStatus);
    QVERIFY2(w.lblPortStatus[port]->text().contains(markText),
             qPrintable(w.lblPortStatus[port]->text()));
    // A device's texts are shown as they are, never as markup.
    QCOMPARE(w.lblPortStatus[port]->textFormat(), Qt::PlainText);
    QVERIFY(!w.lblPortStatus[port]->toolTip().contains(QLatin1String("<b>")));
    if (state == int(PortStatus::State::Problem)) {
        QVERIFY(w.lblPortStatus[port]->styleSheet() !=
                w.lblPortStatus[(port + 7) % 8]->styleSheet());
        QVERIFY(w.lblPortStatus[port]->toolTip().contains(s.deviceStatusText));
    }
    QCOMPARE(rig.messages(kMsgReadSlaveStationInfo), 0);
}

// A refresh asked for while the window awaits its own answer starts only after it; both
// complete and the window sees only its own answer.
void TestPortStatus::waitsForTheWindowsOwnRequest()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, true));
    TfrmMain& w = *rig.window;
    QSignalSpy refreshed(&w, &TfrmMain::portStatusRefreshed);
    const int identitiesBefore = rig.requests(kFuncDeviceIdentity);
    // The answer is held back, so that the window's request is surely in flight.
    SimFaults slow;
    slow.replyDelayMs = 300;
    rig.sim->setFaults(slow);
    w.btnParameterReadClick();
    QVERIFY(w.Timer1->isActive());
    w.actRefreshPorts->trigger();
    QVERIFY(!w.isRefreshingPortStatus());
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadPortFunction), 2, kChainTimeoutMs);
    rig.sim->setFaults({});
    QVERIFY(refreshed.count() == 1 || refreshed.wait(kChainTimeoutMs));
    QCOMPARE(rig.requests(kFuncDeviceIdentity), identitiesBefore + 8);
    QCOMPARE(rig.messages(kMsgReadSlaveStationInfo), 0);
    QCOMPARE(w.statusText(1), QStringLiteral("Connected"));
}

// A configuration job holds the link's answers; a refresh asked for meanwhile starts after it.
void TestPortStatus::waitsForAJobHoldingTheLink()
{
    LinkRig rig;
    QVERIFY(connectRig(rig, true));
    TfrmMain& w = *rig.window;
    QSignalSpy refreshed(&w, &TfrmMain::portStatusRefreshed);
    const int identitiesBefore = rig.requests(kFuncDeviceIdentity);
    auto job = std::make_unique<LinkChannel>();
    w.actRefreshPorts->trigger();
    QTest::qWait(700); // beyond the refresh's retry
    QVERIFY(!w.isRefreshingPortStatus());
    QCOMPARE(rig.requests(kFuncDeviceIdentity), identitiesBefore);
    job.reset();
    QVERIFY(refreshed.wait(kChainTimeoutMs));
    QCOMPARE(rig.requests(kFuncDeviceIdentity), identitiesBefore + 8);
}

QTEST_MAIN(TestPortStatus)
#include "tst_portstatus.moc"
