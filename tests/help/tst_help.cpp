/*
 * Builds the full application windows once through Startup and checks help content and tooltips on
 * them. initTestCase points settings and standard paths at a temporary directory and gives Startup
 * a single loopback adapter, so the windows do not depend on the host. Every later test finds
 * actions and controls by object name on these shared windows and hides or closes whatever it
 * opened. The tooltip check shows each window, visits every tab, and then lists the controls a
 * user can act on that have no tooltip.
 */
#include "app/FindMastersDialog.h"
#include "app/Startup.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "help/BuildVersion.h"
#include "help/GettingStartedDialog.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/TfrmPassword.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

namespace {

// Adapter source handed to Startup: instead of the host's adapters, it supplies one fixed loopback
// entry.
void oneLoopbackAdapter(TAdapterInfoList* list)
{
    list->append({QStringLiteral("Test adapter"), QStringLiteral("lo"),
                  QStringLiteral("00-00-00-00-00-01"), QStringLiteral("127.0.0.1")});
}

// Controls of the window a user can act on; the parts Qt builds inside tab bars, combo boxes,
// menu bars and item views (headers, editors) are theirs.
bool actsOnSomething(const QWidget* w, const QWidget* window)
{
    // A widget whose window is another top-level, such as a dialog parented to this one, is judged
    // with that window, not with this one.
    if (w->window() != window)
        return false;
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QTabBar*>(p) != nullptr || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QMenuBar*>(p) || qobject_cast<const QAbstractItemView*>(p))
            return false;
    }
    // Only buttons, combo boxes, line edits and item views count, so labels and plain containers
    // need no tooltip.
    return qobject_cast<const QAbstractButton*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractItemView*>(w) != nullptr;
}

// Every control of the window, and every tab of its tab widgets, has a tooltip. The window is
// shown and each tab visited first, as a user would before resting the mouse on a control.
QStringList missingToolTips(QWidget* window)
{
    window->show();
    // Visiting each tab makes its page current. The first tab without a tooltip ends the check and
    // is the only entry reported. Otherwise the tab widget is set back to its first tab before
    // controls are examined.
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            if (tabs->tabToolTip(i).isEmpty())
                return {QStringLiteral("tab ") + tabs->tabText(i)};
        }
        tabs->setCurrentIndex(0);
    }
    QStringList missing;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (actsOnSomething(w, window) && w->toolTip().isEmpty())
            missing << w->objectName() + QLatin1Char('(') + w->metaObject()->className() +
                           QLatin1Char(')');
    }
    window->hide();
    return missing;
}

} // namespace

class tst_Help : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    std::unique_ptr<Startup> m_startup;

    // Looks up a main-window action by object name and returns null when no action has that name.
    QAction* action(const char* name)
    {
        return m_startup->frmMain->findChild<QAction*>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settings.isValid());
        // User settings go to the temporary directory, so runs neither read nor change real
        // preferences.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        Startup::Options options;
        options.ports = LinkPorts{0, 9, 9, 100};
        options.adapters = oneLoopbackAdapter;
        m_startup = std::make_unique<Startup>(std::move(options));
        // createWindows() must follow construction: it builds every window the tests reach through
        // m_startup.
        m_startup->createWindows();
    }

    void cleanupTestCase() { m_startup.reset(); }

    void aboutShowsVersionAndLicence()
    {
        QAction* about = action("actAbout");
        QVERIFY(about != nullptr);
        about->trigger();
        QMessageBox* box = nullptr;
        // The box may appear only after trigger() returns, so it is polled by object name and
        // visibility for up to thirty seconds.
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = m_startup->frmMain->findChild<QMessageBox*>(QStringLiteral("dlgAbout"))) &&
                box->isVisible(),
            30000);
        QVERIFY(box->text().contains(BuildVersion::text()));
        QVERIFY(box->text().contains(
            QLatin1String("Licence: see the LICENSE file shipped with the program.")));
        // A QPointer becomes null when the box is deleted, so the wait below proves that accepting
        // the box destroys it rather than just hiding it.
        QPointer<QMessageBox> gone(box);
        box->accept();
        QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 30000);
    }

    void gettingStarted_data()
    {
        // Each row is one text that must appear in the plain text of the guide's browser.
        QTest::addColumn<QString>("fact");
        QTest::newRow("factory address") << QStringLiteral("192.168.0.2");
        QTest::newRow("subnet") << QStringLiteral("adapter an address in the master's subnet");
        QTest::newRow("udp") << QStringLiteral("UDP port 20000");
        QTest::newRow("tcp") << QStringLiteral("TCP port 12345");
        QTest::newRow("unlock") << QStringLiteral("hold Ctrl and click the underlined text");
        QTest::newRow("page") << QStringLiteral("ValidationMode");
        QTest::newRow("files") << QStringLiteral("Apply to master");
        QTest::newRow("simulated master") << QStringLiteral("vyrk-master-sim");
        QTest::newRow("its address") << QStringLiteral("127.0.0.2");
        QTest::newRow("find masters") << QStringLiteral("Find masters");
    }
    void gettingStarted()
    {
        QFETCH(QString, fact);
        // Each row triggers the action afresh. The guide must be modeless, so it stays open
        // without blocking the test.
        action("actGettingStarted")->trigger();
        auto* guide = m_startup->frmMain->findChild<GettingStartedDialog*>();
        QVERIFY(guide != nullptr);
        QVERIFY(guide->isVisible());
        QVERIFY(!guide->isModal());
        QVERIFY2(guide->txtGuide->toPlainText().contains(fact), qPrintable(fact));
        // The same window comes up again.
        action("actGettingStarted")->trigger();
        // Counting children proves that the second trigger reused the open dialog instead of
        // creating another.
        QCOMPARE(m_startup->frmMain->findChildren<GettingStartedDialog*>().size(), 1);
        guide->close();
    }

    void toolTipsOnEveryControl()
    {
        // A master and a slave configuration are loaded first so that the port controls and
        // per-port combo boxes exist. With the slave configuration in place, the name cbb0 occurs
        // twice.
        m_startup->frmMain->LoadMasterStationConf(QStringLiteral("QMPL10"));
        m_startup->frmIOLinkSlave->LoadSlaveStationConf(QStringLiteral("QS1310 with QS0410"));
        QVERIFY(m_startup->frmMain->hasPortControls());
        QCOMPARE(m_startup->frmIOLinkSlave->findChildren<QComboBox*>(QStringLiteral("cbb0")).size(),
                 2);
        // Clicking the button creates the find-masters dialog, which the splash then hands out so
        // it can be checked along with the others.
        m_startup->FrmSplash->btnFindMasters->click();
        FindMastersDialog* findMasters = m_startup->FrmSplash->findMastersDialog();
        QVERIFY(findMasters != nullptr);
        const QList<QWidget*> windows = {m_startup->FrmSplash, findMasters, m_startup->frmMain,
                                         m_startup->frmPassword, m_startup->frmIOLinkSlave};
        // Windows are checked one by one, and a failure message names the window followed by every
        // control that is missing a tooltip.
        for (QWidget* window : windows) {
            const QStringList missing = missingToolTips(window);
            QVERIFY2(missing.isEmpty(), qPrintable(window->objectName() + QStringLiteral(": ") +
                                                   missing.join(QStringLiteral(", "))));
        }
    }

    void toolTipNamesPortAndPin_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        // Control names end in the port digit and then the pin digit: cbbSafeState52 is pin 2 of
        // port 5, while cbbCycleTime3 names port 3 alone.
        QTest::newRow("cycle time") << "cbbCycleTime3"
                                    << "port 3: automatic";
        QTest::newRow("pin 2") << "cbbSafeState52"
                               << "pin 2 of port 5";
        QTest::newRow("pin 4") << "cbbFunctions74"
                               << "pin 4 of port 7";
        QTest::newRow("vendor ID") << "edtValidationVendorID0"
                                   << "4 hexadecimal digits";
        QTest::newRow("MAC unlock") << "lblMACLabel"
                                    << "Ctrl+click";
        // findChild returns the first edtIP below the main window, and that must be the page's
        // field whose tooltip describes the master's address.
        QTest::newRow("page's IP, not the dialog's") << "edtIP"
                                                     << "master's IPv4 address";
    }
    void toolTipNamesPortAndPin()
    {
        QFETCH(QString, control);
        QFETCH(QString, expected);
        m_startup->frmMain->LoadMasterStationConf(QStringLiteral("QMPL10"));
        // The window is shown before the lookup and hidden afterwards, leaving the shared window
        // as the other tests expect it.
        m_startup->frmMain->show();
        auto* widget = m_startup->frmMain->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        QVERIFY2(widget->toolTip().contains(expected), qPrintable(widget->toolTip()));
        m_startup->frmMain->hide();
    }
};

QTEST_MAIN(tst_Help)
#include "tst_help.moc"
