// Port status of TfrmMain: the "Slave" buttons and the device dialog.

#include "mainwindow/TfrmMain.h"

#include "devicedialog/TfrmIOLinkSlave.h"
#include "deviceparameters/ParametersPage.h"
#include "link/uProtocoProcessing.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QTabWidget>

namespace {

// Exact, case-sensitive comparison with the identified VendorID. A match shows the visual page and
// loads that product's configuration.
const QString kMakerVendorID = QStringLiteral("0B7D");

// Empties each identity field the dialog has; null edits are skipped.
void clearIdentity(TfrmIOLinkSlave* d)
{
    for (QLineEdit* edit :
         {d->edtVendorName, d->edtVendorText, d->edtProductText, d->edtProductID, d->edtProductName,
          d->edtSerialNumber, d->edtHardwareRev, d->edtFirmwareRev, d->edtAppSpecific}) {
        if (edit != nullptr)
            edit->clear();
    }
}

void setText(QLineEdit* edit, const QString& text)
{
    if (edit != nullptr)
        edit->setText(text);
}

// Copies each identity string into its field; setText skips any field the dialog lacks.
void showIdentity(TfrmIOLinkSlave* d, const TSlaveStationInfo& info)
{
    setText(d->edtVendorName, info.VendorName);
    setText(d->edtVendorText, info.VendorText);
    setText(d->edtProductName, info.ProductName);
    setText(d->edtProductID, info.ProductID);
    setText(d->edtProductText, info.ProductText);
    setText(d->edtSerialNumber, info.SerialNumber);
    setText(d->edtHardwareRev, info.HardwareRev);
    setText(d->edtFirmwareRev, info.FirmwareRev);
    setText(d->edtAppSpecific, info.AppSpecific);
}

void setActivePage(TfrmIOLinkSlave* d, int index)
{
    if (d->cxPageControl1 != nullptr)
        d->cxPageControl1->setCurrentIndex(index);
}

} // namespace

// The dialog receives the current recorder and verify setting at once.
void TfrmMain::setDeviceDialog(TfrmIOLinkSlave* dialog)
{
    m_slaveDialog = dialog;
    passWriteSettingsToDialog();
}

void TfrmMain::passWriteSettingsToDialog()
{
    if (m_slaveDialog == nullptr)
        return;
    m_slaveDialog->setWriteRecorder(m_recorder);
    m_slaveDialog->setVerifyWrites(m_verifyWrites);
}

void TfrmMain::btnSlavePort0Click()
{
    SlavePortClick(0);
}
void TfrmMain::btnSlavePort1Click()
{
    SlavePortClick(1);
}
void TfrmMain::btnSlavePort2Click()
{
    SlavePortClick(2);
}
void TfrmMain::btnSlavePort3Click()
{
    SlavePortClick(3);
}
void TfrmMain::btnSlavePort4Click()
{
    SlavePortClick(4);
}
void TfrmMain::btnSlavePort5Click()
{
    SlavePortClick(5);
}
void TfrmMain::btnSlavePort6Click()
{
    SlavePortClick(6);
}
void TfrmMain::btnSlavePort7Click()
{
    SlavePortClick(7);
}

// Ports outside 0..kPortCount-1 are ignored. Pending events run, without user input, so no second
// click can arrive before the request is built into szMsg and sent. The answer comes back in
// doReadSlaveStationInfo.
void TfrmMain::SlavePortClick(int nPort)
{
    if (nPort < 0 || nPort >= PortPageBuilder::kPortCount)
        return;
    if (TfrmIOLinkSlave* d = m_slaveDialog)
        d->prepareForPort(nPort);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    msgLen = MakeReadSlaveStationInfoFrame(szMsg, quint8(nPort));
    sendRequest(szMsg, msgLen, false);
}

// wParam carries the state (0: no device; 1 or 2: identity read) and lParam the port. Other
// nonzero states skip the identity but still open the dialog. The rollback clears
// m_handlingIdentity on every return.
void TfrmMain::doReadSlaveStationInfo(quintptr wParam, qintptr lParam)
{
    TfrmIOLinkSlave* d = m_slaveDialog;
    // An answer while the dialog is open (a second click) would rebuild what is on screen; one
    // arriving while this handler waits in a message box or prepares the dialog would nest.
    if ((d != nullptr && d->isVisible()) || m_handlingIdentity)
        return;
    const QScopedValueRollback<bool> handling(m_handlingIdentity, true);
    const quintptr state = wParam;
    // Resets the dialog to its first page with the visual page hidden, then tells the user that no
    // device is connected.
    if (state == 0) {
        if (d != nullptr) {
            clearIdentity(d);
            d->bInited = false;
            setActivePage(d, 0);
            d->setVisualPageVisible(false);
        }
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("IO-Link slave is not connectedr!"),
                                 QMessageBox::Ok);
        if (m_slaveDialog != nullptr && m_slaveDialog->isVisible())
            m_slaveDialog->reject();
        return;
    }
    // The dialog's requests go to the port of the device it shows, which need not be the port
    // clicked last.
    if (d == nullptr || lParam < 0 || lParam >= PortPageBuilder::kPortCount)
        return;
    const int port = int(lParam);
    d->prepareForPort(port);
    if (state == 1 || state == 2) {
        TSlaveStationInfo info;
        CopySlaveStationInfo(port, &info);
        showIdentity(d, info);
        d->cxTabSheet3->showDevice(quint8(port));
        d->strVendorID = info.VendorID;
        d->setWindowTitle(info.ProductName + QLatin1Char('(') + info.ProductID + QLatin1Char(')'));
        if (info.VendorID == kMakerVendorID) {
            d->setVisualPageVisible(true);
            setActivePage(d, 1);
            d->LoadSlaveStationConf(info.ProductID);
            // Events run here may clear m_slaveDialog, so it is checked again before ReadValue.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (m_slaveDialog == nullptr)
                return;
            d->ReadValue();
        } else {
            setActivePage(d, 0);
            d->setVisualPageVisible(false);
            if (d->cxPageControl1 != nullptr)
                d->cxPageControl1->update();
        }
    }
    // exec blocks until the dialog closes; answers arriving meanwhile are dropped by the
    // visibility check at the top.
    showDeviceDialog();
}

// Centres the dialog on the main window. A 400 x 300 dialog over an 800 x 600 window at (100, 50)
// goes to (300, 200).
void TfrmMain::showDeviceDialog()
{
    TfrmIOLinkSlave* d = m_slaveDialog;
    if (d == nullptr)
        return;
    const QRect main = frameGeometry();
    const QRect dialog = d->frameGeometry();
    d->move(main.left() + (main.width() - dialog.width()) / 2,
            main.top() + (main.height() - dialog.height()) / 2);
    d->exec();
}
