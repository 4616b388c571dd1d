// The "Slave" buttons of the main window and the device dialog they open, against the
// simulated master on loopback.

#include "LinkRig.h"

#include "devicedialog/TfrmIOLinkSlave.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ParametersPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

constexpr int kTimeoutMs = 10000;

// Collects the nine identity line edits in a fixed order so one comparison covers them all, e.g.
// against QStringList(9, QString()) when every field has been cleared.
QStringList identityTexts(const TfrmIOLinkSlave& d)
{
    QStringList texts;
    for (const QLineEdit* e :
         {d.edtVendorName, d.edtVendorText, d.edtProductName, d.edtProductID, d.edtProductText,
          d.edtSerialNumber, d.edtHardwareRev, d.edtFirmwareRev, d.edtAppSpecific})
        texts << e->text();
    return texts;
}

// Reads the current message of the status bar named statDialog. The placeholder makes a missing
// bar fail comparisons against "read successed!" or an empty string, instead of dereferencing
// null.
QString dialogStatus(const TfrmIOLinkSlave& d)
{
    const auto* line = d.findChild<QStatusBar*>(QStringLiteral("statDialog"));
    return line != nullptr ? line->currentMessage() : QStringLiteral("<no status line>");
}

// What the dialog looked like while it was open.
struct DialogView
{
    QString title;
    // Starts at -1, as port does, so a view that was never captured fails every comparison with a
    // real page or port.
    int page = -1;
    bool visualPage = false;
    bool frame = false;
    QString productId;
    QString status;
    QString mainStatus;
    int width = 0;
    int port = -1;
    // The texts of the index, subindex and data fields used for manual access, in that order.
    QStringList manual;
};

// Fills the fields in declaration order, because the aggregate is initialised positionally. Tests
// call it from onOpen so that it captures the dialog while it is modal.
DialogView viewOf(const TfrmIOLinkSlave& d, const TfrmMain& main)
{
    return {d.windowTitle(),
            d.cxPageControl1->currentIndex(),
            d.isVisualPageVisible(),
            d.frame1 != nullptr,
            d.edtProductID->text(),
            dialogStatus(d),
            main.statusText(2),
            d.width(),
            d.nPort,
            {d.cxmskdtIndex->text(), d.cxmskdtSubIndex->text(), d.edtData->text()}};
}

} // namespace

class TestMainWindowSlave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyPort();
    void deviceOnPort_data();
    void deviceOnPort();
    void answerWhileOpen();
    void answersDuringTheHandlerAreIgnored();
    void preparedForTheNextDevice_data();
    void preparedForTheNextDevice();
    void portOfTheDeviceShown();
    void parametersPage();

private:
    // Readiness point for every test: the rig runs over UDP with the given order number, and the
    // window has handled exactly one kMsgReadPortFunction message before any Slave button is
    // clicked.
    bool connectRig(LinkRig& rig, const QString& orderNo = QStringLiteral("QMPL10"))
    {
        return rig.start(orderNo, Transport::Udp) &&
               QTest::qWaitFor([&] { return rig.messages(kMsgReadPortFunction) == 1; }, kTimeoutMs);
    }
};

// Port 6 has no device here, so the click must end in one message box. The dialog stays hidden and
// its identity fields and pages are reset.
void TestMainWindowSlave::emptyPort()
{
    LinkRig rig;
    QVERIFY(connectRig(rig));
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    // A stale text proves that the identity fields are cleared even though the dialog never opens.
    dialog.edtVendorName->setText("stale");
    ModalCloser closer;

    // The click sets nPort synchronously, before any answer arrives.
    rig.window->portControls[6].btnSlavePort->click();
    QCOMPARE(dialog.nPort, 6);
    QTRY_COMPARE(rig.lastRequest(), QByteArray::fromHex("68030001 06ABB216"));
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    QCOMPARE(closer.seen[0].className, QStringLiteral("QMessageBox"));
    QCOMPARE(closer.seen[0].text, QStringLiteral("IO-Link slave is not connectedr!"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(identityTexts(dialog), QStringList(9, QString()));
    QCOMPARE(dialog.cxPageControl1->currentIndex(), 0);
    QVERIFY(!dialog.isVisualPageVisible());
    // Waiting after the first box shows that no late answer raises a second one.
    QTest::qWait(100);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(rig.sim->violationCount(), 0);
}

void TestMainWindowSlave::deviceOnPort_data()
{
    QTest::addColumn<QString>("device"); // "maker", "foreign" or "state 5"
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("visualPage");
    QTest::addColumn<bool>("frame");
    QTest::addColumn<QString>("productId"); // shown in the identity page

    // A maker's module opens on page 1 with the visual page and frame; a foreign device with the
    // same identity stays on page 0 with neither.
    QTest::newRow("maker") << "maker"
                           << "Module(QS0410)" << 1 << true << true << "QS0410";
    QTest::newRow("foreign") << "foreign"
                             << "Module(QS0410)" << 0 << false << false << "QS0410";
    // No identity to show: the dialog names the port it is for.
    QTest::newRow("other state") << "state 5"
                                 << "Port 3" << 0 << false << false << "";
}

void TestMainWindowSlave::deviceOnPort()
{
    QFETCH(QString, device);
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(bool, visualPage);
    QFETCH(bool, frame);
    QFETCH(QString, productId);

    LinkRig rig;
    QVERIFY(connectRig(rig));
    // Port 3 is configured before the click. All rows share the same product name and id, so only
    // the device kind and state differ. A title such as "Module(QS0410)" is the product name
    // followed by the product id in parentheses.
    rig.sim->withEngine([&](SimEngine& e) {
        SimDevice d =
            device == "foreign" ? SimDevice::foreign(0x0001, "Module") : SimDevice::maker("QS0410");
        d.setIdentityText(SimDevice::ProductName, "Module");
        d.setIdentityText(SimDevice::ProductId, "QS0410");
        if (device == "state 5")
            d.setState(5);
        e.setDevice(3, d);
    });
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    rig.window->setStatusText(2, QStringLiteral("before"));
    ModalCloser closer;
    DialogView view;
    // Runs once the modal opens. For maker rows it first waits for the channel setup read to
    // report, so the captured status is the final one.
    closer.onOpen = [&](QWidget* modal) {
        if (modal != &dialog)
            return;
        // The channel setup read of the maker's modules reports in the dialog.
        if (frame)
            (void)QTest::qWaitFor([&] { return dialogStatus(dialog) == "read successed!"; },
                                  kTimeoutMs);
        view = viewOf(dialog, *rig.window);
    };

    // The dialog takes port 3 from the button before the identity answer is handled.
    rig.window->portControls[3].btnSlavePort->click();
    QCOMPARE(dialog.nPort, 3);
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    QCOMPARE(closer.seen[0].className, QStringLiteral("TfrmIOLinkSlave"));
    QCOMPARE(view.title, title);
    QCOMPARE(view.page, page);
    QCOMPARE(view.visualPage, visualPage);
    QCOMPARE(view.frame, frame);
    QCOMPARE(view.productId, productId);
    QCOMPARE(view.status, frame ? QStringLiteral("read successed!") : QString());
    // The main window's status bar lies behind the modal dialog.
    QCOMPARE(view.mainStatus, QStringLiteral("before"));
    // Each click sends exactly one identity request for its port.
    QCOMPARE(rig.requests(kFuncDeviceIdentity, 3), 1);
    // The maker's modules have their channel configuration read at once.
    QCOMPARE(rig.requests(kFuncIsdu, 3) > 0, frame);
    QCOMPARE(rig.sim->violationCount(), 0);
}

// An answer for another port that arrives while the dialog is modal must neither replace what it
// shows nor open a second dialog.
void TestMainWindowSlave::answerWhileOpen()
{
    LinkRig rig;
    QVERIFY(connectRig(rig));
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    ModalCloser closer;
    QString titleAfterSecondAnswer;
    closer.onOpen = [&](QWidget* modal) {
        if (modal != &dialog)
            return;
        // The answer to a second click, for the foreign device on port 4.
        QCoreApplication::postEvent(rig.window.get(),
                                    new LinkEvent(kMsgReadSlaveStationInfo, 1, 4));
        // The posted answer is delivered synchronously, inside the modal's event loop, before the
        // title is read.
        QCoreApplication::sendPostedEvents(rig.window.get());
        titleAfterSecondAnswer = dialog.windowTitle();
    };

    rig.window->portControls[0].btnSlavePort->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    QVERIFY(titleAfterSecondAnswer.endsWith(QStringLiteral("(QS0410)")));
    // Two messages: the answer to the port 0 click and the injected one.
    QCOMPARE(rig.messages(kMsgReadSlaveStationInfo), 2);
    QTest::qWait(100);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(dialog.edtProductID->text(), QStringLiteral("QS0410"));
}

// Three "no device" answers are posted for port 6 without any click. Only one box may result, even
// after 200 ms, so answers that arrive while the handler's box is open are dropped rather than
// queued.
void TestMainWindowSlave::answersDuringTheHandlerAreIgnored()
{
    LinkRig rig;
    QVERIFY(connectRig(rig));
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    ModalCloser closer;
    // A burst of "no device" answers: the second arrives while the first one's box is open.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(rig.window.get(),
                                    new LinkEvent(kMsgReadSlaveStationInfo, 0, 6));
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    QTest::qWait(200);
    QCOMPARE(closer.seen.size(), 1);
}

void TestMainWindowSlave::preparedForTheNextDevice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device"); // "maker", "foreign" or "state 5"
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");

    // Expected widths after a wider first dialog, whose width is 1012: 516 for a foreign device or
    // another state, 656 for a second maker module.
    QTest::newRow("foreign device") << 4 << "foreign"
                                    << "Sensor(PS-100)" << 516;
    QTest::newRow("other state") << 5 << "state 5"
                                 << "Port 5" << 516;
    QTest::newRow("another module") << 3 << "maker"
                                    << "Module(QS1712)" << 656;
}

// Opens the dialog for port 2, types manual access values without sending them, then opens it for
// another port. The second view must show the new port, title and width with the manual fields
// empty.
void TestMainWindowSlave::preparedForTheNextDevice()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    LinkRig rig;
    QVERIFY(connectRig(rig));
    rig.sim->withEngine([&](SimEngine& e) {
        SimDevice d =
            device == "foreign" ? SimDevice::foreign(0x0001, "Sensor") : SimDevice::maker("QS1712");
        d.setIdentityText(SimDevice::ProductName, device == "foreign" ? "Sensor" : "Module");
        d.setIdentityText(SimDevice::ProductId, device == "foreign" ? "PS-100" : "QS1712");
        if (device == "state 5")
            d.setState(5);
        e.setDevice(port, d);
    });
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    ModalCloser closer;
    QList<DialogView> views;
    closer.onOpen = [&](QWidget* modal) {
        if (modal != &dialog)
            return;
        views.append(viewOf(dialog, *rig.window));
        // Only the first opening waits and types; later openings just record their view.
        if (views.size() > 1)
            return;
        // Typed for the first device (the QS1310 with QS0410 on port 2), never sent.
        (void)QTest::qWaitFor([&] { return dialogStatus(dialog) == "read successed!"; },
                              kTimeoutMs);
        QTest::keyClicks(dialog.cxmskdtIndex, QStringLiteral("0x40"));
        QTest::keyClicks(dialog.cxmskdtSubIndex, QStringLiteral("0"));
        QTest::keyClicks(dialog.edtData, QStringLiteral("FFFF"));
    };

    rig.window->portControls[2].btnSlavePort->click();
    QTRY_COMPARE_WITH_TIMEOUT(views.size(), 1, kTimeoutMs);
    QCOMPARE(views[0].width, 1012);
    // The int column is cast to the index type of portControls.
    rig.window->portControls[std::size_t(port)].btnSlavePort->click();
    QTRY_COMPARE_WITH_TIMEOUT(views.size(), 2, kTimeoutMs);

    const DialogView& next = views[1];
    QCOMPARE(next.port, port);
    QCOMPARE(next.manual, QStringList(3, QString()));
    QTEST(next.title, "title");
    QTEST(next.width, "width");
    // Only the foreign and state 5 rows check status, page and visual page; the maker row checks
    // just port, manual fields, title and width.
    if (device != "maker") {
        QCOMPARE(next.status, QString());
        QCOMPARE(next.page, 0);
        QVERIFY(!next.visualPage);
    }
    QCOMPARE(rig.sim->violationCount(), 0);
}

// Two clicks in a row while replies are delayed by 100 ms. Whichever device the dialog ends up
// showing, its port, title and every later ISDU request must belong to that device.
void TestMainWindowSlave::portOfTheDeviceShown()
{
    LinkRig rig;
    QVERIFY(connectRig(rig));
    // Both identity requests leave before the first answer comes back.
    SimFaults slow;
    slow.replyDelayMs = 100;
    rig.sim->setFaults(slow);
    // Maps the product id the dialog shows to the port it came from, so either outcome of the race
    // is accepted.
    const QMap<QString, int> portOf = {{"QS1310", 1}, {"QS1310 with QS0410", 2}};
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    ModalCloser closer;
    DialogView view;
    closer.onOpen = [&](QWidget* modal) {
        if (modal != &dialog)
            return;
        (void)QTest::qWaitFor([&] { return dialogStatus(dialog) == "read successed!"; },
                              kTimeoutMs);
        // A manual read of the vendor name.
        QTest::keyClicks(dialog.cxmskdtIndex, QStringLiteral("16"));
        QTest::keyClicks(dialog.cxmskdtSubIndex, QStringLiteral("0"));
        // Index 16 with subindex 0 is the vendor name. The wait below ends once the data field
        // holds the answer.
        QTest::mouseClick(dialog.btnManualRead, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return !dialog.edtData->text().isEmpty(); }, kTimeoutMs);
        view = viewOf(dialog, *rig.window);
    };

    rig.window->portControls[1].btnSlavePort->click();
    rig.window->portControls[2].btnSlavePort->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    // Both identity answers are handled, even though only one dialog opened.
    QTRY_COMPARE_WITH_TIMEOUT(rig.messages(kMsgReadSlaveStationInfo), 2, kTimeoutMs);
    QVERIFY(portOf.contains(view.productId));
    // The port whose device the dialog displayed, taken from the product id in the captured view.
    const int shown = portOf.value(view.productId);
    QCOMPARE(view.port, shown);
    QCOMPARE(view.title.endsWith(QLatin1Char('(') + view.productId + QLatin1Char(')')), true);
    QVERIFY(!view.manual.at(2).isEmpty());
    // The channel setup read and the manual read both went to the device shown.
    QVERIFY(rig.requests(kFuncIsdu, shown) >= 3);
    // 3 - shown is the other clicked port: it gives 2 when port 1 was shown and 1 when port 2 was
    // shown.
    QCOMPARE(rig.requests(kFuncIsdu, 3 - shown), 0);
    QTest::qWait(100);
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(rig.sim->violationCount(), 0);
}

// The "Parameters" page reads the standard objects of the device shown, on the port of that
// device, and has room for its table only while it is the page shown.
void TestMainWindowSlave::parametersPage()
{
    LinkRig rig;
    QVERIFY(connectRig(rig));
    // Only port 5 gets a foreign device, with a known vendor name to compare against the parameter
    // table.
    rig.sim->withEngine([&](SimEngine& e) {
        SimDevice d = SimDevice::foreign(0x0001, "Sensor");
        d.setIdentityText(SimDevice::VendorName, "Example Sensors");
        e.setDevice(5, d);
    });
    TfrmIOLinkSlave dialog;
    rig.window->setDeviceDialog(&dialog);
    ModalCloser closer;
    int identityWidth = 0;
    int parametersWidth = 0;
    int widthBack = 0;
    QString vendorName;
    closer.onOpen = [&](QWidget* modal) {
        if (modal != &dialog)
            return;
        identityWidth = dialog.width();
        // Showing tab sheet 3 widens the dialog; going back to index 0 must restore the identity
        // width exactly.
        dialog.cxPageControl1->setCurrentWidget(dialog.cxTabSheet3);
        parametersWidth = dialog.width();
        const ParameterModel* model = dialog.cxTabSheet3->model();
        // Object 0x10, which is 16, is the same vendor name index that portOfTheDeviceShown reads
        // by hand. The wait ends when its entry reaches the Read state.
        const int row = model->rowOf(0x10);
        (void)QTest::qWaitFor(
            [&] { return model->entry(row).state == ParameterEntry::State::Read; }, kTimeoutMs);
        vendorName = model->entry(row).valueText;
        dialog.cxPageControl1->setCurrentIndex(0);
        widthBack = dialog.width();
    };

    rig.window->portControls[5].btnSlavePort->click();
    QTRY_COMPARE_WITH_TIMEOUT(closer.seen.size(), 1, kTimeoutMs);
    QCOMPARE(vendorName, QStringLiteral("Example Sensors"));
    QVERIFY(parametersWidth > identityWidth);
    QCOMPARE(widthBack, identityWidth);
    QVERIFY(rig.requests(kFuncIsdu, 5) > 0);
    // Ports 0 to 7 other than 5 must see no ISDU request, so the table is read only on the port of
    // the device shown.
    for (int other = 0; other < 8; ++other) {
        if (other != 5)
            QCOMPARE(rig.requests(kFuncIsdu, other), 0);
    }
    QCOMPARE(rig.sim->violationCount(), 0);
}

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestMainWindowSlave)
#include "tst_mainwindow_slave.moc"
