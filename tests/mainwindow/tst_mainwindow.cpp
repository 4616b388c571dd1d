// The main window without a master: shell, page layouts, value lists, validation edits and
// the handling of received blocks.

#include "catalogue/Catalogue.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TfrmMain.h"
#if __has_include("mainwindow/TfrmPassword.h")
#include "mainwindow/TfrmPassword.h"
// Defined only when the header is present; passwordDialogCentredOnWindow skips its checks
// otherwise.
#define HAVE_PASSWORD_DIALOG 1
#endif

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

// Resets the catalogue and its current row, then identifies a new window as orderNo, which builds
// the pages for that model. layoutTable checks the row it leaves in msCurrInfoIndex.
std::unique_ptr<TfrmMain> identified(const QString& orderNo)
{
    InitMasterStationInfo();
    msCurrInfoIndex = 0;
    auto w = std::make_unique<TfrmMain>(LinkPorts{0, 9, 9, 100});
    w->LoadMasterStationConf(orderNo);
    return w;
}

// Finds a descendant by object name; the result is null when none matches.
template <class T> T* child(TfrmMain& w, const QString& name)
{
    return w.findChild<T*>(name);
}

QComboBox* combo(TfrmMain& w, const QString& name)
{
    return child<QComboBox>(w, name);
}
QLineEdit* edit(TfrmMain& w, const QString& name)
{
    return child<QLineEdit>(w, name);
}

// Item texts in order, so a whole list can be compared at once.
QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Tabs the window has hidden are left out, so the list shows which pages a model offers, whether
// or not the window is shown.
QStringList visibleTabs(const TfrmMain& w)
{
    QStringList tabs;
    for (int i = 0; i < w.pcContent->count(); ++i) {
        if (w.pcContent->isTabVisible(i))
            tabs << w.pcContent->tabText(i);
    }
    return tabs;
}

// Read-only states of a port's vendor-ID, device-ID and serial-number edits, as "rw-" etc.
QString editStates(TfrmMain& w, int port)
{
    QString s;
    for (const char* prefix :
         {"edtValidationVendorID", "edtValidationDeviceID", "edtValidationSerialNumber"})
        s += edit(w, QLatin1String(prefix) + QString::number(port))->isReadOnly() ? u'-' : u'w';
    return s;
}

void receiveBlock(TfrmMain& w, const QByteArray& block)
{
    {
        // The shared buffer is filled only while holding curMasterCS.
        std::lock_guard lock(curMasterCS);
        // Zeroed first, so any bytes past a short block read as 0.
        std::memset(curMasterPortFunctionBuf, 0, sizeof curMasterPortFunctionBuf);
        std::memcpy(curMasterPortFunctionBuf, block.constData(), std::size_t(block.size()));
    }
    // The handler is given the length, which decides how much it applies: receivedBlocks shows
    // that a 32-byte block leaves the validation page and cycle times alone.
    w.doReadPortFunctionMessage(block.size());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shell();
    void layoutTable_data();
    void layoutTable();
    void cellPositions_data();
    void cellPositions();
    void freeAndRebuild();
    void bindValues_data();
    void bindValues();
    void validationModes_data();
    void validationModes();
    void hexEditKeys_data();
    void hexEditKeys();
    void focusKeysLeaveHexEdits_data();
    void focusKeysLeaveHexEdits();
    void pasteIntoHexEdits_data();
    void pasteIntoHexEdits();
    void dropOnHexEdits_data();
    void dropOnHexEdits();
    void inputMethodTextInHexEdits_data();
    void inputMethodTextInHexEdits();
    void pageChangeHidesTopPanel();
    void receivedBlocks();
    void codesWithoutItem();
    void blocksWithoutPortControls();
    void passwordDialogCentredOnWindow();
};

void TestMainWindow::shell()
{
    // A fresh catalogue; no master is identified in this test.
    InitMasterStationInfo();
    TfrmMain w(LinkPorts{0, 9, 9, 100});
    QCOMPARE(w.windowTitle(), QStringLiteral("VYRK Electronics Co.,Ltd."));
    QCOMPARE(w.size(), QSize(935, 666));
    // The window offers a minimize button but no maximize button.
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Before identification these five pages are visible, and Functions is current.
    QCOMPARE(visibleTabs(w), (QStringList{"Functions", "SafeState", "CycleTime", "ValidationMode",
                                          "MainAdvanced"}));
    QCOMPARE(w.pcContent->currentWidget(), w.tsFunctions);
    // Timer1 is set to 3000 ms but is idle in a fresh window.
    QCOMPARE(w.Timer1->interval(), 3000);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.RetryCount, 0);
    QVERIFY(!w.InitMaster);
    QVERIFY(!w.hasPortControls());
    // No per-port controls exist until a layout is built.
    QVERIFY(combo(w, "cbbCycleTime7") == nullptr);
    QVERIFY(w.edtOrderNo->isReadOnly());

    // There are three status labels. Index 3 changes neither of the checked labels, and index 0
    // reads empty.
    QCOMPARE(w.statBar->findChildren<QLabel*>().size(), 3);
    w.setStatusText(1, "Connected");
    w.setStatusText(2, "read successed!");
    w.setStatusText(3, "nowhere");
    QCOMPARE(w.statusText(1), QStringLiteral("Connected"));
    QCOMPARE(w.statusText(2), QStringLiteral("read successed!"));
    QCOMPARE(w.statusText(0), QString());

    w.show();
    // The logo size is checked only when the resource is built in.
    if (QFile::exists(QStringLiteral(":/LOGO")))
        QCOMPARE(w.imgVendorLogo->pixmap().size(), QSize(310, 125));
}

void TestMainWindow::layoutTable_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("catalogueRow");  // msCurrInfoIndex afterwards, starting from 0
    QTest::addColumn<QPoint>("port4Combo"); // pin-4 function combo box of port 4

    QTest::newRow("QMPL10") << "QMPL10"
                            << "PROFINETIO2019" << 0 << QPoint(157, 419);
    QTest::newRow("QMPX10") << "QMPX10"
                            << "PROFINET2019" << 3 << QPoint(157, 419);
    QTest::newRow("QMEL10") << "QMEL10"
                            << "EIPIO2019" << 4 << QPoint(613, 256);
    QTest::newRow("QMEO10") << "QMEO10"
                            << "EIP2019" << 6 << QPoint(613, 256);
    QTest::newRow("QMCL10") << "QMCL10"
                            << "CCIEIO2019" << 8 << QPoint(157, 419);
    QTest::newRow("QMCX30") << "QMCX30"
                            << "CCIE2019" << 12 << QPoint(157, 419);
    QTest::newRow("QMTL10") << "QMTL10"
                            << "ECATIO2019" << 13 << QPoint(157, 419);
    QTest::newRow("QMTI10") << "QMTI10"
                            << "ECAT2019" << 14 << QPoint(157, 419);
    QTest::newRow("QMML30") << "QMML30"
                            << "QMMLPIC" << 0 << QPoint(157, 419);
    // An unknown order number: no picture, and a null point meaning that no layout is built.
    QTest::newRow("unknown") << "QMXX99"
                             << "" << 0 << QPoint();
}

void TestMainWindow::layoutTable()
{
    QFETCH(QString, orderNo);
    QFETCH(QString, picture);
    QFETCH(int, catalogueRow);
    QFETCH(QPoint, port4Combo);

    auto w = identified(orderNo);
    QCOMPARE(w->strDevicePicture, picture);
    QCOMPARE(msCurrInfoIndex, catalogueRow);
    QCOMPARE(w->pcContent->currentWidget(), w->tsFunctions);
    // A null position in the data stands for a model without a layout.
    const bool built = !port4Combo.isNull();
    QCOMPARE(w->hasPortControls(), built);
    // Device identity records exist with or without a layout.
    TSlaveStationInfo info;
    // Slave station record 7 can be copied even when no layout is built.
    QVERIFY(CopySlaveStationInfo(7, &info));
    QCOMPARE(info.PortIdx, 7);

    if (!built) {
        QVERIFY(w->findChild<QComboBox*>("cbbValidationMode0") == nullptr);
        QVERIFY(w->imgDevice->pixmap().isNull());
        return;
    }
    // Port 4's pin-4 combo lies at 157,419 in the alternating layout and at 613,256 in the split
    // one.
    QCOMPARE(combo(*w, "cbbFunctions44")->pos(), port4Combo);
    // portControls holds the same widgets that are found by name.
    QCOMPARE(w->portControls[4].cbbFunctions4, combo(*w, "cbbFunctions44"));
    // 18 controls per port: 5 + 4 + 2 + 7 on the four pages, and the port status mark beside
    // each "Slave" button.
    const auto onPage = [](QWidget* page) {
        // Only direct children are counted, so widgets nested inside a control do not count.
        return page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
    };
    // Over 8 ports this means 6 direct children per port on Functions (48/8), 4 on SafeState, 2 on
    // CycleTime and 7 on ValidationMode.
    QCOMPARE(onPage(w->tsFunctions), 48);
    QCOMPARE(onPage(w->tsSafeState), 32);
    QCOMPARE(onPage(w->tsCycleTime), 16);
    QCOMPARE(onPage(w->tsValidationMode), 56);
    QVERIFY(combo(*w, "cbbCycleTime7") != nullptr);
    QVERIFY(edit(*w, "edtValidationSerialNumber3") != nullptr);
    // The picture size is checked only when that resource exists.
    if (QFile::exists(QStringLiteral(":/") + picture))
        QCOMPARE(w->imgDevice->pixmap().size(), QSize(217, 594));
}

void TestMainWindow::cellPositions_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QPoint>("pos");

    // Alternating: even ports left, odd right. Split: ports 0-3 left, 4-7 right.
    QTest::newRow("alt port 1 pin-4 label") << "QMPL10"
                                            << "lblFunctions14" << QPoint(579, 262);
    QTest::newRow("alt port 7 slave") << "QMPL10"
                                      << "btnSlavePort7" << QPoint(796, 513);
    QTest::newRow("alt port 6 safe pin-2") << "QMPL10"
                                           << "cbbSafeState62" << QPoint(203, 525);
    QTest::newRow("alt port 3 cycle time") << "QMCL10"
                                           << "cbbCycleTime3" << QPoint(666, 352);
    QTest::newRow("alt port 0 serial") << "QMTL10"
                                       << "edtValidationSerialNumber0" << QPoint(108, 299);
    // Several models share each layout: QMCL10 and QMTL10 alternate like QMPL10, while QMEI10
    // splits like QMEL10.
    QTest::newRow("split port 1 pin-4 label") << "QMEL10"
                                              << "lblFunctions14" << QPoint(121, 339);
    QTest::newRow("split port 4 slave") << "QMEL10"
                                        << "btnSlavePort4" << QPoint(796, 273);
    QTest::newRow("split port 7 device ID") << "QMEL10"
                                            << "edtValidationDeviceID7" << QPoint(831, 493);
    QTest::newRow("split port 5 mode") << "QMEI10"
                                       << "cbbValidationMode5" << QPoint(564, 334);
}

void TestMainWindow::cellPositions()
{
    QFETCH(QString, orderNo);
    QFETCH(QString, control);
    QFETCH(QPoint, pos);

    auto w = identified(orderNo);
    // The object name encodes the port and pin, for example cbbSafeState62 for port 6, pin 2.
    auto* widget = w->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->pos(), pos);
}

void TestMainWindow::freeAndRebuild()
{
    auto w = identified("QMPL10");
    w->CreateEIPIO2019(); // built already: nothing happens
    // Still the alternating layout of QMPL10, so the call left the pages as they were.
    QCOMPARE(combo(*w, "cbbFunctions44")->pos(), QPoint(157, 419));

    // Removes the per-port controls from every page, the validation page included.
    w->FreeMasterGUI();
    QVERIFY(!w->hasPortControls());
    QVERIFY(w->findChild<QComboBox*>("cbbFunctions44") == nullptr);
    QVERIFY(w->tsValidationMode->findChildren<QWidget*>().isEmpty());

    // Builds the split layout even though the window was identified as QMPL10, so port 4's combo
    // moves to 613,256.
    w->CreateEIPIO2019();
    QCOMPARE(combo(*w, "cbbFunctions44")->pos(), QPoint(613, 256));
    // Exactly one combo has that name, so the old controls are gone, not merely hidden.
    QCOMPARE(w->findChildren<QComboBox*>("cbbFunctions44").size(), 1);
}

void TestMainWindow::bindValues_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("pin4");
    QTest::addColumn<int>("pin2Count");
    QTest::addColumn<bool>("slaveButtons");
    QTest::addColumn<int>("cycleTimes");

    const QString adv = "MainAdvanced";
    // An IO-Link master has all five pages, four pin-4 functions, Slave buttons and 84 cycle
    // times.
    QTest::newRow("IOLink") << "QMPL10"
                            << QStringList{"Functions", "SafeState", "CycleTime", "ValidationMode",
                                           adv}
                            << QStringList{"NO Input", "NC Input", "Output", "IO-Link"} << 3 << true
                            << 84;
    // A DI master shows only Functions and MainAdvanced, and has no cycle times.
    QTest::newRow("DI") << "QMCX10" << QStringList{"Functions", adv}
                        << QStringList{"NO Input", "NC Input", "Output"} << 3 << false << 0;
    // A DO master offers a single function on each pin.
    QTest::newRow("DO") << "QMTO10" << QStringList{"Functions", "SafeState", adv}
                        << QStringList{"Output"} << 1 << false << 0;
    // A DIDO master adds a universal input/output choice, so pin 2 has four items.
    QTest::newRow("DIDO") << "QMEX10" << QStringList{"Functions", "SafeState", adv}
                          << QStringList{"NO Input", "NC Input", "Output",
                                         "input/output (Universal)"}
                          << 4 << false << 0;
}

void TestMainWindow::bindValues()
{
    QFETCH(QString, orderNo);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, pin4);
    QFETCH(int, pin2Count);
    QFETCH(bool, slaveButtons);
    QFETCH(int, cycleTimes);

    auto w = identified(orderNo);
    QCOMPARE(visibleTabs(*w), tabs);
    for (int n = 0; n < 8; ++n) {
        const PortControls& c = w->portControls[n];
        QCOMPARE(items(c.cbbFunctions4), pin4);
        QCOMPARE(c.cbbFunctions2->count(), pin2Count);
        QCOMPARE(c.cbbFunctions4->currentIndex(), 0);
        QCOMPARE(c.cbbFunctions2->currentIndex(), 0);
        // isHidden is used because the window is never shown, where isVisible would be false for
        // every button.
        QCOMPARE(!c.btnSlavePort->isHidden(), slaveButtons);
        QCOMPARE(c.cbbCycleTime->count(), cycleTimes);
        // An empty combo has no current item, so its index is -1.
        QCOMPARE(c.cbbCycleTime->currentIndex(), cycleTimes > 0 ? 0 : -1);
        // Safe states start on Last Value and the validation mode on Compatible, whatever the
        // model.
        QCOMPARE(c.cbbSafeState4->currentText(), QStringLiteral("Last Value"));
        QCOMPARE(c.cbbSafeState2->currentText(), QStringLiteral("Last Value"));
        QCOMPARE(c.cbbValidationMode->currentText(), QStringLiteral("Compatible"));
        QVERIFY(!c.cbbFunctions4->isEditable());
    }
    if (cycleTimes > 0) {
        QComboBox* cycle = combo(*w, "cbbCycleTime5");
        QCOMPARE(cycle->itemText(0), QStringLiteral("automatic"));
        QCOMPARE(cycle->itemText(5), QStringLiteral("8.0mS"));
    }
}

void TestMainWindow::validationModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("states"); // vendor, device, serial: w editable, - read-only

    // Mode 0 makes all three edits read-only; Compatible leaves only the serial number read-only;
    // identical makes all three editable.
    QTest::newRow("No validation") << 0 << "---";
    QTest::newRow("Compatible") << 1 << "ww-";
    QTest::newRow("identical") << 2 << "www";
    // -1 clears the selection, and the states that mode 2 set remain.
    QTest::newRow("no selection keeps states") << -1 << "www";
}

void TestMainWindow::validationModes()
{
    QFETCH(int, mode);
    QFETCH(QString, states);

    auto w = identified("QMPL10");
    // Every port starts in Compatible.
    for (int n = 0; n < 8; ++n)
        QCOMPARE(editStates(*w, n), QStringLiteral("ww-"));

    // Mode 2 is set first, so the no-selection row shows that all-editable states are kept, rather
    // than the starting ones.
    combo(*w, "cbbValidationMode3")->setCurrentIndex(2);
    combo(*w, "cbbValidationMode3")->setCurrentIndex(mode);
    QCOMPARE(editStates(*w, 3), states);
    // Neighbouring ports keep their own states.
    QCOMPARE(editStates(*w, 2), QStringLiteral("ww-"));
    QCOMPARE(editStates(*w, 4), QStringLiteral("ww-"));
}

namespace {

// Port 3 with all three validation edits editable, on the shown page of an active window.
std::unique_ptr<TfrmMain> validationPage()
{
    auto w = identified("QMPL10");
    // Mode 2 makes all three of port 3's edits editable.
    combo(*w, "cbbValidationMode3")->setCurrentIndex(2);
    w->pcContent->setCurrentWidget(w->tsValidationMode);
    w->show();
    w->activateWindow();
    // Focus and key events need an active window; a null result tells the caller to fail.
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

QLineEdit* portEdit(TfrmMain& w, const QString& field)
{
    // For example, DeviceID gives edtValidationDeviceID3.
    return edit(w, QStringLiteral("edtValidation%1%2").arg(field).arg(3));
}

// Keys as a desktop delivers them: "<Ctrl+X>" carries the control character ^X, "<Backspace>"
// a backspace; anything outside angle brackets is typed as it stands.
void press(QWidget* widget, const QString& script)
{
    // Group 1 is a key name in angle brackets and group 2 a run of plain text; each match is one
    // or the other.
    static const QRegularExpression kToken(QStringLiteral("<([^>]+)>|([^<]+)"));
    for (auto it = kToken.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Plain text is typed character by character.
        if (m.capturedLength(2) > 0) {
            QTest::keyClicks(widget, m.captured(2));
            continue;
        }
        // The first key combination of the parsed name, for example Ctrl+A for <Ctrl+A>.
        const QKeyCombination keys = QKeySequence::fromString(m.captured(1))[0];
        const Qt::Key key = keys.key();
        const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
        if (modifiers.testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) {
            // Ctrl plus a letter carries the control character whose code is the letter's
            // position: Ctrl+A gives 1 and Ctrl+X gives 24 (0x18).
            const QString control(QChar(char16_t(key - Qt::Key_A + 1)));
            QTest::sendKeyEvent(QTest::Click, widget, key, control, modifiers);
        } else {
            QTest::keyClick(widget, key, modifiers);
        }
    }
}

} // namespace

void TestMainWindow::hexEditKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("clipboard"); // after the keys; "-" for not looked at

    // x, -, g and the space are dropped; a is kept lower case, as typed.
    QTest::newRow("non-hex dropped") << "VendorID"
                                     << ""
                                     << "x1-g2 a"
                                     << "12a"
                                     << "-";
    // A vendor ID holds four digits, so the fifth key is ignored.
    QTest::newRow("four digits at most") << "VendorID"
                                         << ""
                                         << "12aF9"
                                         << "12aF"
                                         << "-";
    // Each key is judged alone: the 0 was a digit when it was typed.
    QTest::newRow("0x typed key by key") << "DeviceID"
                                         << ""
                                         << "0x1234567"
                                         << "012345"
                                         << "-";
    QTest::newRow("Backspace") << "VendorID"
                               << "12ab"
                               << "<Backspace>"
                               << "12a"
                               << "-";
    QTest::newRow("Delete") << "DeviceID"
                            << "2aF"
                            << "<Home><Delete>"
                            << "aF"
                            << "-";
    // Select-all followed by c replaces the whole text.
    QTest::newRow("select all, type over") << "VendorID"
                                           << "12ab"
                                           << "<Ctrl+A>c"
                                           << "c"
                                           << "-";
    // Cut empties the edit and puts its text on the clipboard.
    QTest::newRow("cut") << "VendorID"
                         << "12ab"
                         << "<Ctrl+A><Ctrl+X>"
                         << ""
                         << "12ab";
    // Copy leaves 12 on the clipboard, and it is pasted after the existing text.
    QTest::newRow("copy and paste") << "DeviceID"
                                    << "12"
                                    << "<Ctrl+A><Ctrl+C><End><Ctrl+V>"
                                    << "1212"
                                    << "12";
    QTest::newRow("undo") << "VendorID"
                          << "12"
                          << "<Ctrl+A><Backspace><Ctrl+Z>"
                          << "12"
                          << "-";
    // A serial number takes any character, up to sixteen. Of the 20 typed, Sn-01 xyz! and ABCDEF
    // are kept.
    QTest::newRow("serial number takes any character") << "SerialNumber"
                                                       << ""
                                                       << "Sn-01 xyz!ABCDEFGHIJ"
                                                       << "Sn-01 xyz!ABCDEF"
                                                       << "-";
    QTest::newRow("serial number Backspace") << "SerialNumber"
                                             << "Sn-01"
                                             << "<Backspace>"
                                             << "Sn-0"
                                             << "-";
}

void TestMainWindow::hexEditKeys()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QString, clipboard);

    auto w = validationPage();
    QVERIFY(w);
    QLineEdit* e = portEdit(*w, field);
    e->setText(before);
    e->setFocus();
    // Cleared first, so the clipboard check sees only what these keys put there.
    QGuiApplication::clipboard()->clear();
    press(e, keys);
    QCOMPARE(e->text(), after);
    // A "-" in the data skips the clipboard check.
    if (clipboard != QLatin1String("-"))
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void TestMainWindow::focusKeysLeaveHexEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Tab from the vendor ID") << "VendorID" << int(Qt::Key_Tab) << 0;
    QTest::newRow("Tab from the device ID") << "DeviceID" << int(Qt::Key_Tab) << 0;
    QTest::newRow("Shift+Tab from the device ID")
        << "DeviceID" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier);
}

void TestMainWindow::focusKeysLeaveHexEdits()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    auto w = validationPage();
    QVERIFY(w);
    QLineEdit* e = portEdit(*w, field);
    e->setFocus();
    QCOMPARE(QApplication::focusWidget(), e);
    // Tab is delivered with its \t text, as a desktop sends it. The edit must pass it on so that
    // focus moves.
    QTest::sendKeyEvent(QTest::Click, e, Qt::Key(key), QStringLiteral("\t"),
                        Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget() != e);
    // Focus went to another widget, not nowhere.
    QVERIFY(QApplication::focusWidget() != nullptr);
}

void TestMainWindow::pasteIntoHexEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selected"); // the text before is selected
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");

    QTest::newRow("digits") << "VendorID"
                            << "" << false << false << "0B7D"
                            << "0B7D";
    // A leading 0x is stripped.
    QTest::newRow("0x in front") << "DeviceID"
                                 << "" << false << false << "0x00abcd"
                                 << "00abcd";
    // Spaces, colons, dashes and the line break between groups are stripped.
    QTest::newRow("groups") << "DeviceID"
                            << "" << false << false << " 00 AB:CD-\n"
                            << "00ABCD";
    // A 0x in front of each group is stripped too.
    QTest::newRow("0x in front of each group") << "VendorID"
                                               << "" << false << false << "0x0B 0X7D"
                                               << "0B7D";
    // The paste goes in at the cursor, which setText left at the end.
    QTest::newRow("beside the text") << "VendorID"
                                     << "12" << false << false << "ab"
                                     << "12ab";
    // The selection is replaced, so four digits fit.
    QTest::newRow("over the selection") << "VendorID"
                                        << "1234" << true << false << "0x0B7D"
                                        << "0B7D";
    // Eight digits exceed the six of a device ID, so the whole paste is refused rather than cut
    // short.
    QTest::newRow("too many digits: refused") << "DeviceID"
                                              << "" << false << false << "00ABCDEF"
                                              << "";
    // Three digits plus two exceed four.
    QTest::newRow("no room beside the text: refused") << "VendorID"
                                                      << "123" << false << false << "AB"
                                                      << "123";
    // A non-hex letter refuses the whole paste.
    QTest::newRow("words: refused") << "VendorID"
                                    << "12" << false << false << "ID 0B"
                                    << "12";
    // A prefix with no digit: the selected text stays.
    QTest::newRow("no digits: refused") << "VendorID"
                                        << "12" << true << false << "0x"
                                        << "12";
    // A read-only edit takes no paste at all.
    QTest::newRow("read-only edit") << "DeviceID"
                                    << "12" << false << true << "AB"
                                    << "12";
}

void TestMainWindow::pasteIntoHexEdits()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, selected);
    QFETCH(bool, readOnly);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);

    auto w = validationPage();
    QVERIFY(w);
    // Mode 0 makes port 3's edits read-only.
    if (readOnly)
        combo(*w, "cbbValidationMode3")->setCurrentIndex(0);
    QLineEdit* e = portEdit(*w, field);
    QGuiApplication::clipboard()->setText(clipboard);
    // Restores the starting text, selection and focus before each way of pasting.
    const auto reset = [&] {
        e->setText(before);
        if (selected)
            e->selectAll();
        e->setFocus();
    };

    // Every key of the platform that pastes.
    const QList<QKeySequence> pasteKeys = QKeySequence::keyBindings(QKeySequence::Paste);
    QVERIFY(!pasteKeys.isEmpty());
    for (const QKeySequence& keys : pasteKeys) {
        reset();
        // Only the first combination of each binding is pressed.
        QTest::keyClick(e, keys[0].key(), keys[0].keyboardModifiers());
        QCOMPARE(e->text(), after);
    }

    // Paste of the context menu.
    reset();
    // A keyboard context-menu event, as the menu key sends.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2),
                                e->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(e, &menuEvent);
    // The menu opened by the event is the active popup.
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        // Matched by prefix, because the text may carry a shortcut after the name.
        if (action->text().startsWith(QLatin1String("&Paste")))
            paste = action;
    }
    // A read-only edit's menu has no Paste entry.
    QCOMPARE(paste == nullptr, readOnly);
    if (paste != nullptr)
        paste->trigger();
    menu->close();
    QCOMPARE(e->text(), after);
}

void TestMainWindow::dropOnHexEdits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");

    QTest::newRow("digits") << "VendorID"
                            << "" << false << "0B7D" << true << "0B7D";
    QTest::newRow("0x in front") << "DeviceID"
                                 << "" << false << "0x00ABCD" << true << "00ABCD";
    // Dropped after 00, with the separator stripped.
    QTest::newRow("groups") << "DeviceID"
                            << "00" << false << "AB CD" << true << "00ABCD";
    // One digit plus six exceeds six, so the drop is refused.
    QTest::newRow("too many digits") << "DeviceID"
                                     << "1" << false << "00ABCD" << false << "1";
    QTest::newRow("words") << "VendorID"
                           << "" << false << "ID 0B" << false << "";
    QTest::newRow("read-only edit") << "VendorID"
                                    << "" << true << "0B7D" << false << "";
}

void TestMainWindow::dropOnHexEdits()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, readOnly);
    QFETCH(QString, dropped);
    QFETCH(bool, accepted);
    QFETCH(QString, after);

    auto w = validationPage();
    QVERIFY(w);
    if (readOnly)
        combo(*w, "cbbValidationMode3")->setCurrentIndex(0);
    QLineEdit* e = portEdit(*w, field);
    e->setText(before);
    QMimeData mime;
    mime.setText(dropped);
    // Past the end of the text: dropped text goes after it.
    const QPoint pos(e->width() - 3, e->height() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    // Enter, move and drop must each report the same acceptance, so a refused drag is refused from
    // its first event on.
    QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &move);
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(QPointF(pos), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    QCOMPARE(e->text(), after);
    // An accepted drop copies, so a dragging source keeps its text.
    if (accepted)
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
}

void TestMainWindow::inputMethodTextInHexEdits_data()
{
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("after");

    // Committed text goes in after the existing 12.
    QTest::newRow("digits") << "b1"
                            << "12b1";
    // One non-hex character refuses the whole commit, not just that character.
    QTest::newRow("not hex: refused") << "g1"
                                      << "12";
    QTest::newRow("0x: refused") << "0x"
                                 << "12";
}

void TestMainWindow::inputMethodTextInHexEdits()
{
    QFETCH(QString, committed);
    QFETCH(QString, after);

    auto w = validationPage();
    QVERIFY(w);
    QLineEdit* e = portEdit(*w, QStringLiteral("VendorID"));
    e->setText(QStringLiteral("12"));
    e->setFocus();
    // An input-method event with only a commit string, as when composition finishes.
    QInputMethodEvent event;
    event.setCommitString(committed);
    QApplication::sendEvent(e, &event);
    QCOMPARE(e->text(), after);
}

void TestMainWindow::pageChangeHidesTopPanel()
{
    auto w = identified("QMPL10");
    // The advanced page hides the top panel and the device picture, and any other page brings both
    // back; isHidden is used because the window is not shown.
    w->pcContent->setCurrentWidget(w->tsMainAdvanced);
    QVERIFY(w->pnlTop->isHidden());
    QVERIFY(w->imgDevice->isHidden());
    w->pcContent->setCurrentWidget(w->tsCycleTime);
    QVERIFY(!w->pnlTop->isHidden());
    QVERIFY(!w->imgDevice->isHidden());
}

void TestMainWindow::receivedBlocks()
{
    auto w = identified("QMPL10");
    QLineEdit* serial = edit(*w, "edtValidationSerialNumber2");
    // These values are set before the short block, to show that it leaves them alone.
    serial->setText("KEEP");
    combo(*w, "cbbCycleTime2")->setCurrentIndex(7);

    QByteArray block(32, '\0');
    // Byte 0 holds two bits of pin-4 function per port, port 0 in the lowest bits: 0x93 is 10 01
    // 00 11, giving ports 0 to 3 the codes 3, 0, 1 and 2.
    block[0] = char(0x93);
    block[6] = char(0x01); // pin-2 safe state of port 0: "1"
    receiveBlock(*w, block);
    QCOMPARE(combo(*w, "cbbFunctions04")->currentIndex(), 3);
    QCOMPARE(combo(*w, "cbbFunctions14")->currentIndex(), 0);
    QCOMPARE(combo(*w, "cbbFunctions24")->currentIndex(), 1);
    QCOMPARE(combo(*w, "cbbFunctions34")->currentIndex(), 2);
    QCOMPARE(combo(*w, "cbbSafeState02")->currentText(), QStringLiteral("1"));
    // A zero byte shows as 0.
    QCOMPARE(combo(*w, "cbbSafeState04")->currentText(), QStringLiteral("0"));
    // A 32-byte block leaves the validation page and the cycle times alone.
    QCOMPARE(serial->text(), QStringLiteral("KEEP"));
    QCOMPARE(combo(*w, "cbbCycleTime2")->currentIndex(), 7);
    QCOMPARE(combo(*w, "cbbValidationMode2")->currentIndex(), 1);

    // 224 bytes are the 32-byte head plus 8 port records of 24 bytes each; port n's record starts
    // at 32 + 24 × n.
    block = QByteArray(224, '\0');
    // Port 2's record holds cycle code 0x44, mode 01, vendor ID 34 12, device ID EF CD AB and the
    // serial text. The checks below read the IDs low byte first, as 1234 and ABCDEF.
    block.replace(32 + 24 * 2, 11, QByteArray::fromHex("44013412EFCDAB534E3031"));
    block[32 + 24 * 5] = char(0x45); // no cycle time has this byte
    // Port 5 gets mode 0, No validation, so its edits turn read-only.
    block[32 + 24 * 5 + 1] = char(0);
    block[32 + 24 * 6 + 1] = char(9); // no such mode
    // Set before the block, to show which values an unknown code leaves and which it clears.
    combo(*w, "cbbCycleTime5")->setCurrentIndex(3);
    combo(*w, "cbbValidationMode6")->setCurrentIndex(2);
    receiveBlock(*w, block);
    QCOMPARE(combo(*w, "cbbCycleTime2")->currentText(), QStringLiteral("8.0mS"));
    QCOMPARE(combo(*w, "cbbValidationMode2")->currentText(), QStringLiteral("Compatible"));
    QCOMPARE(edit(*w, "edtValidationVendorID2")->text(), QStringLiteral("1234"));
    QCOMPARE(edit(*w, "edtValidationDeviceID2")->text(), QStringLiteral("ABCDEF"));
    QCOMPARE(serial->text(), QStringLiteral("SN01"));
    // The unknown cycle code leaves index 3 in place.
    QCOMPARE(combo(*w, "cbbCycleTime5")->currentIndex(), 3);
    QCOMPARE(editStates(*w, 5), QStringLiteral("---"));
    // The unknown mode clears the selection, and port 6's edits stay as mode 2 left them.
    QCOMPARE(combo(*w, "cbbValidationMode6")->currentIndex(), -1);
    QCOMPARE(editStates(*w, 6), QStringLiteral("www"));
    // An all-zero record shows automatic and a vendor ID of 0000.
    QCOMPARE(combo(*w, "cbbCycleTime0")->currentText(), QStringLiteral("automatic"));
    QCOMPARE(edit(*w, "edtValidationVendorID7")->text(), QStringLiteral("0000"));
}

void TestMainWindow::codesWithoutItem()
{
    // A "DO" master offers one function per pin: code 2 has no item.
    auto w = identified("QMPO10");
    QByteArray block(32, '\0');
    // Port 0 gets pin-4 code 2, which has no item, so its selection clears; port 1's code 0 is the
    // one item.
    block[0] = char(0x02);
    block[2] = char(0xC0); // pin 2 of port 3
    receiveBlock(*w, block);
    QCOMPARE(combo(*w, "cbbFunctions04")->currentIndex(), -1);
    QCOMPARE(combo(*w, "cbbFunctions14")->currentIndex(), 0);
    // Code 3 for port 3's pin 2 has no item either.
    QCOMPARE(combo(*w, "cbbFunctions32")->currentIndex(), -1);
}

void TestMainWindow::blocksWithoutPortControls()
{
    auto w = identified("QMXX99");
    w->setStatusText(2, "before");
    // A full block of 0xFF bytes and both parameter buttons leave the window as it was: the status
    // text is unchanged and no controls appear.
    receiveBlock(*w, QByteArray(224, char(0xFF)));
    w->btnParameterRead->click();
    w->btnParameterWrite->click();
    QCOMPARE(w->statusText(2), QStringLiteral("before"));
    QVERIFY(!w->hasPortControls());
}

void TestMainWindow::passwordDialogCentredOnWindow()
{
#ifndef HAVE_PASSWORD_DIALOG
    QSKIP("built without the network and MAC page");
#else
    InitMasterStationInfo();
    TfrmMain w(LinkPorts{0, 9, 9, 100});
    // Created without an owner, as at start-up.
    TfrmPassword* dialog = new TfrmPassword;
    // The window is handed the dialog that it opens.
    w.setPasswordDialog(dialog);
    auto* label = w.findChild<QLabel*>(QStringLiteral("lblMACLabel"));
    // Without the MAC label there is nothing to click.
    if (label == nullptr)
        QSKIP("built without the network and MAC page");

    // Off the middle of the screen, so that the two placements differ.
    const QRect screen = w.screen()->availableGeometry();
    w.move(screen.topLeft());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pcContent->setCurrentWidget(w.tsMainAdvanced);
    // The window's centre must be more than 20 px from the screen's, or both placements would look
    // alike.
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) > 20);

    QPoint dialogCentre;
    bool opened = false;
    // Queued before the click, this runs once the modal dialog is processing events. It records
    // where the dialog is and rejects it, so the click returns.
    QTimer::singleShot(0, &w, [&] {
        if (auto* open = qobject_cast<TfrmPassword*>(QApplication::activeModalWidget())) {
            opened = true;
            dialogCentre = open->frameGeometry().center();
            open->reject();
        }
    });
    // A Ctrl+click on the MAC label opens the dialog.
    QTest::mouseClick(label, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QVERIFY(opened);
    const QPoint windowCentre = w.frameGeometry().center();
    // The dialog's centre must be within 2 px of the window's on both axes; the failure message
    // gives both centres.
    QVERIFY2(qAbs(dialogCentre.x() - windowCentre.x()) <= 2 &&
                 qAbs(dialogCentre.y() - windowCentre.y()) <= 2,
             qPrintable(QStringLiteral("dialog centre %1,%2; window centre %3,%4")
                            .arg(dialogCentre.x())
                            .arg(dialogCentre.y())
                            .arg(windowCentre.x())
                            .arg(windowCentre.y())));
    delete dialog;
#endif
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
