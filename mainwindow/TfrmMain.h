#pragma once

// Interface skeleton fixed by the lead; the main-window work fills it in. Members used by the
// start-up code and the device dialog must keep their names.

#include <QMainWindow>

class QDialog;
class QLabel;
class QStatusBar;
class RetryTimer;
class TfrmIOLinkSlave;
class TfrmPassword;
struct LinkPorts;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Creation runs FormCreate: endpoints (on the given ports), lock, cycle-time and pin lists.
    explicit TfrmMain(const LinkPorts& ports, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The connect dialog that the first order number closes with the result OK.
    void setConnectDialog(QDialog* dialog);
    // The dialogs created at start-up.
    void setDeviceDialog(TfrmIOLinkSlave* dialog);
    void setPasswordDialog(TfrmPassword* dialog);

    // Status bar panels: 1 connection state, 2 result of the last operation.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // Resend interval of Timer1 (3000 ms; tests shorten it).
    RetryTimer* Timer1 = nullptr;
};
