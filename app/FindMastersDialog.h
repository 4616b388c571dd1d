#pragma once

#include "session/MasterIdentity.h"
#include "session/MasterScanner.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class SessionHub;
class SessionTcp;

// Finds the masters in an address range the user gives (a TCP connection to each address and
// an order-number request, nothing registered; over UDP with the registration when the user
// asks for it) and lists them; choosing one hands its address back. The scan runs on the event loop
// and the session threads, never blocking this window.
class FindMastersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindMastersDialog(QWidget* parent = nullptr);
    ~FindMastersDialog() override;

    // The /24 network around adapterAddress, or around fallbackAddress when the adapter has no
    // IPv4 address; empty when neither is one.
    static QString defaultRange(const QString& adapterAddress, const QString& fallbackAddress);

    void setScanOptions(const MasterScanner::Options& options) { m_options = options; }
    const MasterScanner::Options& scanOptions() const { return m_options; }
    bool isScanning() const { return m_scanner != nullptr; }

    void done(int result) override;

    QLineEdit* edtRange = nullptr;
    QPushButton* btnScan = nullptr;
    QPushButton* btnStop = nullptr;
    QCheckBox* chkUdp = nullptr;
    QProgressBar* prgScan = nullptr;
    QLabel* lblStatus = nullptr;
    QTableWidget* tblMasters = nullptr;
    QPushButton* btnUse = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    void addressChosen(const QString& address);

private:
    void btnScanClick();
    void btnStopClick();
    void useRow(int row);
    void addMaster(const MasterIdentity& master);
    void showProgress(int done, int total);
    void endScan(const QString& outcome);
    void updateButtons();

    MasterScanner::Options m_options;
    std::unique_ptr<SessionTcp> m_tcp;
    std::unique_ptr<SessionHub> m_hub;
    MasterScanner* m_scanner = nullptr;
    int m_done = 0;
    int m_total = 0;
};
