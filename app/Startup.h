#pragma once

#include "app/TFrmSplash.h"
#include "link/uProtocoProcessing.h"

#include <QImage>
#include <QString>

#include <future>
#include <memory>

class CommissioningLog;
class CommissioningWiring;
class TfrmIOLinkSlave;
class TfrmMain;
class TfrmPassword;

// The order in which the program brings up its windows and its link. The steps are separate
// so that tests can run them without the application's event loop.
class Startup
{
public:
    struct Options
    {
        LinkPorts ports;
        // Text the connect dialog's address field starts with; empty keeps its own default.
        QString masterAddress;
        // Adapter list of the connect dialog; empty: this machine's adapters.
        TFrmSplash::AdapterLister adapters;
        // A configuration file to show instead of a master until one is connected.
        QString configurationFile;
        // The connect dialog's picture, being decoded since the program started; without it
        // the dialog decodes its picture itself.
        std::shared_future<QImage> splashPicture;
    };

    explicit Startup(Options options = Options{});
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Creates the connect dialog, then the main window, the password dialog and the device
    // dialog (all hidden).
    void createWindows();
    // The connect dialog alone (hidden); a Connect or "Open configuration" pressed before the
    // other windows exist creates them first.
    void createConnectDialog();
    // The hidden windows; does nothing once they exist. Needs the connect dialog.
    void createHiddenWindows();
    // Shows the connect dialog modally and returns its result. Accepted: the dialog is hidden
    // and the main window shown. Otherwise the endpoints are stopped.
    int showConnectDialog();
    // The whole start-up followed by the event loop; returns the exit code. The connect dialog
    // is drawn first; the hidden windows are made right after its first paint.
    int run();

    TfrmMain* frmMain = nullptr;
    TfrmPassword* frmPassword = nullptr;
    TfrmIOLinkSlave* frmIOLinkSlave = nullptr;
    TFrmSplash* FrmSplash = nullptr;
    // Every write the windows and the configuration jobs send.
    std::unique_ptr<CommissioningLog> commissioningLog;
    CommissioningWiring* commissioning = nullptr;

private:
    Options m_options;
    bool m_bQuitOnLastWindowClosed = true;
    // The connect dialog asked for the file being opened.
    bool m_openForConnectDialog = false;
};
