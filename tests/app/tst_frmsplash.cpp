#include "app/TFrmSplash.h"
#include "app/TfrmNetworkCard.h"
#include "catalogue/Catalogue.h"
#include "link/RetryTimer.h"
#include "link/UdpServer.h"
#include "link/uProtocoProcessing.h"
#include "sim/SimHost.h"

#include "ModalWatcher.h"

#include <QComboBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

const QString kMaster = QStringLiteral("127.0.0.2");
// A master address where only what a test starts itself listens.
const QHostAddress kSilent(QStringLiteral("127.0.0.3"));

struct Notice
{
    int message;
    quintptr wParam;
    qintptr lParam;
    bool operator==(const Notice&) const = default;
};

// Stands in for the main window as the target of the link's notifications.
class NoticeRecorder : public QObject
{
public:
    QList<Notice> notices;

protected:
    void customEvent(QEvent* e) override
    {
        if (LinkEvent::isLinkMessage(e)) {
            const auto* link = static_cast<LinkEvent*>(e);
            notices.append({int(e->type()), link->wParam(), link->lParam()});
        }
    }
};

// Ports on which nothing listens at that address.
quint16 closedTcpPort(const QHostAddress& address)
{
    QTcpServer probe;
    probe.listen(address, 0);
    return probe.serverPort();
}

quint16 closedUdpPort(const QHostAddress& address)
{
    QUdpSocket probe;
    probe.bind(address, 0);
    return probe.localPort();
}

void oneLoopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Test adapter"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

// The address registration of 127.0.0.1 and a listen port, as a master receives it.
QByteArray registrationFrame(quint16 port)
{
    QByteArray frame = QByteArray::fromHex("680A00052000010100007F");
    frame.append(char(port & 0xFF));
    frame.append(char(port >> 8));
    quint8 sum = 0;
    for (qsizetype i = 3; i < frame.size(); ++i)
        sum = quint8(sum + quint8(frame.at(i)));
    frame.append(char(sum));
    frame.append(char(0x16));
    return frame;
}

QByteArray registrationDatagram(quint16 port)
{
    return QByteArray::fromHex("500000FFFF03001500000001040100") + registrationFrame(port);
}

} // namespace

class tst_FrmSplash : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimHost> m_sim;
    NoticeRecorder m_recorder;
    // The dialog remembers addresses in the preferences.
    QTemporaryDir m_settings;

    bool startSim(bool udp, bool tcp)
    {
        SimConfig config;
        config.bindAddress = QHostAddress(kMaster);
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveUdp = udp;
        config.serveTcp = tcp;
        m_sim = std::make_unique<SimHost>(config);
        QString error;
        if (!m_sim->start(&error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }

    void initLink(quint16 udpRemotePort)
    {
        InitSocketServer(LinkPorts{0, udpRemotePort, m_sim->tcpPort(), 1000});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }

    void cleanup()
    {
        UnInitSocketServer();
        m_sim.reset();
        m_recorder.notices.clear();
        curMasterHandle.clear();
        UnInitMasterStationInfo();
        UsedUDP.store(false);
    }

    void creationChoosesAdapter_data()
    {
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("chosen");

        QTest::newRow("none") << QStringList{} << QString() << "Network card not available!"
                              << QString();
        QTest::newRow("one") << QStringList{"10.0.0.7"} << QString() << QString() << "10.0.0.7";
        QTest::newRow("two, second chosen")
            << QStringList{"10.0.0.7", "10.0.0.8"} << "frmNetworkCard" << QString() << "10.0.0.8";
    }

    void creationChoosesAdapter()
    {
        QFETCH(QStringList, ips);
        QFETCH(QString, modal);
        QFETCH(QString, message);
        QFETCH(QString, chosen);

        const auto lister = [ips](TAdapterInfoList* list) {
            for (const QString& ip : ips)
                list->append({QStringLiteral("Card ") + ip, ip, QString(), ip});
        };
        curIP = QStringLiteral("stale");
        UsedUDP.store(true);
        ModalWatcher watcher([](QWidget* w) {
            if (auto* card = qobject_cast<TfrmNetworkCard*>(w)) {
                card->cbbNetworkCard->setCurrentIndex(card->cbbNetworkCard->count() - 1);
                card->btnOK->click();
            } else {
                ModalWatcher::closeIt(w);
            }
        });
        {
            TFrmSplash dlg(&m_recorder, lister);
            QCOMPARE(watcher.count(), modal.isEmpty() && message.isEmpty() ? 0 : 1);
            if (!modal.isEmpty())
                QCOMPARE(watcher.name(), modal);
            QCOMPARE(watcher.text(), message);
            QCOMPARE(curIP, chosen);
            QVERIFY(!UsedUDP.load());
            QVERIFY(msInfoList != nullptr);
            QVERIFY(AdapterInfoList != nullptr);
            QCOMPARE(AdapterInfoList->size(), ips.size());
        }
        QVERIFY(AdapterInfoList == nullptr);
    }

    void controls()
    {
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("VYRKIOLinkTool"));
        QCOMPARE(dlg.size(), QSize(567, 434));
        QCOMPARE(dlg.Image1->size(), QSize(570, 391));
        QVERIFY(dlg.Image1->hasScaledContents());
        QVERIFY(!dlg.Image1->pixmap().isNull());
        QCOMPARE(dlg.edtIP->text(), QStringLiteral("192.168.0.2"));
        QCOMPARE(dlg.btnConnect->text(), QStringLiteral("Connect"));
        QVERIFY(dlg.SpeedButton1->isHidden());
        QCOMPARE(dlg.Timer1->interval(), 3000);
        QVERIFY(!dlg.Timer1->isActive());
        QCOMPARE(curSplashTimer.get(), dlg.Timer1);
        QVERIFY(dlg.lblNoAnswer->isHidden());
        QCOMPARE(dlg.tmrNoAnswer->interval(), 10000);
        QVERIFY(!dlg.tmrNoAnswer->isActive());
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void udpMasterAcknowledges()
    {
        QVERIFY(startSim(true, false));
        initLink(m_sim->udpPort());
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.edtIP->setText(kMaster);
        dlg.btnConnect->click();

        QTRY_COMPARE(m_recorder.notices, (QList<Notice>{{kMsgConnect, 1, 1}}));
        QTRY_VERIFY(!dlg.Timer1->isActive());
        QVERIFY(UsedUDP.load());

        const quint16 port = IocpUdpServer1->listenPort();
        const QList<SimLogEntry> log = m_sim->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.at(0).transport, SimTransport::Udp);
        QCOMPARE(log.at(0).frame.toHex(' '), registrationFrame(port).toHex(' '));
        const RegistrationFrames& sent = dlg.registrationFrames();
        QCOMPARE(sent.msgLen, 15);
        QCOMPARE(sent.udpLen, 30);
        QCOMPARE(
            QByteArray(reinterpret_cast<const char*>(sent.szUDP.data()), sent.udpLen).toHex(' '),
            registrationDatagram(port).toHex(' '));
        QCOMPARE(m_sim->violationCount(), 0);
    }

    // Nobody answers on UDP: the registration is repeated unchanged while the TCP link
    // identifies the master, and the repeats go on after that.
    void tcpMasterConnects()
    {
        QVERIFY(startSim(false, true));
        QUdpSocket deaf;
        QVERIFY(deaf.bind(QHostAddress(kMaster), 0));
        initLink(deaf.localPort());
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.Timer1->setInterval(40);
        dlg.edtIP->setText(kMaster);
        dlg.btnConnect->click();

        QTRY_VERIFY(m_recorder.notices.contains(Notice{kMsgConnect, 0, 1}));
        QTRY_VERIFY(m_recorder.notices.contains(Notice{kMsgReadOrderNo, 0, 0}));
        QVERIFY(!UsedUDP.load());
        {
            std::lock_guard lock(curMasterCS);
            QCOMPARE(curMasterOrderNo, QStringLiteral("QMPL10"));
        }
        const QList<SimLogEntry> log = m_sim->requestLog();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.at(0).transport, SimTransport::Tcp);
        QCOMPARE(log.at(0).frame, QByteArray::fromHex("6803000101000216"));

        QList<QByteArray> datagrams;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                while (deaf.hasPendingDatagrams()) {
                    QByteArray d(int(deaf.pendingDatagramSize()), '\0');
                    deaf.readDatagram(d.data(), d.size());
                    datagrams.append(d);
                }
                return datagrams.size() >= 4;
            }(),
            10000);
        const QByteArray expected = registrationDatagram(IocpUdpServer1->listenPort());
        for (const QByteArray& d : std::as_const(datagrams))
            QCOMPARE(d.toHex(' '), expected.toHex(' '));
        QVERIFY(dlg.Timer1->isActive());
        QCOMPARE(m_sim->violationCount(), 0);
    }

    // Nothing answers for a while: one line says what to check, and the first answer on either
    // transport takes it away. Connect stays usable and the registration goes on meanwhile.
    void noAnswerHint_data()
    {
        QTest::addColumn<QString>("answerOn");
        QTest::newRow("nobody at the address") << QString();
        QTest::newRow("registration acknowledged later") << QStringLiteral("udp");
        QTest::newRow("TCP connection accepted later") << QStringLiteral("tcp");
    }

    void noAnswerHint()
    {
        QFETCH(QString, answerOn);
        const bool udp = answerOn == QLatin1String("udp");
        const bool tcp = answerOn == QLatin1String("tcp");
        SimConfig config;
        config.bindAddress = kSilent;
        config.udpPort = 0;
        config.tcpPort = closedTcpPort(kSilent);
        config.serveUdp = udp;
        config.serveTcp = tcp;
        // Silent until the test lets it answer.
        config.faults.ignoreNext = udp ? 1000000 : 0;
        m_sim = std::make_unique<SimHost>(config);
        if (udp)
            QVERIFY(m_sim->start());
        const quint16 udpPort = udp ? m_sim->udpPort() : closedUdpPort(kSilent);
        InitSocketServer(LinkPorts{0, udpPort, config.tcpPort, 1000});

        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.Timer1->setInterval(50);
        dlg.tmrNoAnswer->setInterval(300);
        dlg.show();
        dlg.edtIP->setText(kSilent.toString());
        dlg.btnConnect->click();
        QVERIFY(dlg.lblNoAnswer->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.lblNoAnswer->isHidden(), 10000);
        const QString hint = dlg.lblNoAnswer->text();
        QVERIFY2(hint.startsWith(QStringLiteral("No master has answered at 127.0.0.3 yet.")),
                 qPrintable(hint));
        for (const QString& part :
             {QStringLiteral("address"), QStringLiteral("cable"), QStringLiteral("subnet"),
              QStringLiteral("firewall"), QStringLiteral("UDP %1").arg(udpPort),
              QStringLiteral("TCP %1").arg(config.tcpPort)})
            QVERIFY2(hint.contains(part), qPrintable(part));
        QVERIFY(dlg.lblNoAnswer->geometry().bottom() <= dlg.Image1->geometry().bottom());
        QVERIFY(!dlg.lblNoAnswer->geometry().intersects(dlg.btnConnect->geometry()));
        QVERIFY(dlg.btnConnect->isEnabled());
        QVERIFY(dlg.Timer1->isActive());
        QVERIFY(m_recorder.notices.isEmpty());

        if (!udp && !tcp) {
            // Connect again: the wait starts over, and so does the line.
            dlg.btnConnect->click();
            QVERIFY(dlg.lblNoAnswer->isHidden());
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.lblNoAnswer->isHidden(), 10000);
            QVERIFY(dlg.btnConnect->isEnabled());
            return;
        }
        if (udp)
            m_sim->setFaults(SimFaults{});
        else
            QVERIFY(m_sim->start());
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder.notices.contains(Notice{kMsgConnect, udp ? 1u : 0u, 1}),
                                 10000);
        QVERIFY(dlg.lblNoAnswer->isHidden());
        QVERIFY(!dlg.tmrNoAnswer->isActive());
        QCOMPARE(m_sim->violationCount(), 0);
    }

    void sameAddressSendsNothing()
    {
        QVERIFY(startSim(true, true));
        initLink(m_sim->udpPort());
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.edtIP->setText(QStringLiteral("127.0.0.1"));
        ModalWatcher box;
        dlg.btnConnect->click();
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.icon(), QMessageBox::Information);
        QCOMPARE(box.text(),
                 QStringLiteral("The connection IP is the same as the current computer!"));

        QTest::qWait(200);
        QVERIFY(m_sim->requestLog().isEmpty());
        QVERIFY(!dlg.Timer1->isActive());
        QVERIFY(!IocpUdpServer1->isActive());
        QVERIFY(!curRemoteContext);
        QVERIFY(!UsedUDP.load());
        QVERIFY(curMasterHandle.get() == nullptr);
    }

    void unresolvableAddress_data()
    {
        QTest::addColumn<QString>("text");
        // Both fail inside this process, without asking a name server.
        QTest::newRow("empty") << QString();
        QTest::newRow("empty label") << QStringLiteral("master..local");
    }

    void unresolvableAddress()
    {
        QFETCH(QString, text);
        const QString systemText = QHostInfo::fromName(text).errorString();
        QVERIFY(!systemText.isEmpty());

        QVERIFY(startSim(true, false));
        initLink(m_sim->udpPort());
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.show();
        dlg.edtIP->setText(text);
        {
            ModalWatcher box(ModalWatcher::closeIt, &dlg);
            dlg.btnConnect->click();
            QTRY_COMPARE(box.count(), 1);
            QCOMPARE(box.icon(), QMessageBox::Critical);
            QCOMPARE(box.text(), systemText);
        }
        QVERIFY(m_sim->requestLog().isEmpty());
        QVERIFY(!dlg.Timer1->isActive());
        QVERIFY(!curRemoteContext);
        QVERIFY(dlg.isVisible());

        dlg.edtIP->setText(kMaster);
        dlg.btnConnect->click();
        QTRY_COMPARE(m_recorder.notices, (QList<Notice>{{kMsgConnect, 1, 1}}));
        QCOMPARE(m_sim->requestLog().size(), 1);
    }

    // Escape does nothing; the title-bar close ends the dialog without Accepted.
    void closeBeforeConnecting()
    {
        QVERIFY(startSim(true, false));
        initLink(m_sim->udpPort());
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        bool stayedAfterEscape = false;
        ModalWatcher closer([&stayedAfterEscape](QWidget* w) {
            QTest::keyClick(w, Qt::Key_Escape);
            stayedAfterEscape = w->isVisible();
            w->close();
        });
        const int result = dlg.exec();
        QCOMPARE(closer.count(), 1);
        QVERIFY(stayedAfterEscape);
        QVERIFY(result != QDialog::Accepted);
        QVERIFY(m_sim->requestLog().isEmpty());
    }

    void windowSystemCannotMoveOrMinimise()
    {
        TFrmSplash dlg(&m_recorder, oneLoopbackAdapter);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QPoint home = dlg.pos();
        dlg.move(home + QPoint(40, 30));
        QTRY_COMPARE(dlg.pos(), home);
        dlg.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!(dlg.windowState() & Qt::WindowMinimized));
        QCOMPARE(dlg.size(), QSize(567, 434));
    }
};

QTEST_MAIN(tst_FrmSplash)
#include "tst_frmsplash.moc"
