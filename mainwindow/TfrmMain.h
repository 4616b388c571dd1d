#pragma once

// Members used by the start-up code and the device dialog keep their names.

#include "codecs/PortFunctionBlock.h"
#include "commissioning/PortStatus.h"
#include "commissioning/WindowWrite.h"
#include "configuration/ConfigurationChange.h"
#include "configuration/ConfigurationReader.h"
#include "mainwindow/PortControls.h"
#include "mainwindow/PortPageBuilder.h"
#include "protocol/uProtocol.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>

#include <array>
#include <functional>
#include <memory>

class ApplyConfirmDialog;
class CompareDialog;
class HexPasteFilter;
class LinkChannel;
class PortStatusReader;
class QAction;
class QMenu;
class QMenuBar;
class QDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QTabWidget;
class QTimer;
class RetryTimer;
class TNetworkMacPage;
class TfrmIOLinkSlave;
class TfrmPassword;
class TrafficWindow;
struct LinkPorts;

class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Creation runs FormCreate: endpoints (on the given ports), lock, cycle-time and pin lists.
    explicit TfrmMain(const LinkPorts& ports, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // What showing the window needs whatever master it shows: the logo decoded and scaled,
    // the style and fonts resolved and the glyphs drawn once. Done while the connect dialog
    // waits, so that the window appears sooner once a master has been identified.
    void prepareToShow();

    // The connect dialog that the first order number closes with the result OK.
    void setConnectDialog(QDialog* dialog);
    // The dialogs created at start-up.
    void setDeviceDialog(TfrmIOLinkSlave* dialog);
    void setPasswordDialog(TfrmPassword* dialog);

    // Every write of the window's Write buttons, the network and MAC page's and the device
    // dialog's is handed to the recorder once its outcome is known.
    void setWriteRecorder(WriteRecorder recorder);
    // Off: the writes are only acknowledged. On: each acknowledged write is read back and
    // compared, and the result shown where the write's result is shown.
    void setVerifyWrites(bool verify);
    bool isVerifyingWrites() const { return m_verifyWrites; }

    // Status bar panels: 1 connection state, 2 result of the last operation.
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // Resend interval of Timer1 (3000 ms; tests shorten it).
    RetryTimer* Timer1 = nullptr;

    // Window state.
    quint8 szMsg[kRequestBufferLen] = {};
    qint32 msgLen = 0;
    quint8 szUDP[kRequestBufferLen + kSlmpHeaderLen] = {};
    qint32 udpLen = 0;
    qint32 RetryCount = 0;
    bool InitMaster = false;
    // Resource name of the master picture chosen by the layout table; empty without a match.
    QString strDevicePicture;

    // Static controls.
    QStatusBar* statBar = nullptr;
    QTabWidget* pcContent = nullptr;
    QWidget* tsFunctions = nullptr;
    QWidget* tsSafeState = nullptr;
    QWidget* tsCycleTime = nullptr;
    QWidget* tsValidationMode = nullptr;
    QWidget* tsMainAdvanced = nullptr;
    QFrame* pnlTop = nullptr;
    QLabel* lblDeviceName = nullptr;
    QLineEdit* edtOrderNo = nullptr;
    QLabel* lblHardwareRev = nullptr;
    QLineEdit* edtHardwareVer = nullptr;
    QLabel* lblFirmwareRev = nullptr;
    QLineEdit* edtFirmwareVer = nullptr;
    QLabel* imgVendorLogo = nullptr;
    QPushButton* btnParameterRead = nullptr;
    QPushButton* btnParameterWrite = nullptr;
    QLabel* imgDevice = nullptr;
    // Content of tsMainAdvanced; null when that page is not part of the build.
    TNetworkMacPage* NetworkMacPage = nullptr;

    // The 144 per-port controls; empty until a page builder runs.
    std::array<PortControls, PortPageBuilder::kPortCount> portControls{};
    bool hasPortControls() const { return portControls[0].cbbFunctions4 != nullptr; }

    // Shell and identification.
    void FormCreate(const LinkPorts& ports);
    void FormClose();
    void SendFrame(const quint8* Msg, qint32 MsgLen);
    void Timer1Timer();
    void pcContentChange(int index);
    void LoadMasterStationConf(const QString& ProductID);
    void doConnectMessage(quintptr wParam, qintptr lParam);
    void doReadOrderNoMessage();
    void doReadHardwareVerMessage();
    void doReadFirmwareVerMessage();

    // Port pages.
    void InitMasterGUI();
    void FreeMasterGUI();
    void CreateProfinetIO2019();
    void CreateProfinet2019();
    void CreateEIPIO2019();
    void CreateEIP2019();
    void CreateCCIEIO2019();
    void CreateCCIE2019();
    void CreateECATIO2019();
    void CreateECAT2019();

    // Port-function block.
    void BindValues();
    void btnParameterReadClick();
    void btnParameterWriteClick();
    void doReadPortFunctionMessage(qintptr lParam);
    void doWriteMessage();
    void cbbValidationMode0PropertiesChange();
    void cbbValidationMode1PropertiesChange();
    void cbbValidationMode2PropertiesChange();
    void cbbValidationMode3PropertiesChange();
    void cbbValidationMode4PropertiesChange();
    void cbbValidationMode5PropertiesChange();
    void cbbValidationMode6PropertiesChange();
    void cbbValidationMode7PropertiesChange();
    // True when the key is to be discarded: it would type a character that is not a hex
    // digit. Editing, focus and shortcut keys pass.
    bool edtValidationLimitHexStringKeyPress(QKeyEvent* key);

    // Port status.
    void SlavePortClick(int nPort);
    void btnSlavePort0Click();
    void btnSlavePort1Click();
    void btnSlavePort2Click();
    void btnSlavePort3Click();
    void btnSlavePort4Click();
    void btnSlavePort5Click();
    void btnSlavePort6Click();
    void btnSlavePort7Click();
    void doReadSlaveStationInfo(quintptr wParam, qintptr lParam);

    // Configuration files. The menu's actions send nothing themselves: Save, Compare, Apply
    // and Report are signals for the code that talks to the master.
    enum class FileChoice
    {
        Open,
        Save,
        Report // the PDF of a commissioning report; its HTML goes beside it
    };
    // Supplies the file for an Open or Save instead of the file dialog; empty means cancelled.
    using FileChooser = std::function<QString(FileChoice)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    QMenuBar* mnuMain = nullptr;
    QAction* actSaveConfiguration = nullptr;
    QAction* actOpenConfiguration = nullptr;
    QMenu* menuRecent = nullptr;
    QAction* actClearRecent = nullptr;
    QAction* actCompareWithMaster = nullptr;
    QAction* actApplyToMaster = nullptr;
    QAction* actCommissioningReport = nullptr;
    QAction* actConnect = nullptr;
    QAction* actExit = nullptr;
    QAction* actVerifyWrites = nullptr;
    QMenu* menuView = nullptr;
    QAction* actTraffic = nullptr;
    QAction* actRefreshPorts = nullptr;
    QAction* actShowPortStatus = nullptr;
    QMenu* menuPortStatusInterval = nullptr;

    // Port status marks beside the "Slave" buttons (shown while "Show port status" is on).
    // Their reads go through a LinkChannel of their own, only while the window awaits no
    // answer; the window's send buttons wait meanwhile.
    std::array<QLabel*, PortPageBuilder::kPortCount> lblPortStatus{};
    bool showsPortStatus() const;
    // Reads every port's identity and its device's status now, or as soon as the window
    // awaits no answer of its own.
    void refreshPortStatus();
    // Stops a refresh in flight; the link's answers go to the windows again.
    void cancelPortStatusRefresh();
    bool isRefreshingPortStatus() const;
    const std::array<PortStatus, PortPageBuilder::kPortCount>& portStatus() const
    {
        return m_portStatus;
    }
    // The traffic window, made on first use.
    TrafficWindow* trafficWindow();

    // Shown while the pages show a file instead of a master.
    QLabel* lblOfflineBanner = nullptr;

    // The menu's setting (kept in the preferences); the application passes it to
    // setVerifyWrites.
    bool verifyWrites() const;
    // Identified: the port-function block has been read since the master answered.
    bool isMasterIdentified() const { return m_masterIdentified; }
    bool isShowingFile() const { return m_showingFile; }
    const MasterConfiguration& currentConfiguration() const { return m_configuration; }
    QString currentConfigurationPath() const { return m_configurationPath; }

    // Asks for a file (dialog or chooser) and opens it; parent defaults to this window.
    void chooseConfigurationToOpen(QWidget* parent = nullptr);
    // Reads the file off the GUI thread; see configurationOpened().
    void openConfigurationFile(const QString& path);
    // The comparison window (reused, not modal) showing changes against the current file.
    CompareDialog* showComparison(const QList<ConfigurationChange>& changes);
    // The confirmation, opened with open(); onApply runs when the user chooses "Apply".
    ApplyConfirmDialog* confirmApply(const QList<ConfigurationChange>& changes,
                                     std::function<void()> onApply);

Q_SIGNALS:
    // The port status marks have been filled from a refresh.
    void portStatusRefreshed();
    void verifyWritesChanged(bool verify);
    void saveConfigurationRequested(const QString& path);
    void compareRequested();
    void applyRequested();
    void reportRequested(const QString& pdfPath);
    // A file became the current configuration (and, offline, is shown).
    void configurationOpened();
    // A file could not be opened; text is what the error box says.
    void configurationOpenFailed(const QString& text);

protected:
    void customEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Arms Timer1 for the request's answer (resent three times, or only awaited) and sends it;
    // false when it did not leave.
    bool sendRequest(const quint8* Msg, qint32 MsgLen, bool resend);
    // The UDP path: wraps into szUDP and sends. A refused datagram is shown once per request;
    // a refused first send ends the request.
    bool sendDatagram(const quint8* Msg, qint32 MsgLen, bool first);
    // The TCP path: a first send that finds no connection says so in panel 2 and ends the
    // request.
    bool sendStream(const quint8* Msg, qint32 MsgLen, bool first);
    // Timer1 gave up on the request: panel 1 says so until the next answer.
    void requestUnanswered();
    void createStaticControls();
    void buildPortPages(PortLayout layout);
    // Reentrant: runs on another thread while the pages are built.
    static QImage decodeDevicePicture(const QString& name);
    void showDevicePicture(const QString& name, const QImage& picture);
    void loadVendorLogo();
    void applyValidationMode(int port);
    // True when every port whose validation mode checks the device has whole vendor and
    // device IDs; otherwise says which one is short and focuses it.
    bool requireCompleteValidationIds();
    // Run the handler of the port's control.
    void validationModeChanged(int port);
    void slavePortClicked(int port);
    void showDeviceDialog();
    void showPortFunctionBlock(const PortFunctionBlock& block);
    static bool hasLayout(const QString& orderNo);

    void createMenus();
    void createViewMenu();
    void addPortStatusSettings(QMenu* settings);
    void createPortStatusMarks();
    void showPortStatus(const std::array<PortStatus, PortPageBuilder::kPortCount>& ports);
    void finishPortStatusRefresh(const QList<PortStatus>& ports);
    bool awaitsOwnAnswer() const;
    void updatePortStatusActions();
    void schedulePortStatusTimer();
    void updateMenuState();
    void rebuildRecentMenu();
    void openRecent(const QString& path);
    void chooseFile(FileChoice kind, QWidget* parent, std::function<void(QString)> chosen);
    void saveConfigurationChosen(const QString& path);
    void configurationRead(const QString& path, const ConfigurationReadResult& result);
    void showConfigurationOffline(const MasterConfiguration& configuration,
                                  const QString& fileName);
    // Before a master's pages are built: the file's pages go, the buttons come back.
    void leaveFileView();
    void setSendButtonsEnabled(bool enabled);
    void setMasterIdentified(bool identified);
    void updateTitle();
    void showFileMessage(const QString& title, const QString& text);
    QWidget* dialogParent();
    // A block write has its outcome; the entry goes to the recorder.
    void
    finishBlockWrite(CommissioningEntry::Acknowledgement acknowledgement,
                     CommissioningEntry::ReadBack readBack = CommissioningEntry::ReadBack::NotDone,
                     const QString& readBackValue = QString());
    void blockWriteAcknowledged();
    void passWriteSettingsToDialog();
    void compareBlockReadBack(const QByteArray& read);

    QList<QLabel*> m_panels;
    QPointer<QDialog> m_connectDialog;
    QPointer<TfrmIOLinkSlave> m_slaveDialog;
    bool m_handlingIdentity = false;
    // The order number the port pages were last built for.
    QString m_layoutOrderNo;
    QSet<QObject*> m_hexEdits;
    HexPasteFilter* m_hexPaste = nullptr;
    bool m_formClosed = false;

    FileChooser m_fileChooser;
    QString m_baseTitle;
    MasterConfiguration m_configuration;
    QString m_configurationPath;
    bool m_masterIdentified = false;
    bool m_showingFile = false;
    // Only the newest open acts on its result.
    quint64 m_openGeneration = 0;
    QPointer<CompareDialog> m_compareDialog;
    WriteRecorder m_recorder;
    bool m_verifyWrites = false;
    enum class BlockWrite
    {
        None,
        Awaiting,    // sent, acknowledgement awaited
        ReadingBack, // acknowledged, read-back awaited
    };
    BlockWrite m_blockWrite = BlockWrite::None;
    CommissioningEntry m_blockEntry;
    QByteArray m_blockWritten;
    // The block as last read from the master; empty before the first read.
    QByteArray m_blockLastRead;

    QPointer<TrafficWindow> m_trafficWindow;
    std::unique_ptr<LinkChannel> m_portChannel;
    PortStatusReader* m_portReader = nullptr;
    std::array<PortStatus, PortPageBuilder::kPortCount> m_portStatus{};
    // The identification chain runs; its block read is followed by a port status read.
    bool m_identifying = false;
    bool m_portRefreshWanted = false;
    QTimer* m_portRefreshRetry = nullptr;
    QTimer* m_portStatusTimer = nullptr;
};
