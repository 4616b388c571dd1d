/*
 * Runs start-up in steps. The connect dialog is built first. The main window, the password and
 * device dialogs and the commissioning wiring follow in createHiddenWindows, reached from first
 * paint, from Connect or from "Open configuration", and built only once. Quit-on-last-window is
 * off while the dialog is up and restored after it closes. The windows are raw pointers that the
 * destructor deletes.
 */
#include "app/Startup.h"

#include "app/AfterFirstPaint.h"
#include "app/CommissioningWiring.h"
#include "commissioning/CommissioningLog.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "help/ToolTips.h"
#include "mainwindow/TfrmMain.h"
#include "mainwindow/TfrmPassword.h"
#include "widgets/PlatformError.h"

#include <QApplication>
#include <QLineEdit>

Startup::Startup(Options options) : m_options(std::move(options)) {}

Startup::~Startup()
{
    // The link error reporter set in createConnectDialog is cleared before any window is deleted.
    SetLinkErrorReporter({});
    delete FrmSplash;
    delete frmIOLinkSlave;
    delete frmPassword;
    delete frmMain;
}

void Startup::createWindows()
{
    createConnectDialog();
    createHiddenWindows();
}

void Startup::createConnectDialog()
{
    SetLinkErrorReporter(
        [](const QString& text) { ShowPlatformError(QApplication::activeWindow(), text); });
    ToolTips::install(QCoreApplication::instance());
    // Between the connect dialog closing and the main window showing no window is visible;
    // that must not count as the last window closed.
    m_bQuitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const QImage picture =
        m_options.splashPicture.valid() ? m_options.splashPicture.get() : QImage();
    FrmSplash = new TFrmSplash(nullptr, m_options.adapters, nullptr, picture);
    if (!m_options.masterAddress.isEmpty())
        FrmSplash->edtIP->setText(m_options.masterAddress);
    // Connect may come before the first-paint callback has run; the windows are then made on
    // demand and the main window is handed back.
    FrmSplash->setMasterWindowSource([this]() -> QObject* {
        createHiddenWindows();
        return frmMain;
    });
    // A file opened from the connect dialog or the command line shows the main window
    // offline; the connect dialog closes as if a master had been identified.
    m_openForConnectDialog = !m_options.configurationFile.isEmpty();
    QObject::connect(FrmSplash, &TFrmSplash::openConfigurationClicked, FrmSplash, [this] {
        createHiddenWindows();
        m_openForConnectDialog = true;
        frmMain->chooseConfigurationToOpen(FrmSplash);
    });
}

void Startup::createHiddenWindows()
{
    // Later calls do nothing, and so do calls before the connect dialog exists, since the wiring
    // and setConnectDialog take it.
    if (frmMain != nullptr || FrmSplash == nullptr)
        return;
    frmMain = new TfrmMain(m_options.ports);
    frmPassword = new TfrmPassword;
    frmIOLinkSlave = new TfrmIOLinkSlave;
    frmMain->setPasswordDialog(frmPassword);
    frmMain->setDeviceDialog(frmIOLinkSlave);
    frmMain->setConnectDialog(FrmSplash);

    commissioningLog = std::make_unique<CommissioningLog>();
    commissioning = new CommissioningWiring(frmMain, FrmSplash, commissioningLog.get());
    frmMain->setWriteRecorder(
        [log = commissioningLog.get()](const CommissioningEntry& entry) { log->append(entry); });
    QObject::connect(frmMain, &TfrmMain::verifyWritesChanged, frmMain, &TfrmMain::setVerifyWrites);
    // Pushes the current value once; the connection only covers later changes.
    frmMain->setVerifyWrites(frmMain->verifyWrites());

    // Only an open the dialog asked for, while the dialog is still shown, accepts the dialog and
    // shows the main window. The flag is cleared so later opens from the main window do nothing
    // here.
    QObject::connect(frmMain, &TfrmMain::configurationOpened, FrmSplash, [this] {
        if (!m_openForConnectDialog || !FrmSplash->isVisible())
            return;
        m_openForConnectDialog = false;
        FrmSplash->done(QDialog::Accepted);
        frmMain->show();
    });
    if (!m_options.configurationFile.isEmpty())
        frmMain->openConfigurationFile(m_options.configurationFile);
    // While the dialog waits for Connect: what showing the window needs whatever the model.
    frmMain->prepareToShow();
}

int Startup::showConnectDialog()
{
    // Accepted: pending events run before the dialog hides and the main window shows. Any other
    // result stops the socket server.
    const int result = FrmSplash->exec();
    if (result == QDialog::Accepted) {
        QCoreApplication::processEvents();
        FrmSplash->hide();
        frmMain->show();
    } else {
        UnInitSocketServer();
    }
    QGuiApplication::setQuitOnLastWindowClosed(m_bQuitOnLastWindowClosed);
    return result;
}

int Startup::run()
{
    createConnectDialog();
    // Made before exec, so the filter is in place for the dialog's first paint; it is a child of
    // the dialog and goes with it.
    new AfterFirstPaint(FrmSplash, [this] { createHiddenWindows(); });
    if (showConnectDialog() != QDialog::Accepted)
        return 0;
    return QApplication::exec();
}
