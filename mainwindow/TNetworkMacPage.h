#pragma once

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpressionValidator;
class QTimer;
class TfrmPassword;

// The "MainAdvanced" page: the master's network settings and MAC address. Every request is
// sent once; the answers arrive as window messages 0x601 and 0x604, which the main window
// hands to doReadNetWorkMessage and doReadMACMessage.
class TNetworkMacPage : public QWidget
{
    Q_OBJECT
public:
    // setStatus(panel, text) writes a panel of the main window's status bar.
    explicit TNetworkMacPage(std::function<void(int panel, const QString& text)> setStatus,
                             QWidget* parent = nullptr);

    // How long a request of this page is waited for before panel 1 says "No answer" (12 s,
    // as long as the main window waits; tests shorten it).
    void setAnswerTimeout(int ms);
    bool isWaitingForAnswer() const;

    // Without a dialog the MAC write cannot be unlocked.
    void setPasswordDialog(TfrmPassword* dialog) { m_password = dialog; }

    QGroupBox* grpNetwork = nullptr;
    QLabel* lblIP = nullptr;
    QLineEdit* edtIP = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* edtMask = nullptr;
    QLabel* lblGateway = nullptr;
    QLineEdit* edtGateway = nullptr;
    QPushButton* btnReadNetwork = nullptr;
    QPushButton* btnWriteNetwork = nullptr;

    QGroupBox* cxGroupBox2 = nullptr;
    QLabel* lblMAC = nullptr;
    QLineEdit* edtMac = nullptr;
    QPushButton* btnReadMAC = nullptr;
    QPushButton* btnWriteMAC = nullptr;
    QLabel* lblMACLabel = nullptr;

public Q_SLOTS:
    void btnReadNetworkClick();
    void btnWriteNetworkClick();
    void doReadNetWorkMessage();
    void btnReadMACClick();
    void btnWriteMACClick();
    void doReadMACMessage();
    // The master acknowledged a network or MAC write.
    void doWriteAckMessage();
    // Only a click with Ctrl held unlocks or hides the MAC write.
    void lblMACLabelClick(Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createNetworkGroup();
    void createMacGroup();
    void setStatus(int panel, const QString& text);
    // Sends one request; one that finds no connection says so in the result panel.
    void sendOnce(const quint8* buf, int len);
    // True when the edit holds a whole dotted address; otherwise says so and focuses it.
    bool requireAddress(QLineEdit* edit, const QString& what);

    std::function<void(int, const QString&)> m_setStatus;
    QTimer* m_answerTimer = nullptr;
    TfrmPassword* m_password = nullptr;
    QRegularExpressionValidator* m_addressValidator = nullptr;
    QRegularExpressionValidator* m_macValidator = nullptr;
};
