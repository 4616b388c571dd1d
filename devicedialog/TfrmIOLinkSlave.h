#pragma once

#include "commissioning/WindowWrite.h"
#include "devicedialog/DeviceModelTable.h"
#include "deviceparameters/ParameterWrite.h"
#include "protocol/uProtocol.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <array>
#include <optional>

class ParametersPage;
class PinConfiguration;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;
class RetryTimer;
class TFrameSlave;

// The IO-Link device on one port: its identity, manual ISDU access by index and subindex,
// and for the maker's modules the channel configuration. Replies arrive as link events.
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
    QWidget* cxTabSheet1 = nullptr;        // "Information"
    QWidget* cxTabSheet2 = nullptr;        // "Visual  settings"
    ParametersPage* cxTabSheet3 = nullptr; // "Parameters"
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;

    // "Manual settings".
    QGroupBox* cxGroupBox1 = nullptr;
    QLineEdit* cxmskdtIndex = nullptr;
    QLineEdit* cxmskdtSubIndex = nullptr;
    QLineEdit* edtData = nullptr;
    QPushButton* btnManualRead = nullptr;
    QPushButton* btnManualWrite = nullptr;
    // Buttons of the "Visual  settings" page itself (under the frames).
    QPushButton* btnRead = nullptr;
    QPushButton* btnWrite = nullptr;
    QWidget* FlowPanel1 = nullptr;
    // Results of the dialog's own requests, under the pages: the main window's status bar is
    // covered while the dialog is open.
    QStatusBar* statDialog = nullptr;

    qint32 nPort = 0;
    QString strVendorID;
    bool bInited = false;
    // True when the latest request came from "Manual settings"; decides how replies are used.
    bool bManual = true;
    qint32 RetryCount = 0;
    // The request most recently sent; Timer1 resends it.
    quint8 szMsg[kRequestBufferLen] = {};
    // Output field of the latest index-0x41 reply.
    quint32 SingleVal65 = 0;
    qint32 msgLen = 0;
    // Second write of a two-field configuration write, sent on the first acknowledgement.
    quint8 NextSend[kRequestBufferLen] = {};
    qint32 NextLen = 0;

    // Device model: position 1 is the product ID before "with" (or all of it), position 2
    // the part after it. nTypeNum is the number of boxes taking part in reading and writing.
    QString ID1;
    QString ID2;
    qint32 nPort1 = 0;
    qint32 nPort2 = 0;
    qint32 nTypeNum1 = 0;
    qint32 nTypeNum2 = 0;
    QString nType1;
    QString nType2;
    // The frames shown in Panel1 and Panel2. When only position 2 has a model, its frame is
    // shown as frame1 (with the Read and Write buttons) and frame2 stays null.
    TFrameSlave* frame1 = nullptr;
    TFrameSlave* frame2 = nullptr;

    // Resend interval of Timer1 (3000 ms; tests shorten it).
    RetryTimer* Timer1 = nullptr;

    // Each ISDU and pin-configuration write goes to the recorder once its outcome is known.
    void setWriteRecorder(WriteRecorder recorder) { m_recorder = std::move(recorder); }
    // A write of the Parameters page, for the recorder.
    void recordParameterWrite(const ParameterWrite& write);
    // On: an acknowledged write is read back (ISDU read of the same index and subindex).
    void setVerifyWrites(bool verify) { m_verifyWrites = verify; }

    // Shows or hides the "Visual  settings" page (a tab widget hides pages by index).
    void setVisualPageVisible(bool visible);
    bool isVisualPageVisible() const;

    // Before the identity request for port: forgets the device shown last, down to the manual
    // fields, the status line, the caption and the size its frames gave the dialog.
    void prepareForPort(qint32 port);
    QString statusText() const;

    void LoadSlaveStationConf(const QString& ProductID);
    void ReadValue();
    // Takes both frames off the page (sets the fields to none) and drops a held second write.
    // The frames are kept for the next device of the same design.
    void freeFrames();

    // Fill the choices of every drop-down box of frame.
    void InitDI(TFrameSlave* frame);
    void InitDO(TFrameSlave* frame);
    void InitDIDO(TFrameSlave* frame);

    void btnManualReadClick();
    void btnManualWriteClick();
    void btnReadClick();
    void btnWriteClick();
    void Timer1Timer();
    // Link events 0x600 (wParam index, lParam subindex) and 0x609.
    void doReadSingle(quintptr wParam, qintptr lParam);
    void doWriteMessage();

protected:
    void customEvent(QEvent* event) override;

private:
    void buildInformationPage();
    void buildVisualPage();
    void showStatus(const QString& text);
    // Sends one request; one that finds no connection says so in the status.
    bool sendRequest(const quint8* buf, qint32 len);
    // Sends Timer1's request; a refused frame is reported once per request.
    bool sendTimed(bool first);
    // Timer1's request is now this frame.
    bool sendTimedFrame(const quint8* buf, qint32 len);
    // A write whose outcome is awaited from now on; a write still awaited before is settled.
    void beginWrite(quint16 index, quint8 subIndex, const QByteArray& data, bool pin);
    void finishWrite(CommissioningEntry::Acknowledgement acknowledgement,
                     CommissioningEntry::ReadBack readBack = CommissioningEntry::ReadBack::NotDone,
                     const QString& readBackValue = QString());
    // The awaited write was acknowledged; false when its read-back is now awaited.
    bool writeAcknowledged();
    // The read-back's answer; true when it was the read-back.
    bool takeReadBack(quint16 index, quint8 subIndex, const QByteArray& data);
    void requestUnanswered();
    // The held second half of a pin-configuration write goes out.
    void sendHeldHalf();
    // The result of a write shown once every part of it has its outcome.
    void showWriteResult();
    void inform(const QString& text);
    // The manual group's index and subindex fields hold text; a message box names an empty one.
    bool addressFieldsFilled();
    // Converts and checks the index and subindex fields; false after telling the user.
    bool readAddress(quint16* index, quint8* subIndex);
    bool hasDidoPosition() const;
    PinConfiguration pinConfiguration() const;
    void sendPinRead(quint16 index);
    int buildPinWrite(quint8* buf, quint16 index, quint32 field, int len) const;
    static QByteArray pinData(quint32 field, int len);
    void initChoices(TFrameSlave* frame, ChoiceKind choices);
    // The frame of model's design for Panel1 (panel 0) or Panel2 (panel 1), built on first use.
    TFrameSlave* frameFor(int panel, const DeviceModel& model);
    // Boxes beyond the channels that take part are never read or written: greyed, empty.
    void enableChannelBoxes();
    void placeFrame(TFrameSlave* frame, QWidget* panel);
    void layoutFrames();
    // Puts the status line under the page control and sizes the dialog around both.
    void sizeAroundPage(int dialogWidth);
    // Widens the page while "Parameters" is shown; the device's own width otherwise.
    void fitPageToTab();

    // frame1 holds the model of position 2 (position 1 has none).
    bool m_secondShownFirst = false;
    // The page and dialog widths of the device shown, before widening for "Parameters".
    int m_devicePageWidth = 0;
    int m_deviceDialogWidth = 0;
    // Rebuilding a frame for every device would leave new palette-cache entries for its boxes
    // behind each time; one frame per design and panel serves every opening.
    std::array<std::array<TFrameSlave*, kFrameKindCount>, 2> m_frames = {};
    // The request Timer1 resends: later requests of other paths take szMsg over.
    QByteArray m_timedRequest;

    WriteRecorder m_recorder;
    bool m_verifyWrites = false;
    struct PendingWrite
    {
        quint16 index = 0;
        quint8 subIndex = 0;
        QByteArray data;
        bool pin = false;
        bool readingBack = false;
        CommissioningEntry entry;
    };
    std::optional<PendingWrite> m_write;
    // Data of the held second half (NextSend) of a pin-configuration write.
    QByteArray m_nextData;
    // Read-back differences of the write shown last, in words.
    QStringList m_writeDifferences;
    bool m_writeUnverified = false;
    // The pin-configuration writes are sent once and only awaited: 4 of Timer1's intervals.
    QTimer* m_pinAckTimer = nullptr;
    // Data last read per port, index and subindex: the old value of a write.
    QHash<quint32, QByteArray> m_lastRead;
};
