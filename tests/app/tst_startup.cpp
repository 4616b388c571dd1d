#include "app/Startup.h"
#include "configuration/ConfigurationWriter.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "link/UdpServer.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/TfrmPassword.h"
#include "sim/SimHost.h"

#include "ModalWatcher.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const QString kMaster = QStringLiteral("127.0.0.2");

// Passed as Startup::Options::adapters; appends one fixed loopback adapter so adapter discovery
// always yields the same single entry.
void oneLoopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Test adapter"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimHost> m_sim;
    std::unique_ptr<QUdpSocket> m_deaf;
    QTemporaryDir m_files;

    // A master serving one transport; for TCP the UDP side goes to a socket that never answers.
    Startup::Options startMaster(bool udp)
    {
        SimConfig config;
        config.bindAddress = QHostAddress(kMaster);
        // Port 0 lets the system choose free ports; the real numbers are read back from the
        // simulator after it has started.
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveUdp = udp;
        config.serveTcp = !udp;
        m_sim = std::make_unique<SimHost>(config);
        QString error;
        // QVERIFY cannot be used in a function that returns a value, so a failed start is only
        // logged; the comparisons in the calling test then fail.
        if (!m_sim->start(&error))
            qWarning() << error;
        quint16 udpPort = m_sim->udpPort();
        if (!udp) {
            // This bound socket is not read, so the program's UDP requests get no reply and only
            // the TCP side can identify the master.
            m_deaf = std::make_unique<QUdpSocket>();
            m_deaf->bind(QHostAddress(kMaster), 0);
            udpPort = m_deaf->localPort();
        }
        Startup::Options options;
        options.ports = LinkPorts{0, udpPort, m_sim->tcpPort(), 1000};
        options.masterAddress = kMaster;
        options.adapters = oneLoopbackAdapter;
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Opening a file adds it to the recent list in the settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_files.isValid());
        // Both settings formats point at the temporary folder, so nothing written during these
        // tests reaches the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_files.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_files.path());
    }

    void cleanup()
    {
        // Reset after every test so that each test binds fresh ports and no simulator from an
        // earlier test answers the next one.
        m_sim.reset();
        m_deaf.reset();
    }

    void windowsStartHidden()
    {
        Startup startup(startMaster(true));
        startup.createWindows();
        // createWindows is expected to make all four windows hidden; only showConnectDialog puts
        // anything on screen.
        QVERIFY(startup.frmMain != nullptr && !startup.frmMain->isVisible());
        QVERIFY(startup.frmPassword != nullptr && !startup.frmPassword->isVisible());
        QVERIFY(startup.frmIOLinkSlave != nullptr && !startup.frmIOLinkSlave->isVisible());
        QVERIFY(startup.FrmSplash != nullptr && !startup.FrmSplash->isVisible());
        QCOMPARE(startup.FrmSplash->edtIP->text(), kMaster);
        QVERIFY(!startup.FrmSplash->Image1->pixmap().isNull());
        QVERIFY(IocpUdpServer1 != nullptr);

        ModalWatcher box;
        // ReportLinkError must raise exactly one critical message box whose text is the string
        // passed in.
        ReportLinkError(QStringLiteral("Network is unreachable"));
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.icon(), QMessageBox::Critical);
        QCOMPARE(box.text(), QStringLiteral("Network is unreachable"));
    }

    void connectShowsIdentifiedMaster_data()
    {
        QTest::addColumn<bool>("udp");
        QTest::newRow("udp") << true;
        QTest::newRow("tcp") << false;
    }

    void connectShowsIdentifiedMaster()
    {
        QFETCH(bool, udp);
        Startup startup(startMaster(udp));
        startup.createWindows();
        TFrmSplash* splash = startup.FrmSplash;
        ModalWatcher press([](QWidget* w) {
            if (auto* dialog = qobject_cast<TFrmSplash*>(w))
                dialog->btnConnect->click();
        });
        // Ends the wait when the master is never identified.
        QTimer::singleShot(20000, splash, &QWidget::close);

        // The splash is accepted only once the master is identified; if the timer closes it first,
        // the result is not Accepted and the test fails here.
        QCOMPARE(startup.showConnectDialog(), int(QDialog::Accepted));
        QCOMPARE(press.count(), 1);
        QVERIFY(!splash->isVisible());
        QVERIFY(startup.frmMain->isVisible());
        // UsedUDP records the transport the connection ended up on, which has to match the one the
        // simulator serves.
        QCOMPARE(UsedUDP.load(), udp);
        QCOMPARE(startup.frmMain->edtOrderNo->text(), QStringLiteral("QMPL10"));
        QCOMPARE(startup.frmMain->statusText(1), QStringLiteral("Connected"));
        // The firmware version is filled in after the dialog returns, so it is polled with
        // QTRY_COMPARE rather than compared once.
        QTRY_COMPARE(startup.frmMain->edtFirmwareVer->text(), QStringLiteral("FW V2.31.7"));
        QCOMPARE(m_sim->violationCount(), 0);
    }

    // The program draws the connect dialog before it makes the other windows; a Connect pressed
    // before they exist makes them and goes on as usual.
    void connectBeforeHiddenWindows()
    {
        Startup startup(startMaster(true));
        startup.createConnectDialog();
        // After createConnectDialog only the splash exists: the main window and the UDP server
        // stay null until Connect is pressed.
        QVERIFY(startup.frmMain == nullptr);
        QVERIFY(IocpUdpServer1 == nullptr);
        ModalWatcher press([](QWidget* w) {
            if (auto* dialog = qobject_cast<TFrmSplash*>(w))
                dialog->btnConnect->click();
        });
        QTimer::singleShot(20000, startup.FrmSplash, &QWidget::close);

        QCOMPARE(startup.showConnectDialog(), int(QDialog::Accepted));
        QCOMPARE(press.count(), 1);
        QVERIFY(startup.frmMain != nullptr && startup.frmMain->isVisible());
        QVERIFY(startup.frmIOLinkSlave != nullptr && startup.frmPassword != nullptr);
        QCOMPARE(startup.frmMain->edtOrderNo->text(), QStringLiteral("QMPL10"));
        QTRY_COMPARE(startup.frmMain->edtFirmwareVer->text(), QStringLiteral("FW V2.31.7"));
        QVERIFY(!startup.frmMain->imgVendorLogo->pixmap().isNull());
        QCOMPARE(m_sim->violationCount(), 0);
        // Made once: a later call changes nothing.
        TfrmMain* made = startup.frmMain;
        // createHiddenWindows makes the other windows; called again after Connect, it must leave
        // the existing main window in place.
        startup.createHiddenWindows();
        QCOMPARE(startup.frmMain, made);
    }

    void offlineStart_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("command line") << true;
        QTest::newRow("connect dialog's button") << false;
    }

    // A configuration file instead of a master: the main window shows it, nothing is sent.
    void offlineStart()
    {
        QFETCH(bool, fromCommandLine);
        MasterConfiguration file;
        file.master.orderNumber = QStringLiteral("QMEL10");
        const QString path = m_files.filePath(QStringLiteral("offline.json"));
        QString error;
        QVERIFY2(ConfigurationWriter::writeFile(path, file, &error), qPrintable(error));

        Startup::Options options = startMaster(true);
        // From the command line the file arrives in the options and no button is pressed;
        // otherwise the splash's Open configuration button is clicked and the file chooser set
        // below returns the same path.
        if (fromCommandLine)
            options.configurationFile = path;
        Startup startup(options);
        startup.createWindows();
        // Replaces the file dialog, so the button path opens the written file without user input.
        startup.frmMain->setFileChooser([path](TfrmMain::FileChoice) { return path; });
        ModalWatcher press([fromCommandLine](QWidget* w) {
            if (auto* dialog = qobject_cast<TFrmSplash*>(w); dialog && !fromCommandLine)
                dialog->btnOpenConfiguration->click();
        });
        QTimer::singleShot(20000, startup.FrmSplash, &QWidget::close);

        QCOMPARE(startup.showConnectDialog(), int(QDialog::Accepted));
        QVERIFY(!startup.FrmSplash->isVisible());
        QVERIFY(startup.frmMain->isVisible());
        QVERIFY(startup.frmMain->isShowingFile());
        QCOMPARE(startup.frmMain->edtOrderNo->text(), QStringLiteral("QMEL10"));
        QCOMPARE(startup.FrmSplash->btnOpenConfiguration->text(),
                 QStringLiteral("Open configuration\u2026"));
        // An empty request log shows that neither path sent anything to the simulated master.
        QVERIFY(m_sim->requestLog().isEmpty());
    }

    void closeEndsWithoutMainWindow()
    {
        Startup startup(startMaster(true));
        startup.createWindows();
        // Closing the splash instead of pressing a button is the cancel path.
        ModalWatcher closer([](QWidget* w) { w->close(); });
        QVERIFY(startup.showConnectDialog() != QDialog::Accepted);
        QCOMPARE(closer.count(), 1);
        QVERIFY(!startup.frmMain->isVisible());
        // A cancelled start leaves no UDP server behind, and the master received no request.
        QVERIFY(IocpUdpServer1 == nullptr);
        QVERIFY(m_sim->requestLog().isEmpty());
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
