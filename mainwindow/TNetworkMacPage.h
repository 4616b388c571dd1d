#pragma once

#include "commissioning/WindowWrite.h"

#include <QWidget>

#include <array>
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

    // Each network and MAC write goes to the recorder once its outcome is known.
    void setWriteRecorder(WriteRecorder recorder) { m_recorder = std::move(recorder); }
    // On: an acknowledged write is read back and compared.
    void setVerifyWrites(bool verify) { m_verifyWrites = verify; }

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
    bool sendOnce(const quint8* buf, int len);
    // The write in progress has its outcome; the entry goes to the recorder.
    void finishWrite(CommissioningEntry::Acknowledgement acknowledgement,
                     CommissioningEntry::ReadBack readBack = CommissioningEntry::ReadBack::NotDone,
                     const QString& readBackValue = QString());
    void startWrite(const CommissioningEntry& entry, const quint8* buf, int len);
    void answerTimedOut();
    // A read answer while a write's read-back is awaited.
    void compareReadBack(const QString& read, const QString& difference);
    // True when the edit holds a whole dotted address; otherwise says so and focuses it.
    bool requireAddress(QLineEdit* edit, const QString& what);

    std::function<void(int, const QString&)> m_setStatus;
    QTimer* m_answerTimer = nullptr;
    TfrmPassword* m_password = nullptr;
    QRegularExpressionValidator* m_addressValidator = nullptr;
    QRegularExpressionValidator* m_macValidator = nullptr;

    WriteRecorder m_recorder;
    bool m_verifyWrites = false;
    enum class WriteStage
    {
        None,
        Awaiting,    // sent, acknowledgement awaited
        ReadingBack, // acknowledged, read-back awaited
    };
    WriteStage m_writeStage = WriteStage::None;
    bool m_writingMac = false;
    CommissioningEntry m_writeEntry;
    // What the write sent: three addresses, or the MAC's six bytes.
    std::array<quint32, 3> m_writtenNetwork{};
    QString m_writtenMac;
    // The values as last read from the master; empty before the first read.
    QString m_lastNetwork;
    QString m_lastMac;
};
