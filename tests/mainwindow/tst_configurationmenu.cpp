// The main window's configuration menus and the offline view of a configuration file, with a
// simulated master on loopback that records every request it receives.

#include "catalogue/Catalogue.h"
#include "configuration/ConfigurationWriter.h"
#include "link/MasterConnect.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/ToolSettings.h"
#include "sim/SimHost.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QHostAddress kSimAddress{QStringLiteral("127.0.0.2")};

// An EtherNet/IP master with an IO-Link block; its pages differ from the simulated QMPL10's.
MasterConfiguration fileConfiguration()
{
    // Values vary from port to port, so a value shown on the wrong port fails the comparisons made
    // against this configuration.
    MasterConfiguration c;
    // openOfflineThenConnect expects the order number QMEL10 and firmware V3.0.7 in the edits, and
    // these six MAC bytes shown as 00:1A:2B:3C:4D:5E.
    c.master = {QStringLiteral("QMEL10"), QStringLiteral("V1.2"), QStringLiteral("V3.0.7"),
                QByteArray::fromHex("001A2B3C4D5E")};
    c.network = {true, 0x7F000064, 0xFFFFFF00, 0x7F000001};
    c.blockHasEntries = true;
    for (int port = 0; port < MasterConfiguration::kPortCount; ++port) {
        MasterConfiguration::PortSettings& s = c.ports[port].settings;
        // The modulo keeps pin-4 codes in 0..3 and the other three codes in 0..2. Port 0 gets
        // pin-4 function 1, pin-2 function 0 and safe states 0 and 1. Port 1 gets 2, 1, 1 and 2.
        s.pin4Function = (port + 1) % 4;
        s.pin2Function = port % 3;
        s.pin4SafeState = port % 3;
        s.pin2SafeState = (port + 1) % 3;
        // Even ports keep cycle time 0 and odd ports get 0x44; tst_mainwindow's receivedBlocks
        // shows 0x44 as 8.0mS.
        s.cycleTime = port % 2 == 0 ? 0 : 0x44;
        // The mode cycles through 0, 1 and 2, the vendor ID is 0x0B7D plus the port and the device
        // ID 0x00AB00 plus the port, so port 3 shows 0B80 and 00AB03. Only port 2 carries a serial
        // number.
        s.validation = {port % 3, quint16(0x0B7D + port), quint32(0x00AB00 + port),
                        port == 2 ? QStringLiteral("SN-42") : QString()};
    }
    // Set after the loop, so the stored block is built from the configuration once every port is
    // set, not from its state before.
    c.blockBytes = c.block().toBytes();
    return c;
}

// Counts the block answers a window receives, just before its handler runs.
class BlockAnswers : public QObject
{
public:
    // The filter is installed on construction and is called for each event delivered to window,
    // ahead of the window's own handling.
    explicit BlockAnswers(QObject* window) { window->installEventFilter(this); }
    // Number of block answers seen since construction; lateBlockWhileShowingFile polls it to know
    // that the late answer has arrived.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A block answer reaches the window as an event whose type equals kMsgReadPortFunction;
        // every other event passes uncounted.
        count += int(event->type()) == kMsgReadPortFunction ? 1 : 0;
        // Returning false lets the event go on to the window, so the handler under observation
        // still runs.
        return false;
    }
};

} // namespace

// The slots that only check the window build one with LinkPorts{0, 9, 9, 100} and no link.
// openOfflineThenConnect and lateBlockWhileShowingFile link a window to the simulated master
// through startRig.
class TestConfigurationMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menus();
    void verifySettingPersists();
    void openOfflineThenConnect();
    void lateBlockWhileShowingFile();
    void damagedFile_data();
    void damagedFile();
    void recentFiles();

private:
    // Window linked to the simulated master; its notices go nowhere until connectWindow().
    bool startRig();
    void connectWindow();
    // Requests the master received that only a window sends.
    int windowRequests() const;
    // Writes json under m_files and returns its path. It returns an empty string if the file
    // cannot be opened or is written short, and a name used twice is overwritten.
    QString writeFile(const QString& name, const QByteArray& json);
    // Finds one of the window's actions by object name; the result is null if no action has that
    // name.
    QAction* action(const char* name) const
    {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Opens path through the menu and waits until it is opened or refused.
    bool openThroughMenu(const QString& path);

    // initTestCase points user-scope QSettings here, so settings the window saves stay out of the
    // real user settings.
    QTemporaryDir m_settingsDir;
    // Holds the configuration files that the tests write and then open.
    QTemporaryDir m_files;
    // m_sim is declared before m_window, so on destruction the window goes first; cleanup resets
    // them explicitly in that same order.
    std::unique_ptr<SimHost> m_sim;
    std::unique_ptr<TfrmMain> m_window;
    // Filled by OpenMasterLink; windowRequests leaves frames equal to its registration frame out
    // of the count.
    RegistrationFrames m_frames;
    // Path returned by the file chooser each test installs, so an open or save action takes this
    // path without asking.
    QString m_chosen;
};

void TestConfigurationMenu::initTestCase()
{
    // Standard paths point at test locations, keeping the run apart from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_files.isValid());
    // Both formats go to the temporary directory, so it does not matter which one ToolSettings
    // uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestConfigurationMenu::init()
{
    // Each test starts with empty tool settings, so the read-back option starts unchecked, and
    // with a fresh catalogue at row 0.
    ToolSettings::open()->clear();
    InitMasterStationInfo();
    msCurrInfoIndex = 0;
}

void TestConfigurationMenu::cleanup()
{
    // The link's notices are cut off before the window they point at is destroyed. Then the window
    // goes before the master it is linked to.
    curMasterHandle.clear();
    m_window.reset();
    m_sim.reset();
}

bool TestConfigurationMenu::startRig()
{
    SimConfig config;
    config.bindAddress = kSimAddress;
    // Port 0 lets the system pick free ports; the link is given the ones chosen, read back through
    // udpPort() and tcpPort().
    config.udpPort = 0;
    config.tcpPort = 0;
    // Both transports: whichever the link chooses leads to this master and no other.
    config.serveUdp = true;
    config.serveTcp = true;
    config.orderNo = QStringLiteral("QMPL10");
    m_sim = std::make_unique<SimHost>(config);
    QString error;
    // Without a running master there is nothing to link to, and the caller's QVERIFY fails.
    if (!m_sim->start(&error))
        return false;
    LinkPorts ports;
    ports.udpListenPort = 0;
    // The link has at most one second to make a TCP connection to the master.
    ports.tcpConnectTimeoutMs = 1000;
    ports.udpRemotePort = m_sim->udpPort();
    ports.tcpRemotePort = m_sim->tcpPort();
    m_window = std::make_unique<TfrmMain>(ports);
    // The chooser ignores the kind of choice and returns whatever path the test last put in
    // m_chosen.
    m_window->setFileChooser([this](TfrmMain::FileChoice) { return m_chosen; });
    // No window receives the link's notices until connectWindow sets one.
    curMasterHandle.clear();
    UsedUDP.store(true);
    // Opens the link to the simulated master. The frames it fills into m_frames are what
    // windowRequests later excludes.
    if (!OpenMasterLink(kSimAddress, kSimAddress.toString(), QStringLiteral("127.0.0.1"), &m_frames,
                        &error))
        return false;
    // The registration reached the master: from here on every request would too.
    return QTest::qWaitFor([this] { return !m_sim->requestLog().isEmpty(); }, 10000);
}

void TestConfigurationMenu::connectWindow()
{
    // As when the master's answer to the registration or the connection reaches the window.
    curMasterHandle.set(m_window.get());
    m_window->doConnectMessage(1, 1);
}

int TestConfigurationMenu::windowRequests() const
{
    // The link itself sends the registration and, on a TCP connection, the order number.
    quint8 orderNo[16] = {};
    const QByteArray orderNoFrame(reinterpret_cast<const char*>(orderNo),
                                  MakeReadOrderNoFrame(orderNo));
    const QByteArray registration(reinterpret_cast<const char*>(m_frames.szMsg.data()),
                                  m_frames.msgLen);
    int n = 0;
    for (const SimLogEntry& e : m_sim->requestLog()) {
        // Every frame equal to either one is left out, however often it was sent; all other frames
        // count.
        if (e.frame != orderNoFrame && e.frame != registration)
            ++n;
    }
    return n;
}

QString TestConfigurationMenu::writeFile(const QString& name, const QByteArray& json)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    // A short write counts as failure, so the caller never gets the path of a partly written file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
        return {};
    return path;
}

bool TestConfigurationMenu::openThroughMenu(const QString& path)
{
    // Both spies exist before the action fires, so a signal emitted during trigger() is still
    // recorded.
    QSignalSpy opened(m_window.get(), &TfrmMain::configurationOpened);
    QSignalSpy failed(m_window.get(), &TfrmMain::configurationOpenFailed);
    m_chosen = path;
    action("actOpenConfiguration")->trigger();
    // Waits up to 20 s for either signal. It returns true only for exactly one
    // configurationOpened, so a refusal, a timeout or a double emission all give false.
    return QTest::qWaitFor([&] { return opened.size() + failed.size() > 0; }, 20000) &&
           opened.size() == 1;
}

void TestConfigurationMenu::menus()
{
    // A window without a link, so the menus are checked as they stand before any master is known.
    TfrmMain w(LinkPorts{0, 9, 9, 100});
    // QVERIFY2 names the missing action in the failure message.
    for (const char* name :
         {"actSaveConfiguration", "actOpenConfiguration", "actCompareWithMaster",
          "actApplyToMaster", "actCommissioningReport", "actConnect", "actVerifyWrites"})
        QVERIFY2(w.findChild<QAction*>(QString::fromLatin1(name)) != nullptr, name);
    QVERIFY(w.findChild<QMenu*>(QStringLiteral("menuRecent")) != nullptr);
    // The label ends with the single ellipsis character U+2026, not three dots.
    QCOMPARE(w.actOpenConfiguration->text(), QStringLiteral("Open configuration\u2026"));
    // Nothing that needs a master before one is identified.
    QVERIFY(w.actOpenConfiguration->isEnabled());
    QVERIFY(w.actConnect->isEnabled());
    for (QAction* a : {w.actSaveConfiguration, w.actCompareWithMaster, w.actApplyToMaster,
                       w.actCommissioningReport})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // init cleared the settings, so the read-back option starts off.
    QVERIFY(w.actVerifyWrites->isCheckable());
    QVERIFY(!w.actVerifyWrites->isChecked());
    QVERIFY(!w.verifyWrites());
    // isVisibleTo judges against the window itself, which is never shown here. A banner that would
    // be visible reads true and a hidden one reads false.
    QVERIFY(!w.lblOfflineBanner->isVisibleTo(&w));
}

void TestConfigurationMenu::verifySettingPersists()
{
    {
        TfrmMain w(LinkPorts{0, 9, 9, 100});
        QSignalSpy changed(&w, &TfrmMain::verifyWritesChanged);
        // Triggering the checkable action toggles it, and verifyWritesChanged is emitted once with
        // the new state.
        w.actVerifyWrites->trigger();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toBool(), true);
        QVERIFY(w.verifyWrites());
    }
    QCOMPARE(ToolSettings::open()->value(QStringLiteral("writes/verifyByReadingBack")).toBool(),
             true);
    // A new window picks the stored value up on construction; toggling it again stores false.
    TfrmMain again(LinkPorts{0, 9, 9, 100});
    QVERIFY(again.verifyWrites());
    again.actVerifyWrites->trigger();
    QCOMPARE(ToolSettings::open()->value(QStringLiteral("writes/verifyByReadingBack")).toBool(),
             false);
}

void TestConfigurationMenu::openOfflineThenConnect()
{
    QVERIFY(startRig());
    TfrmMain& w = *m_window;
    const MasterConfiguration file = fileConfiguration();
    const QString path = writeFile("line4.json", ConfigurationWriter::toJson(file));
    QVERIFY(!path.isEmpty());
    // So far only the link's own frames have reached the master.
    QCOMPARE(windowRequests(), 0);

    QVERIFY(openThroughMenu(path));
    QCOMPARE(w.currentConfiguration(), file);
    // The stored path is absolute, whatever form the chooser returned.
    QCOMPARE(w.currentConfigurationPath(), QFileInfo(path).absoluteFilePath());
    // The title ends with an em dash followed by the file name.
    QVERIFY(w.windowTitle().endsWith(QStringLiteral(" \u2014 line4.json")));
    QVERIFY(w.isShowingFile());
    QVERIFY(w.lblOfflineBanner->isVisibleTo(&w));
    QCOMPARE(w.lblOfflineBanner->text(),
             QStringLiteral("Showing the configuration file line4.json, not a master. Read and "
                            "Write are disabled until a master is connected."));

    // The file's model, and its values as a block read would show them.
    QCOMPARE(w.strDevicePicture, QStringLiteral("EIPIO2019"));
    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMEL10"));
    QCOMPARE(w.edtFirmwareVer->text(), QStringLiteral("V3.0.7"));
    for (int port = 0; port < MasterConfiguration::kPortCount; ++port) {
        const MasterConfiguration::PortSettings& s = file.ports[port].settings;
        const PortControls& c = w.portControls[port];
        QCOMPARE(c.cbbFunctions4->currentIndex(), s.pin4Function);
        QCOMPARE(c.cbbFunctions2->currentIndex(), s.pin2Function);
        QCOMPARE(c.cbbSafeState4->currentIndex(), s.pin4SafeState);
        QCOMPARE(c.cbbSafeState2->currentIndex(), s.pin2SafeState);
        // The combo index is derived from the cycle-time code: 0 on even ports and 0x44 on odd
        // ones.
        QCOMPARE(c.cbbCycleTime->currentIndex(), FindCycleTimeIndex(s.cycleTime));
        QCOMPARE(c.cbbValidationMode->currentIndex(), s.validation.mode);
        // Four upper-case hex digits, zero-padded: port 0 shows 0B7D and port 3 shows 0B80.
        QCOMPARE(c.edtValidationVendorID->text(),
                 QStringLiteral("%1").arg(0x0B7D + port, 4, 16, QLatin1Char('0')).toUpper());
        // Six digits, so port 5 shows 00AB05.
        QCOMPARE(c.edtValidationDeviceID->text(), QStringLiteral("00AB0%1").arg(port));
        QCOMPARE(c.edtValidationSerialNumber->text(), s.validation.serialNumber);
    }
    QCOMPARE(w.NetworkMacPage->edtIP->text(), QStringLiteral("127.0.0.100"));
    QCOMPARE(w.NetworkMacPage->edtMask->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(w.NetworkMacPage->edtGateway->text(), QStringLiteral("127.0.0.1"));
    // The six MAC bytes as upper-case hex pairs joined by colons.
    QCOMPARE(w.NetworkMacPage->edtMac->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));

    // Every button that sends is off, and pressing them sends nothing.
    QList<QPushButton*> senders = {w.btnParameterRead,
                                   w.btnParameterWrite,
                                   w.NetworkMacPage->btnReadNetwork,
                                   w.NetworkMacPage->btnWriteNetwork,
                                   w.NetworkMacPage->btnReadMAC,
                                   w.NetworkMacPage->btnWriteMAC};
    // Each port's Slave button also sends, so it joins the list.
    for (const PortControls& c : w.portControls)
        senders << c.btnSlavePort;
    for (QPushButton* button : senders) {
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        // A click on a disabled QPushButton does nothing. It is made anyway, so that any request
        // slipping through would show up in the log.
        button->click();
    }
    // Gives a request that did go out time to reach the simulated master's log.
    QTest::qWait(300);
    QCOMPARE(windowRequests(), 0);
    // Saving needs an identified master, even while a file is open.
    QVERIFY(!w.actSaveConfiguration->isEnabled());

    // A master answers: its pages replace the file's, the file stays current.
    connectWindow();
    // Identification depends on the master's answers arriving over the link, so this waits up to
    // 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(w.isMasterIdentified(), 20000);
    QVERIFY(!w.isShowingFile());
    QVERIFY(!w.lblOfflineBanner->isVisibleTo(&w));
    QCOMPARE(w.strDevicePicture, QStringLiteral("PROFINETIO2019"));
    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMPL10"));
    // The window keeps its fixed 935 by 666 size after the master's pages are built.
    QCOMPARE(w.size(), QSize(935, 666));
    // A sample of the sending buttons, enough to show that they are back on.
    for (QPushButton* button : {w.btnParameterRead, w.btnParameterWrite,
                                w.NetworkMacPage->btnReadNetwork, w.portControls[3].btnSlavePort})
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    // The file stays current: the path still names it after the master's pages replaced its
    // values.
    QCOMPARE(w.currentConfigurationPath(), QFileInfo(path).absoluteFilePath());
    for (QAction* a : {w.actSaveConfiguration, w.actCompareWithMaster, w.actApplyToMaster,
                       w.actCommissioningReport})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));

    QSignalSpy save(&w, &TfrmMain::saveConfigurationRequested);
    // The chosen name has no extension; the save request carries it with .json appended.
    m_chosen = m_files.filePath("saved");
    w.actSaveConfiguration->trigger();
    // The request is emitted during trigger(), so no wait is needed.
    QCOMPARE(save.size(), 1);
    QCOMPARE(save.first().first().toString(), m_files.filePath("saved.json"));
}

// A file opened while the master's block read is still unanswered is shown offline; the
// block's late answer must not fill the file's pages or enable what needs a master.
void TestConfigurationMenu::lateBlockWhileShowingFile()
{
    QVERIFY(startRig());
    TfrmMain& w = *m_window;
    // Shorter than the 3000 ms a fresh window starts with, so whatever Timer1 paces comes round
    // within the waits below.
    w.Timer1->setInterval(500);
    SimFaults faults;
    // The simulated master logs block reads but does not answer them.
    faults.ignoreFunction = kFuncPortFunction;
    m_sim->setFaults(faults);
    const auto blockReads = [this] {
        int n = 0;
        for (const SimLogEntry& e : m_sim->requestLog())
            n += e.frame.size() >= 6 && quint8(e.frame.at(5)) == kFuncPortFunction ? 1 : 0;
        return n;
    };
    connectWindow();
    // At least one block read is pending and unanswered before the file is opened.
    QTRY_VERIFY_WITH_TIMEOUT(blockReads() > 0, 20000);
    // Without the block answer the master is not yet identified.
    QVERIFY(!w.isMasterIdentified());

    const MasterConfiguration file = fileConfiguration();
    QVERIFY(openThroughMenu(writeFile("late.json", ConfigurationWriter::toJson(file))));
    QVERIFY(w.isShowingFile());
    // Counting starts only now, so only answers that arrive while the file is shown are counted.
    BlockAnswers answers(&w);
    // With the fault gone, the master answers the next block read.
    m_sim->setFaults(SimFaults{});
    QTRY_VERIFY_WITH_TIMEOUT(answers.count > 0, 20000);
    // The filter counts just before the handler runs; this lets the handler, and anything it
    // posts, finish before the checks.
    QCoreApplication::processEvents();

    QVERIFY(w.isShowingFile());
    QVERIFY(!w.isMasterIdentified());
    // Save and Apply stay off, because the late answer must not identify the master.
    QVERIFY(!w.actSaveConfiguration->isEnabled());
    QVERIFY(!w.actApplyToMaster->isEnabled());
    // The pages still show the file's values, for example port 3's pin-4 function 0 and device ID
    // 00AB03.
    for (int port = 0; port < MasterConfiguration::kPortCount; ++port) {
        const MasterConfiguration::PortSettings& s = file.ports[port].settings;
        QCOMPARE(w.portControls[port].cbbFunctions4->currentIndex(), s.pin4Function);
        QCOMPARE(w.portControls[port].edtValidationDeviceID->text(),
                 QStringLiteral("00AB0%1").arg(port));
    }
}

void TestConfigurationMenu::damagedFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected"); // parts of the error text

    // A document cut short after its first member, so the error names the document as a whole.
    QTest::newRow("not JSON") << QByteArray("{\"schemaVersion\": 1,")
                              << QStringList{"broken.json: (document)"};
    // Starts from a valid file and breaks one field. QJsonObject and QJsonArray are values, so
    // each changed level is written back up to root.
    QJsonObject root =
        QJsonDocument::fromJson(ConfigurationWriter::toJson(fileConfiguration())).object();
    QJsonArray ports = root.value("ports").toArray();
    QJsonObject port3 = ports[3].toObject();
    QJsonObject validation = port3.value("validation").toObject();
    // Seven digits, one more than the six that a device ID holds.
    validation["deviceId"] = "1000000";
    port3["validation"] = validation;
    ports[3] = port3;
    root["ports"] = ports;
    QTest::newRow("device ID too long")
        << QJsonDocument(root).toJson() << QStringList{"broken.json: ports[3].validation.deviceId"};
    // The device-ID change is still in ports, so this row sets four bad codes per port on top of
    // it.
    for (int n = 0; n < ports.size(); ++n) {
        QJsonObject port = ports[n].toObject();
        for (const char* key : {"pin4Function", "pin2Function", "pin4SafeState", "pin2SafeState"})
            port[QLatin1String(key)] = 999;
        ports[n] = port;
    }
    root["ports"] = ports;
    // The error names the first problem by its path and sums up the rest as a count.
    QTest::newRow("many problems")
        << QJsonDocument(root).toJson() << QStringList{"ports[0].pin4Function", "and 13 more"};
}

void TestConfigurationMenu::damagedFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);

    // A window without a link; its file chooser returns m_chosen, as in the linked tests.
    m_window = std::make_unique<TfrmMain>(LinkPorts{0, 9, 9, 100});
    TfrmMain& w = *m_window;
    w.setFileChooser([this](TfrmMain::FileChoice) { return m_chosen; });
    // A good file is opened first, so that the refusal can be shown to leave it in place.
    const QString good = writeFile("good.json", ConfigurationWriter::toJson(fileConfiguration()));
    QVERIFY(openThroughMenu(good));
    const QString title = w.windowTitle();

    QSignalSpy failed(&w, &TfrmMain::configurationOpenFailed);
    // openThroughMenu returns false because configurationOpenFailed fired instead of
    // configurationOpened.
    QVERIFY(!openThroughMenu(writeFile("broken.json", json)));
    QCOMPARE(failed.size(), 1);
    const QString text = failed.first().first().toString();
    // Each expected fragment must appear; on failure the whole text is printed.
    for (const QString& part : expected)
        QVERIFY2(text.contains(part), qPrintable(text));
    // The message stays short: at most 23 line breaks, even for the row with many problems.
    QVERIFY(text.count(QLatin1Char('\n')) <= 23);
    // The same text is shown in a message box that is found by its object name.
    auto* box = w.findChild<QMessageBox*>(QStringLiteral("msgConfiguration"));
    QVERIFY(box != nullptr);
    QCOMPARE(box->text(), text);
    box->close();

    // Nothing changed: the earlier file is still current and shown.
    QCOMPARE(w.currentConfiguration(), fileConfiguration());
    QCOMPARE(w.currentConfigurationPath(), QFileInfo(good).absoluteFilePath());
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.edtOrderNo->text(), QStringLiteral("QMEL10"));
    QVERIFY(w.lblOfflineBanner->isVisibleTo(&w));
}

void TestConfigurationMenu::recentFiles()
{
    m_window = std::make_unique<TfrmMain>(LinkPorts{0, 9, 9, 100});
    TfrmMain& w = *m_window;
    w.setFileChooser([this](TfrmMain::FileChoice) { return m_chosen; });
    const QByteArray json = ConfigurationWriter::toJson(fileConfiguration());
    const QString a = writeFile("a.json", json);
    const QString b = writeFile("b.json", json);
    // b is opened last, so it heads the list.
    QVERIFY(openThroughMenu(a));
    QVERIFY(openThroughMenu(b));
    const auto entries = [&w] {
        QStringList names;
        // Separators are skipped, but the Clear list action is kept.
        for (QAction* a : w.menuRecent->actions()) {
            if (!a->isSeparator())
                names << a->text();
        }
        return names;
    };
    // Entries are numbered with mnemonics, newest first.
    QCOMPARE(entries(), (QStringList{"&1 b.json", "&2 a.json", "Clear list"}));

    // A file gone since is dropped from the list with a message when chosen.
    QVERIFY(QFile::remove(a));
    QSignalSpy opened(&w, &TfrmMain::configurationOpened);
    // Index 1 of the menu's actions is a.json, the file just removed.
    w.menuRecent->actions().at(1)->trigger();
    // The message box already exists when trigger() returns.
    auto* box = w.findChild<QMessageBox*>(QStringLiteral("msgConfiguration"));
    QVERIFY(box != nullptr);
    QVERIFY(box->text().contains(QStringLiteral("no longer exists")));
    box->close();
    QCOMPARE(entries(), (QStringList{"&1 b.json", "Clear list"}));
    QCOMPARE(opened.size(), 0);

    // b.json is now at index 0 and still exists, so it opens.
    w.menuRecent->actions().at(0)->trigger();
    QVERIFY(opened.wait(20000));
    w.actClearRecent->trigger();
    QCOMPARE(entries(), (QStringList{"Clear list"}));
    // Once the list is empty, Clear list is disabled.
    QVERIFY(!w.actClearRecent->isEnabled());
}

QTEST_MAIN(TestConfigurationMenu)
#include "tst_configurationmenu.moc"
