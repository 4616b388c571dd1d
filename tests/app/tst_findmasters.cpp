// The connect dialog's "Find masters…" over real sockets to simulated masters on 127.0.14.x,
// and the addresses it remembers.
#include "app/FindMastersDialog.h"
#include "app/RecentAddresses.h"
#include "app/TFrmSplash.h"
#include "catalogue/Catalogue.h"
#include "link/uProtocoProcessing.h"
#include "sim/SimFarm.h"
#include "sim/SimHost.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

const QList<QHostAddress> kFarm = {QHostAddress(QStringLiteral("127.0.14.2")),
                                   QHostAddress(QStringLiteral("127.0.14.5")),
                                   QHostAddress(QStringLiteral("127.0.14.9"))};
// Accepts connections and never answers: no master.
const QHostAddress kSilent(QStringLiteral("127.0.14.7"));

void oneLoopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Test adapter"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

QStringList column(const QTableWidget* table, int c)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, c)->text();
    return texts;
}

} // namespace

class tst_FindMasters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    std::unique_ptr<SimFarm> m_farm;
    // The one TCP port every master of the farm serves, as on a plant network.
    quint16 m_port = 0;
    QTcpServer m_silent;

    bool startFarm()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(kFarm.first(), 0))
                return false;
            m_port = probe.serverPort();
            probe.close();
            SimConfig config;
            config.udpPort = 0;
            config.tcpPort = m_port;
            config.serveUdp = false;
            m_farm = std::make_unique<SimFarm>();
            m_farm->setModels({QStringLiteral("QMPL10"), QStringLiteral("QMPI10")});
            if (m_farm->start(kFarm, config) && m_silent.listen(kSilent, m_port))
                return true;
            m_farm.reset();
        }
        return false;
    }

    // A connect dialog whose find dialog is open and probes the farm's port.
    FindMastersDialog* openFindDialog(TFrmSplash& splash)
    {
        InitSocketServer(LinkPorts{0, 9, m_port, 1000});
        splash.show();
        splash.btnFindMasters->click();
        FindMastersDialog* find = splash.findMastersDialog();
        if (find == nullptr || !find->isVisible())
            return nullptr;
        MasterScanner::Options options = find->scanOptions();
        options.answerTimeoutMs = 300;
        find->setScanOptions(options);
        return find;
    }

    quint64 requestsToFarm() const { return m_farm->requestCount(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }

    void init() { QVERIFY(startFarm()); }

    void cleanup()
    {
        UnInitSocketServer();
        m_silent.close();
        m_farm.reset();
        UnInitMasterStationInfo();
        UsedUDP.store(false);
        curMasterHandle.clear();
    }

    void findAndChoose_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("double-click") << true;
        QTest::newRow("Use") << false;
    }

    // Exactly the masters of the range, in address order with their identity; the chosen one's
    // address goes to the connect dialog.
    void findAndChoose()
    {
        QFETCH(bool, doubleClick);
        QObject masterWindow;
        TFrmSplash splash(&masterWindow, oneLoopbackAdapter);
        FindMastersDialog* find = openFindDialog(splash);
        QVERIFY(find != nullptr);
        QCOMPARE(find->edtRange->text(), QStringLiteral("127.0.0.0/24"));
        QVERIFY(!find->btnStop->isEnabled());

        find->edtRange->setText(QStringLiteral("127.0.14.1-12"));
        find->btnScan->click();
        QVERIFY(find->isScanning());
        QVERIFY(!find->btnScan->isEnabled());
        QVERIFY(find->btnStop->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!find->isScanning(), 60000);

        QTableWidget* table = find->tblMasters;
        QCOMPARE(column(table, 0), (QStringList{"127.0.14.2", "127.0.14.5", "127.0.14.9"}));
        QCOMPARE(column(table, 1), (QStringList{"QMPL10", "QMPI10", "QMPL10"}));
        QCOMPARE(column(table, 2), QStringList(3, QStringLiteral("HW V1.02")));
        QCOMPARE(column(table, 3), QStringList(3, QStringLiteral("FW V2.31.7")));
        QCOMPARE(column(table, 4),
                 (QStringList{"02:00:56:00:0E:02", "02:00:56:00:0E:05", "02:00:56:00:0E:09"}));
        QCOMPARE(table->item(1, 5)->text(),
                 QStringLiteral("127.0.14.5 / 255.255.255.0 / 192.168.0.1"));
        QCOMPARE(find->lblStatus->text(),
                 QStringLiteral("12 of 12 addresses probed, 3 masters found."));
        QCOMPARE(find->prgScan->value(), 12);
        QCOMPARE(find->prgScan->maximum(), 12);
        QVERIFY(m_silent.hasPendingConnections());
        // Only reads: no registration, nothing written.
        for (const QHostAddress& address : kFarm)
            for (const SimLogEntry& e : m_farm->master(address)->requestLog())
                QCOMPARE(quint8(e.frame.at(3)), quint8(0x01));
        QCOMPARE(m_farm->violationCount(), 0);

        QVERIFY(!find->btnUse->isEnabled());
        if (doubleClick) {
            const QRect cell = table->visualItemRect(table->item(1, 3));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            table->selectRow(1);
            QVERIFY(find->btnUse->isEnabled());
            find->btnUse->click();
        }
        QTRY_VERIFY(!find->isVisible());
        QCOMPARE(splash.edtIP->text(), QStringLiteral("127.0.14.5"));
        QVERIFY(splash.isVisible());
    }

    void badRangeScansNothing_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "  "
                               << "The address range is empty";
        QTest::newRow("number too large")
            << "127.0.14.1-127.0.14.300"
            << "'127.0.14.300' is not an IPv4 address (four numbers 0-255)";
        QTest::newRow("reversed") << "127.0.14.9-1"
                                  << "The range ends before it starts: 127.0.14.9-1";
        QTest::newRow("too large") << "127.0.0.0/8"
                                   << "/8 holds more than 65536 addresses; use /16 or longer";
        QTest::newRow("a name") << "plant"
                                << "'plant' is not an IPv4 address (four numbers 0-255)";
    }

    void badRangeScansNothing()
    {
        QFETCH(QString, range);
        QFETCH(QString, message);
        QObject masterWindow;
        TFrmSplash splash(&masterWindow, oneLoopbackAdapter);
        FindMastersDialog* find = openFindDialog(splash);
        QVERIFY(find != nullptr);
        find->edtRange->setText(range);
        find->btnScan->click();
        QCOMPARE(find->lblStatus->text(), message);
        QVERIFY(!find->isScanning());
        QVERIFY(find->btnScan->isEnabled());
        QVERIFY(!find->btnStop->isEnabled());
        QTest::qWait(300);
        QCOMPARE(requestsToFarm(), quint64(0));
        QVERIFY(!m_silent.hasPendingConnections());
        QCOMPARE(find->tblMasters->rowCount(), 0);
        QCOMPARE(find->prgScan->value(), 0);
    }

    // Stop closes the probes under way and starts no more; a new scan runs again.
    void stopStops()
    {
        QObject masterWindow;
        TFrmSplash splash(&masterWindow, oneLoopbackAdapter);
        FindMastersDialog* find = openFindDialog(splash);
        QVERIFY(find != nullptr);
        MasterScanner::Options options = find->scanOptions();
        options.concurrency = 1;
        // Far longer than the test: only Stop ends the probe of the silent address.
        options.answerTimeoutMs = 600000;
        find->setScanOptions(options);
        find->edtRange->setText(QStringLiteral("127.0.14.7-254"));
        find->btnScan->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_silent.hasPendingConnections(), 30000);
        std::unique_ptr<QTcpSocket> probe(m_silent.nextPendingConnection());

        find->btnStop->click();
        QVERIFY(!find->isScanning());
        QVERIFY(find->btnScan->isEnabled());
        QVERIFY(!find->btnStop->isEnabled());
        QCOMPARE(find->lblStatus->text(),
                 QStringLiteral("Stopped. 0 of 248 addresses probed, 0 masters found."));
        QTRY_COMPARE_WITH_TIMEOUT(probe->state(), QAbstractSocket::UnconnectedState, 30000);
        QTest::qWait(300);
        QCOMPARE(find->prgScan->value(), 0);
        QVERIFY(!m_silent.hasPendingConnections());

        options.answerTimeoutMs = 300;
        find->setScanOptions(options);
        find->edtRange->setText(QStringLiteral("127.0.14.8-9"));
        find->btnScan->click();
        QTRY_VERIFY_WITH_TIMEOUT(!find->isScanning(), 60000);
        QCOMPARE(column(find->tblMasters, 0), QStringList{"127.0.14.9"});
        QCOMPARE(requestsToFarm(), quint64(m_farm->master(kFarm.last())->requestLog().size()));
    }

    // A Connect a master answered is offered in the next dialog; one nobody answered is not.
    void remembersAnsweredAddresses()
    {
        SimConfig config;
        config.bindAddress = QHostAddress(QStringLiteral("127.0.14.20"));
        config.udpPort = 0;
        config.serveTcp = false;
        SimHost sim(config);
        QVERIFY(sim.start());
        InitSocketServer(LinkPorts{0, sim.udpPort(), 9, 1000});
        QObject masterWindow;
        {
            TFrmSplash splash(&masterWindow, oneLoopbackAdapter);
            splash.edtIP->setText(QStringLiteral("127.0.14.21"));
            splash.btnConnect->click();
            splash.edtIP->setText(QStringLiteral("127.0.14.20"));
            splash.btnConnect->click();
            QTRY_COMPARE(sim.requestLog().size(), 1);
            QTRY_COMPARE(splash.cmpRecentIP->model()->rowCount(), 1);
        }
        UnInitSocketServer();

        TFrmSplash next(&masterWindow, oneLoopbackAdapter);
        QCOMPARE(next.edtIP->text(), QStringLiteral("192.168.0.2"));
        const QAbstractItemModel* model = next.cmpRecentIP->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("127.0.14.20"));
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        next.edtIP->setFocus();
        QTest::keyClick(next.edtIP, Qt::Key_Down);
        QTRY_VERIFY(next.cmpRecentIP->popup()->isVisible());
        QCOMPARE(next.cmpRecentIP->completionModel()->rowCount(), 1);
    }

    void recentAddressesList_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("expected");
        QStringList ten;
        for (int i = 1; i <= 10; ++i)
            ten << QStringLiteral("10.0.0.%1").arg(i);
        QTest::newRow("nothing yet") << QVariant() << "10.0.0.1" << QStringList{"10.0.0.1"};
        QTest::newRow("newest first, eight kept")
            << QVariant(ten.mid(0, 8)) << "10.0.0.9" << (QStringList{"10.0.0.9"} + ten.mid(0, 7));
        QTest::newRow("again moves to the top") << QVariant(QStringList{"a", "Plant-7", "b"})
                                                << "plant-7" << QStringList{"plant-7", "a", "b"};
        QTest::newRow("edited file: eight of ten") << QVariant(ten) << QString() << ten.mid(0, 8);
        QTest::newRow("edited file: junk and doubles skipped")
            << QVariant(QStringList{"", "a b", QString(300, u'x'), "x\n", "c", "C", "d"})
            << QString() << QStringList{"c", "d"};
        QTest::newRow("edited file: one entry")
            << QVariant(QStringLiteral("e")) << QString() << QStringList{"e"};
        QTest::newRow("edited file: not a list") << QVariant(7) << QString() << QStringList{};
        QTest::newRow("junk not added") << QVariant(QStringList{"f"}) << "g h" << QStringList{"f"};
    }

    void recentAddressesList()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, added);
        QFETCH(QStringList, expected);
        QSettings settings(m_settings.filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
        settings.clear();
        if (stored.isValid())
            settings.setValue(QStringLiteral("recent"), stored);
        RecentAddresses recent(&settings, QStringLiteral("recent"));
        if (!added.isEmpty())
            recent.add(added);
        QCOMPARE(recent.addresses(), expected);
    }
};

QTEST_MAIN(tst_FindMasters)
#include "tst_findmasters.moc"
