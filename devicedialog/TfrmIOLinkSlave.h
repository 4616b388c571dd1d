#pragma once

// Interface skeleton fixed by the lead; the device-dialog work fills it in. Names of members
// used by the main window must not change.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QTabWidget;
class QWidget;
class RetryTimer;
class TFrameSlave;

class TfrmIOLinkSlave : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmIOLinkSlave(QWidget* parent = nullptr);
    ~TfrmIOLinkSlave() override;

    // Identity edits, filled by the main window.
    QLineEdit* edtVendorName = nullptr;
    QLineEdit* edtVendorText = nullptr;
    QLineEdit* edtProductID = nullptr;
    QLineEdit* edtProductName = nullptr;
    QLineEdit* edtProductText = nullptr;
    QLineEdit* edtHardwareRev = nullptr;
    QLineEdit* edtSerialNumber = nullptr;
    QLineEdit* edtFirmwareRev = nullptr;
    QLineEdit* edtAppSpecific = nullptr;

    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr; // "Information"
    QWidget* cxTabSheet2 = nullptr; // "Visual  settings"
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;

    qint32 nPort = 0;
    QString strVendorID;
    bool bInited = false;
    TFrameSlave* frame1 = nullptr;
    TFrameSlave* frame2 = nullptr;

    // Third panel of the main window's status bar; installed by the main window.
    std::function<void(const QString&)> setStatusText;
    // Resend interval of Timer1 (3000 ms; tests shorten it).
    RetryTimer* Timer1 = nullptr;

    // Shows or hides the "Visual  settings" page (a tab widget hides pages by index).
    void setVisualPageVisible(bool visible);
    bool isVisualPageVisible() const;

    void LoadSlaveStationConf(const QString& ProductID);
    void ReadValue();
    // Frees both frames (sets the fields to none first) and drops a held second write.
    void freeFrames();
};
