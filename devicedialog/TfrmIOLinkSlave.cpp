/*
 * Implements the per-port device dialog. The Information page shows identity fields and allows
 * manual ISDU reads and writes, the Visual settings page shows one or two cached device frames
 * whose boxes set the channel configuration, and the Parameters page sends its own frames.
 * Requests go out through SendMsg, and replies arrive as LinkEvent custom events: doReadSingle
 * copies the shared reply under curMasterCS, and doWriteMessage handles acknowledgements. A write
 * is tracked in m_write from beginWrite until finishWrite, which passes a CommissioningEntry to
 * m_recorder, and it is read back first when m_verifyWrites is set. prepareForPort resets the
 * dialog for a port, and LoadSlaveStationConf picks and lays out the frames for a product ID.
 */
#include "devicedialog/TfrmIOLinkSlave.h"

#include "codecs/IsduText.h"
#include "devicedialog/PinConfiguration.h"
#include "devicedialog/TFrameSlave.h"
#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ParametersPage.h"
#include "link/uProtocoProcessing.h"
#include "widgets/PlatformError.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace {

// doReadSingle turns channel-configuration replies into box selections only when strVendorID
// equals this text.
const QString kMakerVendorId = QStringLiteral("0B7D");
constexpr int kMinPageHeight = 530;
// The page height used by the constructor and prepareForPort; layoutFrames never goes below
// kMinPageHeight.
constexpr int kDesignPageHeight = 561;
// The page control's width while no device is shown, and the dialog's margin around it.
constexpr int kEmptyPageWidth = 510;
constexpr int kPageMargin = 6;
// The parameter table needs more room than a foreign device's identity page.
constexpr int kParametersPageWidth = 760;
// The status bar sits kStatusGap pixels below the page's bottom edge and is kStatusHeight pixels
// tall.
constexpr int kStatusGap = 2;
constexpr int kStatusHeight = 20;

// The index is written as four upper-case hex digits and the subindex in decimal: index 0x40,
// subindex 0 gives "ISDU 0x0040.0".
QString isduName(quint16 index, quint8 subIndex)
{
    return QStringLiteral("ISDU 0x%1.%2")
        .arg(QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper())
        .arg(subIndex);
}

QString hexText(const QByteArray& data)
{
    return BytestoHexString(reinterpret_cast<const quint8*>(data.constData()), int(data.size()));
}

// Packs the port's low byte into bits 24..31, the index into bits 8..23 and the subindex into bits
// 0..7. Port 3, index 0x41, subindex 2 gives 0x03004102. These keys index m_lastRead.
quint32 readKey(qint32 port, quint16 index, quint8 subIndex)
{
    return quint32(port & 0xFF) << 24 | quint32(index) << 8 | subIndex;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QPoint place)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->adjustSize();
    label->move(place);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// Builds all three pages, the status bar and the timers. curSlaveHandle is pointed at this dialog
// so that others can find it.
TfrmIOLinkSlave::TfrmIOLinkSlave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIOLinkSlave"));
    setWindowTitle(QStringLiteral("QS0410"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    setFont(tahoma);
    // Replaced at once by sizeAroundPage, which sizes the dialog around the page.
    setFixedSize(999, 567);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setGeometry(1, 4, 999, kDesignPageHeight);
    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("Information"));
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("Visual  settings"));
    buildInformationPage();
    buildVisualPage();
    cxTabSheet3 = new ParametersPage;
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));
    cxPageControl1->addTab(cxTabSheet3, QStringLiteral("Parameters"));
    // The lambda reads UsedUDP at each send, so a change of transport applies to later parameter
    // frames.
    cxTabSheet3->setFrameSender(
        [](const quint8* frame, quint32 len) { SendMsg(frame, len, UsedUDP.load()); });
    connect(cxTabSheet3->model(), &ParameterModel::writeFinished, this,
            [this](const ParameterWrite& write) { recordParameterWrite(write); });
    statDialog = new QStatusBar(this);
    statDialog->setObjectName(QStringLiteral("statDialog"));
    statDialog->setSizeGripEnabled(false);
    sizeAroundPage(999);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this] { fitPageToTab(); });

    // Timer1 repeats a timed request every 3000 ms until it is stopped; it signals unanswered once
    // it stops retrying.
    Timer1 = new RetryTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->registerIn(&curSlaveTimer);
    connect(Timer1, &RetryTimer::timeout, this, &TfrmIOLinkSlave::Timer1Timer);
    connect(Timer1, &RetryTimer::unanswered, this, &TfrmIOLinkSlave::requestUnanswered);
    // Guards pin writes, which go out untimed: if the timer runs out before an acknowledgement and
    // no read-back has started, the write is recorded as not acknowledged.
    m_pinAckTimer = new QTimer(this);
    m_pinAckTimer->setSingleShot(true);
    connect(m_pinAckTimer, &QTimer::timeout, this, [this] {
        if (m_write && m_write->pin && !m_write->readingBack)
            finishWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    });

    SingleVal65 = 0;
    bInited = false;
    curSlaveHandle.set(this);
    RetryCount = 0;
    bManual = true;
}

// The handle is cleared only while it still points here, so a registration made by another dialog
// is kept.
TfrmIOLinkSlave::~TfrmIOLinkSlave()
{
    if (curSlaveHandle.get() == this)
        curSlaveHandle.clear();
    Timer1->stop();
    // Frames are only hidden; as children of the panels they are freed along with the dialog.
    freeFrames();
}

void TfrmIOLinkSlave::buildInformationPage()
{
    struct IdentityRow
    {
        const char* label;
        const char* caption;
        QLineEdit* TfrmIOLinkSlave::*edit;
        const char* editName;
        int top;
    };
    // Each row names the member that receives its edit, so the loop can fill all nine fields.
    static const IdentityRow rows[] = {
        {"lblVendorName", "VendorName:", &TfrmIOLinkSlave::edtVendorName, "edtVendorName", 32},
        {"lblVendorText", "VendorText:", &TfrmIOLinkSlave::edtVendorText, "edtVendorText", 62},
        {"cxLabel1", "ProductID:", &TfrmIOLinkSlave::edtProductID, "edtProductID", 90},
        {"lblProductID", "ProductName:", &TfrmIOLinkSlave::edtProductName, "edtProductName", 122},
        {"lblProductText", "ProductText :", &TfrmIOLinkSlave::edtProductText, "edtProductText",
         152},
        {"lblHardwareRev", "HardwareRev:", &TfrmIOLinkSlave::edtHardwareRev, "edtHardwareRev", 182},
        {"lblSerialNumber", "SerialNumber:", &TfrmIOLinkSlave::edtSerialNumber, "edtSerialNumber",
         212},
        {"lblFirmwareRev", "FirmwareRev:", &TfrmIOLinkSlave::edtFirmwareRev, "edtFirmwareRev", 242},
        {"lblAppSpecific", "AppSpecific:", &TfrmIOLinkSlave::edtAppSpecific, "edtAppSpecific", 272},
    };
    for (const IdentityRow& row : rows) {
        QLineEdit* edit =
            makeEdit(cxTabSheet1, QString::fromLatin1(row.editName), QRect(115, row.top, 331, 21));
        edit->setReadOnly(true);
        this->*row.edit = edit;
        // The caption is placed 3 px below the edit's top so its text lines up with the edit's
        // text.
        makeLabel(cxTabSheet1, QString::fromLatin1(row.label), QString::fromLatin1(row.caption),
                  QPoint(20, row.top + 3));
    }

    cxGroupBox1 = new QGroupBox(QStringLiteral("Manual settings"), cxTabSheet1);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setGeometry(66, 318, 317, 171);
    makeLabel(cxGroupBox1, QStringLiteral("cxLabel90"), QStringLiteral("Index:"), QPoint(40, 28));
    cxmskdtIndex = makeEdit(cxGroupBox1, QStringLiteral("cxmskdtIndex"), QRect(112, 25, 121, 21));
    makeLabel(cxGroupBox1, QStringLiteral("cxLabel91"), QStringLiteral("Subindex:"),
              QPoint(40, 58));
    cxmskdtSubIndex =
        makeEdit(cxGroupBox1, QStringLiteral("cxmskdtSubIndex"), QRect(112, 55, 121, 21));
    makeLabel(cxGroupBox1, QStringLiteral("cxLabel92"), QStringLiteral("Data:"), QPoint(40, 88));
    edtData = makeEdit(cxGroupBox1, QStringLiteral("edtData"), QRect(112, 85, 121, 21));
    btnManualRead = makeButton(cxGroupBox1, QStringLiteral("btnManualRead"), QStringLiteral("Read"),
                               QRect(71, 123, 67, 25));
    btnManualWrite = makeButton(cxGroupBox1, QStringLiteral("btnManualWrite"),
                                QStringLiteral("Write"), QRect(169, 123, 64, 25));
    connect(btnManualRead, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnManualReadClick);
    connect(btnManualWrite, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnManualWriteClick);
}

void TfrmIOLinkSlave::buildVisualPage()
{
    // These page buttons are hidden behind FlowPanel1 once it is raised; the frame in Panel1
    // carries the buttons the user sees.
    btnRead = makeButton(cxTabSheet2, QStringLiteral("btnRead"), QStringLiteral("Read"),
                         QRect(566, 71, 67, 25));
    btnWrite = makeButton(cxTabSheet2, QStringLiteral("btnWrite"), QStringLiteral("Write"),
                          QRect(566, 102, 67, 25));
    connect(btnRead, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnReadClick);
    connect(btnWrite, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnWriteClick);

    // The flow panel fills the page and hides the page's own buttons; the panels follow
    // each other from the left.
    FlowPanel1 = new QWidget(cxTabSheet2);
    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    FlowPanel1->setAutoFillBackground(true);
    auto* pageLayout = new QVBoxLayout(cxTabSheet2);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSizeConstraint(QLayout::SetNoConstraint);
    pageLayout->addWidget(FlowPanel1);
    auto* flow = new QHBoxLayout(FlowPanel1);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    flow->setSizeConstraint(QLayout::SetNoConstraint);
    Panel1 = new QWidget(FlowPanel1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Fixed at a frame's default size until placeFrame resizes the panel to the frame it shows.
    Panel1->setFixedSize(480, 530);
    Panel2 = new QWidget(FlowPanel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedSize(480, 530);
    flow->addWidget(Panel1, 0, Qt::AlignTop);
    flow->addWidget(Panel2, 0, Qt::AlignTop);
    // The stretch takes the leftover width so that both panels stay packed to the left.
    flow->addStretch(1);
    FlowPanel1->raise();
}

void TfrmIOLinkSlave::setVisualPageVisible(bool visible)
{
    cxPageControl1->setTabVisible(cxPageControl1->indexOf(cxTabSheet2), visible);
}

bool TfrmIOLinkSlave::isVisualPageVisible() const
{
    return cxPageControl1->isTabVisible(cxPageControl1->indexOf(cxTabSheet2));
}

// Frames are hidden rather than deleted because m_frames keeps them for reuse by frameFor.
void TfrmIOLinkSlave::freeFrames()
{
    // A held write belongs to the device these frames showed.
    NextLen = 0;
    m_secondShownFirst = false;
    // Both fields are nulled, so the dialog shows no device until LoadSlaveStationConf fills them
    // again.
    for (TFrameSlave** field : {&frame1, &frame2}) {
        TFrameSlave* frame = *field;
        *field = nullptr;
        if (frame != nullptr)
            frame->hide();
    }
}

// Clears everything tied to the previous device: identity and manual fields, frames, status, the
// remembered reads and the Visual settings tab.
void TfrmIOLinkSlave::prepareForPort(qint32 port)
{
    for (QLineEdit* edit : {edtVendorName, edtVendorText, edtProductText, edtProductID,
                            edtProductName, edtSerialNumber, edtHardwareRev, edtFirmwareRev,
                            edtAppSpecific, cxmskdtIndex, cxmskdtSubIndex, edtData})
        edit->clear();
    bInited = false;
    freeFrames();
    showStatus(QString());
    m_lastRead.clear();
    nPort = port;
    setWindowTitle(QStringLiteral("Port %1").arg(port));
    cxPageControl1->setCurrentIndex(0);
    setVisualPageVisible(false);
    Panel2->hide();
    // Resized before sizeAroundPage, which takes the page's current width as the device width.
    cxPageControl1->resize(kEmptyPageWidth, kDesignPageHeight);
    sizeAroundPage(kEmptyPageWidth + kPageMargin);
    update();
}

// Stores the device's page and dialog widths as the base that fitPageToTab widens for the
// Parameters tab.
void TfrmIOLinkSlave::sizeAroundPage(int dialogWidth)
{
    m_devicePageWidth = cxPageControl1->width();
    m_deviceDialogWidth = dialogWidth;
    fitPageToTab();
}

// Widens the page only while the Parameters tab is current, then puts the status bar under it.
// With a 510 px page and a 516 px dialog, the Parameters tab gives 250 extra: a 760 px page and a
// 766 px dialog. A page 561 high at top 4 ends at 564, so the status bar starts at 567 and the
// dialog is 587 high.
void TfrmIOLinkSlave::fitPageToTab()
{
    const bool parameters = cxPageControl1->currentWidget() == cxTabSheet3;
    const int extra = parameters ? std::max(0, kParametersPageWidth - m_devicePageWidth) : 0;
    cxPageControl1->resize(m_devicePageWidth + extra, cxPageControl1->height());
    const int dialogWidth = m_deviceDialogWidth + extra;
    const int statusTop = cxPageControl1->geometry().bottom() + 1 + kStatusGap;
    setFixedSize(dialogWidth, statusTop + kStatusHeight);
    statDialog->setGeometry(0, statusTop, dialogWidth, kStatusHeight);
    // A hidden window keeps the size it was last shown with, and the platform may still report
    // that size back, which would resize the dialog to the previous device's; told the new
    // size now, its latest report is this one.
    if (QWindow* window = windowHandle(); window != nullptr && !isVisible())
        window->resize(size());
}

QString TfrmIOLinkSlave::statusText() const
{
    return statDialog->currentMessage();
}

// Empty text clears the line as usual; only a repeat of non-empty text is cleared first.
void TfrmIOLinkSlave::showStatus(const QString& text)
{
    // A second result with the same text is still a new result, not a line left as it was.
    if (!text.isEmpty() && statDialog->currentMessage() == text)
        statDialog->clearMessage();
    statDialog->showMessage(text);
}

// Only a missing connection is reported in the status line; other failures just return false.
bool TfrmIOLinkSlave::sendRequest(const quint8* buf, qint32 len)
{
    SendFailure failure = SendFailure::None;
    if (SendMsg(buf, quint32(len), UsedUDP.load(), &failure))
        return true;
    if (failure == SendFailure::NoConnection)
        showStatus(NotSentText());
    return false;
}

void TfrmIOLinkSlave::inform(const QString& text)
{
    QMessageBox::information(this, QStringLiteral("Information"), text, QMessageBox::Ok);
}

// For a single read, wParam carries the index and lParam the subindex of the reply that raised the
// event.
void TfrmIOLinkSlave::customEvent(QEvent* event)
{
    if (!LinkEvent::isLinkMessage(event)) {
        QDialog::customEvent(event);
        return;
    }
    const auto* message = static_cast<const LinkEvent*>(event);
    if (int(event->type()) == kMsgReadSingle)
        doReadSingle(message->wParam(), message->lParam());
    else if (int(event->type()) == kMsgWrite)
        doWriteMessage();
}

// Manual ISDU access

bool TfrmIOLinkSlave::readAddress(quint16* index, quint8* subIndex)
{
    // Reports the first field that does not parse and stops there, so the subindex is not checked
    // when the index fails.
    qint32 values[2] = {};
    QLineEdit* edits[2] = {cxmskdtIndex, cxmskdtSubIndex};
    for (int i = 0; i < 2; ++i) {
        if (!TextToInt(edits[i]->text(), &values[i])) {
            ShowPlatformError(
                this, QStringLiteral("'%1' is not a valid integer value").arg(edits[i]->text()));
            return false;
        }
    }
    // The request has room for 16 and 8 bits; cutting the value would address another
    // parameter.
    if (values[0] < 0 || values[0] > 0xFFFF) {
        inform(QStringLiteral("Index must be between 0 and 65535!"));
        return false;
    }
    if (values[1] < 0 || values[1] > 0xFF) {
        inform(QStringLiteral("Subindex must be between 0 and 255!"));
        return false;
    }
    *index = quint16(values[0]);
    *subIndex = quint8(values[1]);
    return true;
}

// Checked before readAddress, so an empty field gets the prompt instead of a parse error.
bool TfrmIOLinkSlave::addressFieldsFilled()
{
    if (cxmskdtIndex->text().isEmpty()) {
        inform(QStringLiteral("Please enter Index value!"));
        return false;
    }
    if (cxmskdtSubIndex->text().isEmpty()) {
        inform(QStringLiteral("Please enter cxmskdtSubIndex value!"));
        return false;
    }
    return true;
}

// bManual makes the reply go to the manual fields. This read is sent once, without Timer1 resends.
void TfrmIOLinkSlave::btnManualReadClick()
{
    showStatus(QString());
    if (!addressFieldsFilled())
        return;
    bManual = true;
    quint16 index = 0;
    quint8 subIndex = 0;
    if (!readAddress(&index, &subIndex))
        return;
    msgLen = MakeReadSingleFrame(szMsg, quint8(nPort), index, subIndex);
    sendRequest(szMsg, msgLen);
}

// The checks run in order: data present, valid hex, not only blanks, within kMaxIsduWriteData,
// then the address. Only a write that passes all of them resets the summary and is tracked.
void TfrmIOLinkSlave::btnManualWriteClick()
{
    showStatus(QString());
    if (!addressFieldsFilled())
        return;
    if (edtData->text().isEmpty()) {
        inform(QStringLiteral("Please enter edt Data value!"));
        return;
    }
    QByteArray data;
    switch (HexTextToBytes(edtData->text(), &data)) {
    case HexTextError::NotHexadecimal:
        inform(QStringLiteral("Data must be hexadecimal: digits 0-9 and A-F, such as 01 02 0A!"));
        return;
    case HexTextError::OddDigitCount:
        inform(QStringLiteral("Data needs two hexadecimal digits per byte, such as 01 02 0A!"));
        return;
    case HexTextError::None:
        break;
    }
    // Blanks only: nothing was typed.
    if (data.isEmpty()) {
        inform(QStringLiteral("Please enter edt Data value!"));
        return;
    }
    if (data.size() > kMaxIsduWriteData) {
        inform(QStringLiteral("Data is too long! At most %1 bytes can be written.")
                   .arg(kMaxIsduWriteData));
        return;
    }
    quint16 index = 0;
    quint8 subIndex = 0;
    if (!readAddress(&index, &subIndex))
        return;
    bManual = true;
    // szMsg is filled before beginWrite, which can record an earlier pending write but does not
    // touch the buffer.
    msgLen = MakeWriteSingleFrame(szMsg, quint8(nPort), index, subIndex,
                                  reinterpret_cast<const quint8*>(data.constData()),
                                  quint32(data.size()));
    m_writeDifferences.clear();
    m_writeUnverified = false;
    beginWrite(index, subIndex, data, false);
    if (!sendTimedFrame(szMsg, msgLen))
        finishWrite(CommissioningEntry::Acknowledgement::NotSent);
}

// The frame is copied into m_timedRequest because resends go out from that copy, and buf may be a
// local buffer, as in writeAcknowledged.
bool TfrmIOLinkSlave::sendTimedFrame(const quint8* buf, qint32 len)
{
    // Armed before the frame leaves, so that an acknowledgement arriving at once stops it.
    Timer1->start(AnswerKey::awaitedBy(buf, std::size_t(len)));
    RetryCount = 0;
    m_timedRequest = QByteArray(reinterpret_cast<const char*>(buf), len);
    return sendTimed(true);
}

// what names the write in the record: "pin configuration, ISDU 0x0040.0" for a pin write, or the
// ISDU name followed by the parameter's name when the Parameters model has a row for it.
void TfrmIOLinkSlave::beginWrite(quint16 index, quint8 subIndex, const QByteArray& data, bool pin)
{
    // An earlier write whose outcome never came is settled before this one.
    if (m_write) {
        if (m_write->readingBack)
            finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                        CommissioningEntry::ReadBack::Failed);
        else
            finishWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    }
    PendingWrite write;
    write.index = index;
    write.subIndex = subIndex;
    write.data = data;
    write.pin = pin;
    QString what = pin ? QStringLiteral("pin configuration, ") + isduName(index, subIndex)
                       : isduName(index, subIndex);
    if (!pin) {
        const ParameterModel* model = cxTabSheet3->model();
        if (const int row = model->rowOf(index, subIndex); row >= 0)
            what += QLatin1Char(' ') + model->entry(row).name();
    }
    write.entry = windowWriteEntry(nPort, what);
    // The old value is the last read of the same port, index and subindex, and it stays empty if
    // that address was never read.
    write.entry.oldValue = hexText(m_lastRead.value(readKey(nPort, index, subIndex)));
    write.entry.newValue = hexText(data);
    m_write = write;
}

// Turns a write finished by the Parameters page into a record; without a recorder it is dropped.
void TfrmIOLinkSlave::recordParameterWrite(const ParameterWrite& write)
{
    if (!m_recorder)
        return;
    using Outcome = ParameterWrite::Outcome;
    CommissioningEntry entry = windowWriteEntry(
        nPort, (isduName(write.index, write.subindex) + QLatin1Char(' ') + write.name).trimmed());
    entry.oldValue = write.oldText;
    entry.newValue = write.newText;
    // Every outcome except NotAcknowledged counts as acknowledged, as the read-back outcomes come
    // only after an acknowledgement.
    entry.acknowledgement = write.outcome == Outcome::NotAcknowledged
                                ? CommissioningEntry::Acknowledgement::NotAcknowledged
                                : CommissioningEntry::Acknowledgement::Acknowledged;
    switch (write.outcome) {
    case Outcome::NotAcknowledged:
    case Outcome::Written:
        entry.readBack = CommissioningEntry::ReadBack::NotDone;
        break;
    case Outcome::Verified:
        entry.readBack = CommissioningEntry::ReadBack::Matched;
        break;
    case Outcome::Differs:
        entry.readBack = CommissioningEntry::ReadBack::Mismatch;
        break;
    case Outcome::ReadBackFailed:
        entry.readBack = CommissioningEntry::ReadBack::Failed;
        break;
    }
    entry.readBackValue = write.readBackText;
    m_recorder(entry);
}

// Ends the pending write and records it; with no pending write it does nothing.
void TfrmIOLinkSlave::finishWrite(CommissioningEntry::Acknowledgement acknowledgement,
                                  CommissioningEntry::ReadBack readBack,
                                  const QString& readBackValue)
{
    if (!m_write)
        return;
    CommissioningEntry entry = m_write->entry;
    // Reset before the recorder runs, so the recorder sees no pending write.
    m_write.reset();
    entry.acknowledgement = acknowledgement;
    entry.readBack = readBack;
    entry.readBackValue = readBackValue;
    // These two results build the summary that showWriteResult reports once the whole write is
    // over.
    if (readBack == CommissioningEntry::ReadBack::Mismatch)
        m_writeDifferences.append(entry.what);
    else if (readBack == CommissioningEntry::ReadBack::Failed ||
             readBack == CommissioningEntry::ReadBack::NotSent)
        m_writeUnverified = true;
    if (m_recorder)
        m_recorder(entry);
}

// Returns true when the caller may go on to the held half or the result, and false while a
// read-back is awaited. Without a pending write there is nothing to wait for.
bool TfrmIOLinkSlave::writeAcknowledged()
{
    if (!m_write)
        return true;
    // A second acknowledgement of a write already being read back.
    if (m_write->readingBack)
        return false;
    m_pinAckTimer->stop();
    if (!m_verifyWrites) {
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged);
        return true;
    }
    m_write->readingBack = true;
    // A local buffer is enough because sendTimedFrame keeps its own copy for resends.
    quint8 request[kRequestBufferLen] = {};
    const qint32 len = MakeReadSingleFrame(request, quint8(m_write->entry.port), m_write->index,
                                           m_write->subIndex);
    if (sendTimedFrame(request, len))
        return false;
    finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                CommissioningEntry::ReadBack::NotSent);
    return true;
}

// Accepts only the reply to the awaited read-back, matched by index and subindex; any other reply
// returns false and is handled as an ordinary read.
bool TfrmIOLinkSlave::takeReadBack(quint16 index, quint8 subIndex, const QByteArray& data)
{
    if (!m_write || !m_write->readingBack || m_write->index != index ||
        m_write->subIndex != subIndex)
        return false;
    // The read bytes must equal the written bytes exactly, length included.
    const bool matched = data == m_write->data;
    finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                matched ? CommissioningEntry::ReadBack::Matched
                        : CommissioningEntry::ReadBack::Mismatch,
                hexText(data));
    if (NextLen > 0)
        sendHeldHalf();
    else
        showWriteResult();
    return true;
}

// Called when Timer1 stops retrying; the write is settled only if the request given up on is the
// one its current step awaits.
void TfrmIOLinkSlave::requestUnanswered()
{
    RetryCount = 0;
    if (!m_write)
        return;
    const AnswerKey::Kind given = Timer1->awaited().kind;
    if (!m_write->readingBack && given == AnswerKey::Kind::IsduWrite) {
        finishWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    } else if (m_write->readingBack && given == AnswerKey::Kind::IsduRead) {
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                    CommissioningEntry::ReadBack::Failed);
        if (NextLen > 0)
            sendHeldHalf();
        else
            showWriteResult();
    }
}

// The held half is always the input write at kInputIndex, subindex 0. It goes out untimed, so
// m_pinAckTimer waits for as long as Timer1 would retry.
void TfrmIOLinkSlave::sendHeldHalf()
{
    beginWrite(PinConfiguration::kInputIndex, 0, m_nextData, true);
    const bool sent = sendRequest(NextSend, NextLen);
    // Cleared whether or not the send works, so the half can never go out twice.
    NextLen = 0;
    if (sent) {
        m_pinAckTimer->start(Timer1->interval() * (RetryTimer::kResends + 1));
    } else {
        finishWrite(CommissioningEntry::Acknowledgement::NotSent);
    }
}

// A mismatch outranks an unverified write, which outranks a verified result; without verification
// the plain text is shown.
void TfrmIOLinkSlave::showWriteResult()
{
    const QString success = QStringLiteral("Write successed!");
    if (!m_writeDifferences.isEmpty())
        showStatus(readBackDiffersText(m_writeDifferences.join(QStringLiteral(", "))));
    else if (m_writeUnverified)
        showStatus(readBackUnansweredText());
    else if (m_verifyWrites)
        showStatus(verifiedText(success));
    else
        showStatus(success);
}

// Resends the stored frame; resendsMade is kept in RetryCount.
void TfrmIOLinkSlave::Timer1Timer()
{
    RetryCount = Timer1->resendsMade();
    sendTimed(false);
}

// first is true only from sendTimedFrame. A failed resend leaves the timer running, while a failed
// first send stops it.
bool TfrmIOLinkSlave::sendTimed(bool first)
{
    SendFailure failure = SendFailure::None;
    QString error;
    if (SendMsg(reinterpret_cast<const quint8*>(m_timedRequest.constData()),
                quint32(m_timedRequest.size()), UsedUDP.load(), &failure, &error))
        return true;
    // No resends of a frame the system refuses; each would raise the same error.
    if (first) {
        Timer1->stop();
        if (failure == SendFailure::NoConnection)
            showStatus(NotSentText());
    }
    // takeFailureReport decides whether this failure is reported, so Timer1 can hold back repeats
    // of a report.
    if (!error.isEmpty() && Timer1->takeFailureReport())
        ReportLinkError(error);
    return false;
}

void TfrmIOLinkSlave::doReadSingle(quintptr wParam, qintptr lParam)
{
    // len is a quint8, so it is at most 255 and fits in this buffer.
    quint8 data[256];
    quint8 len = 0;
    quint16 storedIndex = 0;
    quint8 storedSubIndex = 0;
    {
        // The shared reply is copied under the lock so a newer reply cannot change it while it is
        // used.
        std::lock_guard lock(curMasterCS);
        len = nReadSingleLen;
        std::memcpy(data, szReadSingleData, len);
        storedIndex = nReadSingleIndex;
        storedSubIndex = nReadSingleSubIndex;
    }
    // A newer reply has replaced this one's data; its own event follows.
    if (storedIndex != wParam || storedSubIndex != quintptr(lParam))
        return;
    // Every read is remembered by port and address for the old value of a later write.
    const QByteArray bytes(reinterpret_cast<const char*>(data), len);
    m_lastRead.insert(readKey(nPort, storedIndex, storedSubIndex), bytes);
    // A read the Parameters page claims goes no further.
    if (cxTabSheet3->onIsduRead(storedIndex, storedSubIndex, bytes))
        return;
    // A pin configuration read back is not shown: the boxes hold what was written.
    const bool pinReadBack = m_write && m_write->pin;
    // Any other read-back still falls through and is shown as an ordinary reply.
    if (takeReadBack(storedIndex, storedSubIndex, bytes) && pinReadBack)
        return;

    if (bManual) {
        cxmskdtIndex->setText(QString::number(storedIndex));
        cxmskdtSubIndex->setText(QString::number(storedSubIndex));
        edtData->setText(BytestoHexString(data, len));
        return;
    }

    if (strVendorID != kMakerVendorId)
        return;
    // With a DIDO position the outputs field at kOutputIndex is read first and kept in
    // SingleVal65. The inputs read then follows, and its reply selects the boxes from both fields.
    const quint32 value = ChannelBits::valueOf(data, len);
    if (storedIndex == PinConfiguration::kOutputIndex) {
        SingleVal65 = value;
        if (hasDidoPosition())
            sendPinRead(PinConfiguration::kInputIndex);
    } else if (storedIndex == PinConfiguration::kInputIndex) {
        showStatus(QStringLiteral("read successed!"));
        // An output field read for an earlier model must not mark outputs on this one.
        const quint32 outputs = hasDidoPosition() ? SingleVal65 : 0;
        pinConfiguration().show({value, outputs});
    }
}

// The Parameters page's own acknowledgements are handled there and go no further.
void TfrmIOLinkSlave::doWriteMessage()
{
    if (cxTabSheet3->onIsduWriteAck())
        return;
    // With a read-back awaited, what follows the write waits for its answer.
    if (!writeAcknowledged())
        return;
    // The held half goes out on the first acknowledgement after the first half, also when a
    // manual request came in between: acknowledgements do not say which write they answer.
    if (NextLen > 0) {
        sendHeldHalf();
        return;
    }
    showWriteResult();
}

// Channel configuration

bool TfrmIOLinkSlave::hasDidoPosition() const
{
    return nType1 == QLatin1String("DIDO") || nType2 == QLatin1String("DIDO");
}

// When only the second product has a model, its frame sits in frame1 but serves position 2, and
// position 1 gets no frame.
PinConfiguration TfrmIOLinkSlave::pinConfiguration() const
{
    TFrameSlave* position1 = m_secondShownFirst ? nullptr : frame1;
    TFrameSlave* position2 = m_secondShownFirst ? frame1 : frame2;
    return PinConfiguration(ChannelBits(nTypeNum1, nTypeNum2, !ID2.isEmpty()), position1,
                            position2);
}

void TfrmIOLinkSlave::sendPinRead(quint16 index)
{
    msgLen = MakeReadSingleFrame(szMsg, quint8(nPort), index, 0);
    sendRequest(szMsg, msgLen);
}

// len is kept within 0..4 bytes, the size of the local buffer, and the result has exactly that
// many bytes.
QByteArray TfrmIOLinkSlave::pinData(quint32 field, int len)
{
    quint8 data[4] = {};
    len = std::clamp(len, 0, 4);
    ChannelBits::putField(field, len, data);
    return QByteArray(reinterpret_cast<const char*>(data), len);
}

// Pin writes always use subindex 0 and the dialog's current port.
int TfrmIOLinkSlave::buildPinWrite(quint8* buf, quint16 index, quint32 field, int len) const
{
    const QByteArray data = pinData(field, len);
    return MakeWriteSingleFrame(buf, quint8(nPort), index, 0,
                                reinterpret_cast<const quint8*>(data.constData()),
                                quint32(data.size()));
}

// Automatic reads show their result in the boxes, not in the manual fields. With a DIDO position
// the stored outputs field is reset before the outputs read begins the chain.
void TfrmIOLinkSlave::ReadValue()
{
    showStatus(QString());
    bManual = false;
    if (hasDidoPosition()) {
        SingleVal65 = 0;
        sendPinRead(PinConfiguration::kOutputIndex);
    } else {
        sendPinRead(PinConfiguration::kInputIndex);
    }
}

void TfrmIOLinkSlave::btnReadClick()
{
    ReadValue();
}

// A DIDO write is sent in two halves: outputs first from szMsg, with the inputs frame built into
// NextSend and held until the first acknowledgement. Without a DIDO position only the inputs are
// written.
void TfrmIOLinkSlave::btnWriteClick()
{
    showStatus(QString());
    bManual = false;
    // A second write still held from an earlier attempt must not follow this one.
    NextLen = 0;
    m_writeDifferences.clear();
    m_writeUnverified = false;
    const PinConfiguration pins = pinConfiguration();
    const ChannelBits::Fields fields = pins.gather();
    // Matches the whole span Timer1 would spend on its first send and every resend.
    const int ackWait = Timer1->interval() * (RetryTimer::kResends + 1);
    if (hasDidoPosition()) {
        msgLen = buildPinWrite(szMsg, PinConfiguration::kOutputIndex, fields.outputs,
                               pins.bits().outputLength());
        const int next = buildPinWrite(NextSend, PinConfiguration::kInputIndex, fields.inputs,
                                       pins.bits().inputLength());
        beginWrite(PinConfiguration::kOutputIndex, 0,
                   pinData(fields.outputs, pins.bits().outputLength()), true);
        // Without the first write the second must not follow a later acknowledgement.
        if (sendRequest(szMsg, msgLen)) {
            NextLen = next;
            // Kept so that sendHeldHalf can record the held half's data.
            m_nextData = pinData(fields.inputs, pins.bits().inputLength());
            m_pinAckTimer->start(ackWait);
        } else {
            finishWrite(CommissioningEntry::Acknowledgement::NotSent);
        }
        return;
    }
    msgLen = buildPinWrite(szMsg, PinConfiguration::kInputIndex, fields.inputs,
                           pins.bits().inputLength());
    beginWrite(PinConfiguration::kInputIndex, 0, pinData(fields.inputs, pins.bits().inputLength()),
               true);
    if (sendRequest(szMsg, msgLen))
        m_pinAckTimer->start(ackWait);
    else
        finishWrite(CommissioningEntry::Acknowledgement::NotSent);
}

// Device models and frames

void TfrmIOLinkSlave::InitDI(TFrameSlave* frame)
{
    initChoices(frame, ChoiceKind::DI);
}

void TfrmIOLinkSlave::InitDO(TFrameSlave* frame)
{
    initChoices(frame, ChoiceKind::DO);
}

void TfrmIOLinkSlave::InitDIDO(TFrameSlave* frame)
{
    initChoices(frame, ChoiceKind::DIDO);
}

// DO boxes offer "Output"; DI boxes offer "NO Input" and "NC Input"; DIDO boxes offer those two
// and then "Output", at index 2. ChoiceKind::None leaves the boxes empty.
void TfrmIOLinkSlave::initChoices(TFrameSlave* frame, ChoiceKind choices)
{
    if (frame == nullptr)
        return;
    QStringList entries;
    if (choices == ChoiceKind::DO)
        entries = {QStringLiteral("Output")};
    else if (choices != ChoiceKind::None)
        entries = {QStringLiteral("NO Input"), QStringLiteral("NC Input")};
    if (choices == ChoiceKind::DIDO)
        entries.append(QStringLiteral("Output"));
    // Every direct-child box starts with no selection, so a frame never shows the previous
    // device's choices.
    for (QComboBox* box : frame->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        box->clear();
        box->addItems(entries);
        box->setCurrentIndex(-1);
    }
}

// One frame is kept per panel and frame kind, created hidden on first use. Only a panel-0 frame
// has working Read and Write buttons; panel-1 frames hide them and the value hint. Choices are
// reset on each call.
TFrameSlave* TfrmIOLinkSlave::frameFor(int panel, const DeviceModel& model)
{
    TFrameSlave*& frame = m_frames[std::size_t(panel)][std::size_t(model.frame)];
    if (frame == nullptr) {
        frame = new TFrameSlave(panel == 0 ? Panel1 : Panel2);
        frame->hide();
        frame->create(model.frame);
        if (panel == 0) {
            connect(frame->btnRead, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnReadClick);
            connect(frame->btnWrite, &QPushButton::clicked, this, &TfrmIOLinkSlave::btnWriteClick);
        } else {
            frame->btnWrite->hide();
            frame->btnRead->hide();
            if (frame->lblValueHint != nullptr)
                frame->lblValueHint->hide();
        }
    }
    initChoices(frame, model.choices);
    return frame;
}

// Enables only the boxes and labels of channels the position really uses, and disables the rest.
void TfrmIOLinkSlave::enableChannelBoxes()
{
    const ChannelBits bits = pinConfiguration().bits();
    const std::pair<TFrameSlave*, int> shown[] = {{frame1, m_secondShownFirst ? 2 : 1},
                                                  {frame2, 2}};
    for (const auto& [frame, position] : shown) {
        if (frame == nullptr)
            continue;
        for (int n = 0; n < TFrameSlave::kMaxBoxes; ++n) {
            QComboBox* box = frame->box(n);
            if (box == nullptr)
                continue;
            const bool used = n < bits.channels(position);
            box->setEnabled(used);
            if (auto* label = frame->findChild<QLabel*>(QStringLiteral("lbl%1").arg(n),
                                                        Qt::FindDirectChildrenOnly))
                label->setEnabled(used);
        }
    }
}

// Splits a combined product ID at "with": "A with B" gives ID1 "A" and ID2 "B". ID1 excludes the
// character just before "with", and ID2 skips "with" and the character after it.
void TfrmIOLinkSlave::LoadSlaveStationConf(const QString& ProductID)
{
    // Old frames and the position fields describe the previous device.
    freeFrames();
    const qsizetype with = ProductID.indexOf(QLatin1String("with"));
    if (with >= 0) {
        ID1 = ProductID.left(std::max<qsizetype>(with - 1, 0));
        ID2 = ProductID.mid(with + 5);
    } else {
        ID1 = ProductID;
        ID2.clear();
    }
    nPort1 = nPort2 = 0;
    nTypeNum1 = nTypeNum2 = 0;
    nType1.clear();
    nType2.clear();
    // With no first ID the dialog is left with no frames and zero channels.
    if (ID1.isEmpty())
        return;

    const DeviceModel* first = DeviceModelTable::findFirst(ID1);
    if (first != nullptr) {
        frame1 = frameFor(0, *first);
        nPort1 = first->ports;
        // Limited to the boxes the frame really has, so channels without a box are never counted.
        nTypeNum1 = std::min(first->channels, frame1->boxCount());
        nType1 = QString::fromLatin1(first->kind);
    }
    if (!ID2.isEmpty()) {
        if (const DeviceModel* second = DeviceModelTable::findSecond(ID2)) {
            // Shown in the first panel, with the Read and Write buttons, when position 1 has
            // no model.
            TFrameSlave* frame = frameFor(first != nullptr ? 1 : 0, *second);
            if (first != nullptr) {
                frame2 = frame;
            } else {
                frame1 = frame;
                m_secondShownFirst = true;
            }
            nPort2 = second->ports;
            nTypeNum2 = std::min(second->channels, frame->boxCount());
            nType2 = QString::fromLatin1(second->kind);
        }
        // The second position's channels come first; the first's end at bit 31.
        nTypeNum1 = std::min(nTypeNum1, ChannelBits::kMaxChannels - nTypeNum2);
    }
    enableChannelBoxes();
    layoutFrames();
}

// The panel takes the frame's exact size, since each frame fills its whole panel.
void TfrmIOLinkSlave::placeFrame(TFrameSlave* frame, QWidget* panel)
{
    panel->setFixedSize(frame->size());
    frame->move(0, 0);
    frame->show();
}

// With two frames the page is their widths plus 40 and the dialog their widths plus 52; with one
// frame it is plus 20 and plus 26. Two 480 x 530 frames give a 1000 x 567 page in a 1012 px
// dialog.
void TfrmIOLinkSlave::layoutFrames()
{
    if (frame1 == nullptr)
        return;
    const QSize size1 = frame1->size();
    // Each frame needs the whole of its panel; the page is as high as the taller one.
    const int height =
        frame2 != nullptr ? std::max(size1.height(), frame2->height()) : size1.height();
    // 37 px above the frames holds the tab bar and borders, and the page never drops below
    // kMinPageHeight.
    const int pageHeight = std::max(height + 37, kMinPageHeight);
    if (frame2 != nullptr) {
        const int width2 = frame2->width();
        cxPageControl1->resize(size1.width() + width2 + 40, pageHeight);
        sizeAroundPage(size1.width() + width2 + 52);
        Panel2->show();
        placeFrame(frame1, Panel1);
        placeFrame(frame2, Panel2);
    } else {
        cxPageControl1->resize(size1.width() + 20, pageHeight);
        sizeAroundPage(size1.width() + 26);
        Panel2->hide();
        placeFrame(frame1, Panel1);
    }
}
