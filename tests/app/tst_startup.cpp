#include "app/Startup.h"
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

    // A master serving one transport; for TCP the UDP side goes to a socket that never answers.
    Startup::Options startMaster(bool udp)
    {
        SimConfig config;
        config.bindAddress = QHostAddress(kMaster);
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveUdp = udp;
        config.serveTcp = !udp;
        m_sim = std::make_unique<SimHost>(config);
        QString error;
        if (!m_sim->start(&error))
            qWarning() << error;
        quint16 udpPort = m_sim->udpPort();
        if (!udp) {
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
    void cleanup()
    {
        m_sim.reset();
        m_deaf.reset();
    }

    void windowsStartHidden()
    {
        Startup startup(startMaster(true));
        startup.createWindows();
        QVERIFY(startup.frmMain != nullptr && !startup.frmMain->isVisible());
        QVERIFY(startup.frmPassword != nullptr && !startup.frmPassword->isVisible());
        QVERIFY(startup.frmIOLinkSlave != nullptr && !startup.frmIOLinkSlave->isVisible());
        QVERIFY(startup.FrmSplash != nullptr && !startup.FrmSplash->isVisible());
        QCOMPARE(startup.FrmSplash->edtIP->text(), kMaster);
        QVERIFY(!startup.FrmSplash->Image1->pixmap().isNull());
        QVERIFY(IocpUdpServer1 != nullptr);

        ModalWatcher box;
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

        QCOMPARE(startup.showConnectDialog(), int(QDialog::Accepted));
        QCOMPARE(press.count(), 1);
        QVERIFY(!splash->isVisible());
        QVERIFY(startup.frmMain->isVisible());
        QCOMPARE(UsedUDP.load(), udp);
        QCOMPARE(startup.frmMain->edtOrderNo->text(), QStringLiteral("QMPL10"));
        QCOMPARE(startup.frmMain->statusText(1), QStringLiteral("Connected"));
        QTRY_COMPARE(startup.frmMain->edtFirmwareVer->text(), QStringLiteral("FW V2.31.7"));
        QCOMPARE(m_sim->violationCount(), 0);
    }

    void closeEndsWithoutMainWindow()
    {
        Startup startup(startMaster(true));
        startup.createWindows();
        ModalWatcher closer([](QWidget* w) { w->close(); });
        QVERIFY(startup.showConnectDialog() != QDialog::Accepted);
        QCOMPARE(closer.count(), 1);
        QVERIFY(!startup.frmMain->isVisible());
        QVERIFY(IocpUdpServer1 == nullptr);
        QVERIFY(m_sim->requestLog().isEmpty());
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
