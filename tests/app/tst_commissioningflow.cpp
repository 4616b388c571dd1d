// The configuration jobs through the window's File menu against the simulated master: save,
// change the master, compare, apply with every write read back, the log and the report.
#include "app/CommissioningWiring.h"
#include "app/Startup.h"
#include "commissioning/CommissioningController.h"
#include "commissioning/CommissioningLog.h"
#include "configuration/ApplyConfirmDialog.h"
#include "configuration/CompareDialog.h"
#include "configuration/ConfigurationReader.h"
#include "mainwindow/TfrmMain.h"
#include "sim/SimHost.h"

#include "ModalWatcher.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// Lets QVariant, and so QSignalSpy, carry ApplyOutcome values; the list type is registered in
// initTestCase.
Q_DECLARE_METATYPE(ApplyOutcome)

namespace {

const QString kMaster = QStringLiteral("127.0.0.2");

// Stands in for the adapter enumeration, offering one loopback adapter so that the connect dialog
// can reach the simulated master.
void oneLoopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Test adapter"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

// A file that cannot be opened gives an empty string, so a check against its content fails instead
// of aborting the test.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class tst_CommissioningFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QList<ApplyOutcome>>();
        // Test mode and the settings paths redirect standard locations and user settings into the
        // temporary folder, so the user's own files are never touched.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_files.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_files.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_files.path());
        // Starts from an empty log, so the later check for exactly two entries counts only this
        // run's writes.
        QFile::remove(CommissioningLog::defaultPath());
    }

    void saveChangeCompareApplyReport()
    {
        SimConfig config;
        config.bindAddress = QHostAddress(kMaster);
        // Port 0 lets the system pick a free port; the test then reads the port actually bound
        // from sim.udpPort().
        config.udpPort = 0;
        config.tcpPort = 0;
        config.serveTcp = false;
        SimHost sim(config);
        QVERIFY(sim.start());
        Startup::Options options;
        options.ports = LinkPorts{0, sim.udpPort(), 9, 1000};
        options.masterAddress = kMaster;
        options.adapters = oneLoopbackAdapter;
        Startup startup(options);
        startup.createWindows();
        TfrmMain* main = startup.frmMain;
        {
            // Clicks Connect in the splash dialog as soon as it shows; the watcher lives only for
            // this block.
            ModalWatcher press([](QWidget* w) {
                if (auto* dialog = qobject_cast<TFrmSplash*>(w))
                    dialog->btnConnect->click();
            });
            // If the dialog is never answered, it is closed after 20 s so the test fails instead
            // of hanging.
            QTimer::singleShot(20000, startup.FrmSplash, &QWidget::close);
            QCOMPARE(startup.showConnectDialog(), int(QDialog::Accepted));
        }
        QTRY_VERIFY(main->actSaveConfiguration->isEnabled());

        const QString file = m_files.filePath(QStringLiteral("line 4.json"));
        const QString report = m_files.filePath(QStringLiteral("line 4 report.pdf"));
        // Gives the report path for the report choice and the configuration file for every other
        // choice.
        main->setFileChooser([&](TfrmMain::FileChoice choice) {
            return choice == TfrmMain::FileChoice::Report ? report : file;
        });
        CommissioningController* jobs = startup.commissioning->controller();
        QSignalSpy saved(jobs, &CommissioningController::saved);
        main->actSaveConfiguration->trigger();
        QVERIFY(saved.wait(20000));
        const ConfigurationReadResult written = ConfigurationReader::readFile(file);
        QVERIFY(written.ok());
        QCOMPARE(written.configuration.master.orderNumber, QStringLiteral("QMPL10"));
        QCOMPARE(sim.violationCount(), 0);

        // Changes the master after the save, so the comparison with the saved file has differences
        // to find.
        sim.withEngine([](SimEngine& e) {
            e.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
            e.setIsdu(0, 0x40, 0, QByteArray::fromHex("0A"));
        });
        QSignalSpy opened(main, &TfrmMain::configurationOpened);
        main->openConfigurationFile(file);
        QVERIFY(opened.wait(10000));

        QSignalSpy compared(jobs, &CommissioningController::compared);
        main->actCompareWithMaster->trigger();
        QVERIFY(compared.wait(20000));
        auto* comparison = main->findChild<CompareDialog*>();
        QVERIFY(comparison != nullptr && comparison->isVisible());
        QCOMPARE(comparison->tblChanges->rowCount(), 4); // IP, mask, gateway, inputs of port 0

        QSignalSpy applied(jobs, &CommissioningController::applied);
        main->actApplyToMaster->trigger();
        QTRY_VERIFY(main->findChild<ApplyConfirmDialog*>() != nullptr &&
                    main->findChild<ApplyConfirmDialog*>()->isVisible());
        main->findChild<ApplyConfirmDialog*>()->btnApply->click();
        QVERIFY(applied.wait(20000));
        const auto outcomes = applied.first().first().value<QList<ApplyOutcome>>();
        // The outcomes are checked one by one so that a failure prints the problem of the outcome
        // that failed.
        QCOMPARE(outcomes.size(), 2); // the pin configuration, then the network
        for (const ApplyOutcome& o : outcomes)
            QVERIFY2(o.ok(), qPrintable(o.problem));
        // Apply has written the file's IP address back over the one set above.
        QCOMPARE(sim.withEngine([](SimEngine& e) { return e.ipAddress(); }), 0xC0A80002u);

        // Cleared so that first() refers to this comparison and not the earlier one.
        compared.clear();
        main->actCompareWithMaster->trigger();
        QVERIFY(compared.wait(20000));
        // An empty change list shows that the master now matches the file in every compared value.
        QVERIFY(compared.first().first().value<QList<ConfigurationChange>>().isEmpty());

        // The log holds each write with its read-back, and so does the report.
        startup.commissioningLog->flush();
        int skipped = 0;
        QString error;
        const QList<CommissioningEntry> logged =
            CommissioningLog::readFile(startup.commissioningLog->path(), kMaster, &skipped, &error);
        QCOMPARE(logged.size(), 2);
        for (const CommissioningEntry& e : logged) {
            QCOMPARE(e.origin, QStringLiteral("Apply"));
            QCOMPARE(e.orderNumber, QStringLiteral("QMPL10"));
            QCOMPARE(e.readBack, CommissioningEntry::ReadBack::Matched);
        }
        QSignalSpy reported(jobs, &CommissioningController::reportWritten);
        main->actCommissioningReport->trigger();
        QVERIFY(reported.wait(30000));
        QVERIFY(readText(report).startsWith(QLatin1String("%PDF-")));
        // The second argument of reportWritten is the path of the HTML the report was built from;
        // every logged write must appear in it, escaped.
        const QString html = readText(reported.first().at(1).toString());
        for (const CommissioningEntry& e : logged)
            QVERIFY2(html.contains(e.what.toHtmlEscaped()), qPrintable(e.what));
        QCOMPARE(sim.violationCount(), 0);

        // Texts from a file or a master are shown as they are, never as markup.
        QString json = readText(file);
        // Putting markup into the order number and into a key tests that the text reaches a
        // message box as plain text; the renamed key makes that file fail to load.
        json.replace(QStringLiteral("\"QMPL10\""), QStringLiteral("\"<b>QMPL10</b>\""));
        const QString marked = m_files.filePath(QStringLiteral("marked.json"));
        const QString damaged = m_files.filePath(QStringLiteral("damaged.json"));
        for (const auto& [path, text] :
             {std::pair(marked, json),
              std::pair(damaged, QString(json).replace(QStringLiteral("\"master\""),
                                                       QStringLiteral("\"<i>master</i>\"")))}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0);
        }
        const auto boxShowing = [main](const QString& text) -> QMessageBox* {
            for (QMessageBox* box : main->findChildren<QMessageBox*>()) {
                if (box->isVisible() && box->text().contains(text))
                    return box;
            }
            return nullptr;
        };
        main->openConfigurationFile(damaged);
        QTRY_VERIFY(boxShowing(QStringLiteral("<i>master</i>")) != nullptr);
        QCOMPARE(boxShowing(QStringLiteral("<i>master</i>"))->textFormat(), Qt::PlainText);
        opened.clear();
        // This file loads, and its marked order number later shows up in the box that apply opens.
        main->openConfigurationFile(marked);
        QVERIFY(opened.wait(10000));
        main->actApplyToMaster->trigger();
        QTRY_VERIFY(boxShowing(QStringLiteral("<b>QMPL10</b>")) != nullptr);
        QCOMPARE(boxShowing(QStringLiteral("<b>QMPL10</b>"))->textFormat(), Qt::PlainText);

        // A master holding a value no file may keep is not saved, and no box says it was,
        // though a value was also left out on the way.
        sim.withEngine([](SimEngine& e) {
            QByteArray block = e.portFunctionBlock();
            // The byte written here is the one that the save error below must name.
            block[32 + 5 * 24 + 1] = char(3); // an undefined validation mode
            e.setPortFunctionBlock(block);
            // One byte more than a file may keep, so this value is left out when the configuration
            // is saved.
            e.setIsdu(4, 0x18, 0, QByteArray(ConfigurationReader::kMaxValueBytes + 1, 'T'));
        });
        const QString refused = m_files.filePath(QStringLiteral("refused.json"));
        main->setFileChooser([&](TfrmMain::FileChoice) { return refused; });
        main->actSaveConfiguration->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(boxShowing(QStringLiteral("would not open again")) != nullptr,
                                 20000);
        QVERIFY(boxShowing(QStringLiteral("ports[5].validation.mode")) != nullptr);
        QVERIFY(boxShowing(QStringLiteral("Saved, with")) == nullptr);
        QVERIFY(!QFile::exists(refused));
        // Still the one signal from the first save; the refused save emitted nothing.
        QCOMPARE(saved.size(), 1);
    }

private:
    QTemporaryDir m_files;
};

QTEST_MAIN(tst_CommissioningFlow)
#include "tst_commissioningflow.moc"
