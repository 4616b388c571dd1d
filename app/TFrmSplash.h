#pragma once

#include "link/MasterConnect.h"
#include "link/uAdapterInfo.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QPointer>

#include <functional>

class FindMastersDialog;
class LinkEvent;
class QCompleter;
class QHostAddress;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class RetryTimer;

// The connect dialog: chooses the local adapter, registers it with the master over UDP while
// the TCP client tries the same master, and repeats the registration until the master
// answers. The main window ends it with Accepted once the master has been identified; any
// other result means the program ends.
class TFrmSplash : public QDialog
{
    Q_OBJECT
public:
    // Fills the list with this machine's usable adapters; tests supply their own.
    using AdapterLister = std::function<void(TAdapterInfoList*)>;

    // masterWindow receives the link's notifications once Connect is pressed. picture is what
    // decodePicture() returned; without it the dialog decodes the picture itself.
    explicit TFrmSplash(QObject* masterWindow, AdapterLister adapters = {},
                        QWidget* parent = nullptr, const QImage& picture = QImage());
    ~TFrmSplash() override;

    // Where the master window comes from when Connect is pressed and none was given: start-up
    // makes the hidden windows after the dialog has been drawn, or at once for an early press.
    void setMasterWindowSource(std::function<QObject*()> source)
    {
        m_masterWindowSource = std::move(source);
    }

    // The dialog's picture; reentrant, so that start-up can decode it on another thread while
    // it builds the other windows. Null when the resource is missing.
    static QImage decodePicture();

    QLabel* Image1 = nullptr;
    QLabel* lblIP = nullptr;
    QLineEdit* edtIP = nullptr;
    QPushButton* btnConnect = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    // Opens a configuration file instead of a master; see openConfigurationClicked().
    QPushButton* btnOpenConfiguration = nullptr;
    // Lists the masters of a network (FindMastersDialog); the one chosen fills edtIP.
    QPushButton* btnFindMasters = nullptr;
    // Offers the addresses of the last Connects that a master answered; Down shows them all.
    QCompleter* cmpRecentIP = nullptr;
    // Registration resend, 3000 ms; stopped by the receive path when the master answers.
    RetryTimer* Timer1 = nullptr;
    // What to check when nothing has answered since Connect; hidden until tmrNoAnswer runs
    // out (10000 ms), hidden again by any answer or the next Connect.
    QLabel* lblNoAnswer = nullptr;
    QTimer* tmrNoAnswer = nullptr;

    void btnConnectClick();
    void Timer1Timer();
    void SpeedButton1Click();
    void doConnectMessage(const LinkEvent& event);
    void btnFindMastersClick();
    // Created by the first btnFindMastersClick().
    FindMastersDialog* findMastersDialog() const;

    void done(int result) override;

    // What the last Connect sent and the timer repeats.
    const RegistrationFrames& registrationFrames() const { return m_frames; }

Q_SIGNALS:
    void openConfigurationClicked();

protected:
    void customEvent(QEvent* event) override;
    // Watches the master window's notices while waiting: any of them is an answer.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The title-bar close, the system menu and Alt+F4 end the program; moving, minimising and
    // maximising are undone as far as the window system allows.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const AdapterLister& adapters);
    void FormDestroy();
    void ConnectTo(const QHostAddress& master, const QString& masterHost);
    void WaitForAnswer(const QString& masterHost);
    void ShowNoAnswer();
    void MasterAnswered();
    void LoadRecentAddresses();

    QObject* m_masterWindow;
    std::function<QObject*()> m_masterWindowSource;
    RegistrationFrames m_frames;
    // The address the last Connect went to, as typed.
    QString m_sWaitingFor;
    // Only the newest Connect may act on its name lookup.
    quint64 m_nLookup = 0;
    QPoint m_lockedPos;
    bool m_bPosLocked = false;
    // Where the dialog was last moved back from; the window system insisting on it wins.
    QPoint m_refusedPos;
    bool m_bSnapPending = false;
    QPointer<FindMastersDialog> m_findMasters;
};
