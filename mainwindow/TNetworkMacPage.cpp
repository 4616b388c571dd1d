/*
 * Builds the page that reads and writes the master's network settings and MAC address, and follows
 * each write until its outcome can be recorded. The buttons build a request frame and hand it to
 * sendOnce, which arms a single-shot answer timer. The main window later calls
 * doReadNetWorkMessage, doReadMACMessage or doWriteAckMessage when the matching answer arrives,
 * and each of these stops the timer. A write moves m_writeStage from None to Awaiting and, when
 * verification is on, to ReadingBack, where the next read answer of the same kind is compared with
 * what was sent. finishWrite returns the stage to None and passes one entry to the recorder; a
 * timeout settles whichever stage is pending.
 */
#include "mainwindow/TNetworkMacPage.h"

#include "link/uAdapterInfo.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/TfrmPassword.h"
#include "protocol/uProtocol.h"
#include "widgets/PlatformError.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <array>
#include <cstring>
#include <mutex>

namespace {

// Status-bar panel indices for m_setStatus: panel 1 carries the connection state ("No answer"),
// panel 2 the result of the last request.
constexpr int kConnectionPanel = 1;
constexpr int kResultPanel = 2;

// Four numbers 0-255 without leading zeros, separated by dots.
const QString kAddressPattern = QStringLiteral(
    R"(((([1-9]?|1\d)\d|2([0-4]\d|5[0-5]))\.){3}(([1-9]?|1\d)\d|2([0-4]\d|5[0-5])))");
// Six pairs of hex digits in either case, separated by colons; while typing the validator still
// lets partial input through, so btnWriteMACClick checks the parts itself.
const QString kMacPattern = QStringLiteral("(([0-9]|[A-F]|[a-f]){2}:){5}([0-9]|[A-F]|[a-f]){2}");

// Least significant byte first: bytes 01 00 A8 C0 give 0xC0A80001.
quint32 readLe32(const quint8* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QString dotted(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// A hexadecimal number of any length; its low 8 bits are the byte.
bool parseMacPart(const QString& part, quint8* byte)
{
    // An empty part, as in "01::03:04:05:06", is rejected.
    if (part.isEmpty())
        return false;
    // The character loop decides what counts as valid; toUInt afterwards only converts.
    for (QChar c : part) {
        if (!IsHex(c))
            return false;
    }
    bool ok = false;
    const quint32 value = part.toUInt(&ok, 16);
    // toUInt still fails when the number does not fit 32 bits, as nine non-zero hex digits would
    // not; a shorter long part such as "1FF" passes and keeps 0xFF.
    if (!ok)
        return false;
    *byte = quint8(value & 0xFF);
    return true;
}

// The same text is used for the entry's old and new values and for the read-back value, so the
// three can be compared by eye.
QString networkText(quint32 ip, quint32 mask, quint32 gateway)
{
    return QStringLiteral("IP %1, mask %2, gateway %3")
        .arg(dotted(ip), dotted(mask), dotted(gateway));
}

// Each byte becomes two upper-case hex digits: bytes 1, 2, 3, 0x0a, 0x0b, 0x0c give
// "01:02:03:0A:0B:0C", the form doReadMACMessage upper-cases the read MAC to for comparison.
QString macText(const std::array<quint8, 6>& mac)
{
    QStringList parts;
    for (quint8 byte : mac)
        parts.append(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    return parts.join(QLatin1Char(':'));
}

// The page uses absolute positions, not layouts, so each label is moved and then sized to its
// text.
QLabel* makeLabel(const QString& name, const QString& text, int left, int top, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit* makeEdit(const QString& name, const QRect& geometry, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* makeButton(const QString& name, const QString& text, const QRect& geometry,
                        QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

} // namespace

TNetworkMacPage::TNetworkMacPage(std::function<void(int, const QString&)> setStatus,
                                 QWidget* parent)
    : QWidget(parent), m_setStatus(std::move(setStatus))
{
    m_answerTimer = new QTimer(this);
    m_answerTimer->setObjectName(QStringLiteral("tmrAnswer"));
    // Single-shot: sendOnce restarts it for each request and each answer handler stops it, so at
    // most one deadline is pending at a time.
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(12000);
    connect(m_answerTimer, &QTimer::timeout, this, &TNetworkMacPage::answerTimedOut);
    setObjectName(QStringLiteral("MainAdvanced"));
    // Created before the two groups because their edits attach these validators; parented to the
    // page, so they live as long as it does.
    m_addressValidator = new QRegularExpressionValidator(QRegularExpression(kAddressPattern), this);
    m_macValidator = new QRegularExpressionValidator(QRegularExpression(kMacPattern), this);
    createNetworkGroup();
    createMacGroup();
    setMinimumSize(925, 296);
}

void TNetworkMacPage::createNetworkGroup()
{
    grpNetwork = new QGroupBox(QStringLiteral("Network"), this);
    grpNetwork->setObjectName(QStringLiteral("grpNetwork"));
    grpNetwork->setGeometry(12, 19, 901, 137);

    lblIP = makeLabel(QStringLiteral("lblIP"), QStringLiteral("lP Addres :"), 40, 35, grpNetwork);
    edtIP = makeEdit(QStringLiteral("edtIP"), QRect(127, 32, 121, 21), grpNetwork);
    lblPort =
        makeLabel(QStringLiteral("lblPort"), QStringLiteral("Subnetmask:"), 40, 66, grpNetwork);
    edtMask = makeEdit(QStringLiteral("edtMask"), QRect(127, 63, 121, 21), grpNetwork);
    lblGateway =
        makeLabel(QStringLiteral("lblGateway"), QStringLiteral("Gateway:"), 40, 97, grpNetwork);
    edtGateway = makeEdit(QStringLiteral("edtGateway"), QRect(127, 94, 121, 21), grpNetwork);
    // The three edits share one validator, so the same completeness check holds for all of them.
    for (QLineEdit* edit : {edtIP, edtMask, edtGateway})
        edit->setValidator(m_addressValidator);

    btnReadNetwork = makeButton(QStringLiteral("btnReadNetwork"), QStringLiteral("Read"),
                                QRect(272, 45, 75, 25), grpNetwork);
    btnWriteNetwork = makeButton(QStringLiteral("btnWriteNetwork"), QStringLiteral("Write"),
                                 QRect(272, 76, 75, 25), grpNetwork);
    connect(btnReadNetwork, &QPushButton::clicked, this, &TNetworkMacPage::btnReadNetworkClick);
    connect(btnWriteNetwork, &QPushButton::clicked, this, &TNetworkMacPage::btnWriteNetworkClick);
}

void TNetworkMacPage::createMacGroup()
{
    cxGroupBox2 = new QGroupBox(QStringLiteral("Physical Address"), this);
    cxGroupBox2->setObjectName(QStringLiteral("cxGroupBox2"));
    cxGroupBox2->setGeometry(12, 162, 901, 122);

    lblMAC = makeLabel(QStringLiteral("lblMAC"), QStringLiteral("MAC:"), 70, 41, cxGroupBox2);
    edtMac = makeEdit(QStringLiteral("edtMac"), QRect(109, 38, 139, 21), cxGroupBox2);
    edtMac->setValidator(m_macValidator);

    btnReadMAC = makeButton(QStringLiteral("btnReadMAC"), QStringLiteral("Read"),
                            QRect(272, 39, 75, 25), cxGroupBox2);
    btnWriteMAC = makeButton(QStringLiteral("btnWriteMAC"), QStringLiteral("Write"),
                             QRect(272, 70, 75, 25), cxGroupBox2);
    // Starts hidden; only lblMACLabelClick shows it, and only after the password dialog is
    // accepted.
    btnWriteMAC->hide();
    connect(btnReadMAC, &QPushButton::clicked, this, &TNetworkMacPage::btnReadMACClick);
    connect(btnWriteMAC, &QPushButton::clicked, this, &TNetworkMacPage::btnWriteMACClick);

    lblMACLabel = makeLabel(QStringLiteral("lblMACLabel"),
                            QStringLiteral("For example: 01:02:03:04:05:06"), 55, 72, cxGroupBox2);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    f.setUnderline(true);
    lblMACLabel->setFont(f);
    lblMACLabel->adjustSize();
    // QLabel has no click signal, so the page filters the label's events to turn a click into
    // lblMACLabelClick.
    lblMACLabel->installEventFilter(this);
}

bool TNetworkMacPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release inside the label counts, so a press dragged off the label does
    // nothing; the event always goes on to the base filter and the label still receives it.
    if (watched == lblMACLabel && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            lblMACLabel->rect().contains(mouse->position().toPoint()))
            lblMACLabelClick(mouse->modifiers());
    }
    return QWidget::eventFilter(watched, event);
}

void TNetworkMacPage::setStatus(int panel, const QString& text)
{
    // Without a status callback the text is dropped.
    if (m_setStatus)
        m_setStatus(panel, text);
}

bool TNetworkMacPage::sendOnce(const quint8* buf, int len)
{
    SendFailure failure = SendFailure::None;
    // Goes over UDP or TCP as the shared UsedUDP flag says; only a request that actually went out
    // arms the timer, so a failed send never produces a later "No answer".
    if (SendMsg(buf, quint32(len), UsedUDP.load(), &failure)) {
        m_answerTimer->start();
        return true;
    }
    // Failures other than a missing connection leave the result panel as it was.
    if (failure == SendFailure::NoConnection)
        setStatus(kResultPanel, NotSentText());
    return false;
}

void TNetworkMacPage::answerTimedOut()
{
    setStatus(kConnectionPanel, QStringLiteral("No answer"));
    // A write still waiting for its acknowledgement is recorded as not acknowledged; one
    // acknowledged whose read-back went unanswered as acknowledged with a failed read-back. With
    // no write pending only panel 1 changes.
    if (m_writeStage == WriteStage::Awaiting) {
        finishWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    } else if (m_writeStage == WriteStage::ReadingBack) {
        setStatus(kResultPanel, readBackUnansweredText());
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                    CommissioningEntry::ReadBack::Failed);
    }
}

void TNetworkMacPage::startWrite(const CommissioningEntry& entry, const quint8* buf, int len)
{
    // An earlier write whose outcome never came is settled before this one.
    if (m_writeStage == WriteStage::Awaiting)
        finishWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    else if (m_writeStage == WriteStage::ReadingBack)
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                    CommissioningEntry::ReadBack::Failed);
    // Stored before sending, because a failed send calls finishWrite at once and that call records
    // this entry.
    m_writeEntry = entry;
    m_writeStage = WriteStage::Awaiting;
    // The stage is already Awaiting here; otherwise the guard at the top of finishWrite would drop
    // the NotSent record.
    if (!sendOnce(buf, len))
        finishWrite(CommissioningEntry::Acknowledgement::NotSent);
}

void TNetworkMacPage::finishWrite(CommissioningEntry::Acknowledgement acknowledgement,
                                  CommissioningEntry::ReadBack readBack,
                                  const QString& readBackValue)
{
    // With no write in progress nothing is recorded, so each write reaches the recorder at most
    // once.
    if (m_writeStage == WriteStage::None)
        return;
    // Reset before the recorder runs, so a recorder that starts another write finds none pending.
    m_writeStage = WriteStage::None;
    CommissioningEntry entry = m_writeEntry;
    entry.acknowledgement = acknowledgement;
    entry.readBack = readBack;
    entry.readBackValue = readBackValue;
    if (m_recorder)
        m_recorder(entry);
}

void TNetworkMacPage::compareReadBack(const QString& read, const QString& difference)
{
    // An empty difference means every compared field matched; both outcomes count as acknowledged,
    // since a read-back only ever follows an acknowledgement.
    if (difference.isEmpty()) {
        setStatus(kResultPanel, verifiedText(QStringLiteral("Write successed!")));
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                    CommissioningEntry::ReadBack::Matched, read);
        return;
    }
    setStatus(kResultPanel, readBackDiffersText(difference));
    finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                CommissioningEntry::ReadBack::Mismatch, read);
}

void TNetworkMacPage::setAnswerTimeout(int ms)
{
    m_answerTimer->setInterval(ms);
}

bool TNetworkMacPage::isWaitingForAnswer() const
{
    // True only while a sent request's deadline is running; every answer handler stops the timer.
    return m_answerTimer->isActive();
}

void TNetworkMacPage::doWriteAckMessage()
{
    // Any acknowledgement ends the wait, even when no write of this page is pending.
    m_answerTimer->stop();
    if (m_writeStage != WriteStage::Awaiting)
        return;
    // Without verification the acknowledgement alone is the outcome.
    if (!m_verifyWrites) {
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged);
        return;
    }
    // Set before sending, so that the read answer handler sees ReadingBack; the read frame matches
    // the kind of the write, as m_writingMac says.
    m_writeStage = WriteStage::ReadingBack;
    std::array<quint8, kRequestBufferLen> buf{};
    const int len = m_writingMac ? MakeReadMACFrame(buf.data()) : MakeReadNetworkFrame(buf.data());
    // A read-back that cannot be sent still records the write as acknowledged, with read-back
    // NotSent.
    if (!sendOnce(buf.data(), len))
        finishWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                    CommissioningEntry::ReadBack::NotSent);
}

void TNetworkMacPage::btnReadNetworkClick()
{
    setStatus(kResultPanel, QString());
    std::array<quint8, kRequestBufferLen> buf{};
    // A plain read: the answer fills the edits through doReadNetWorkMessage.
    sendOnce(buf.data(), MakeReadNetworkFrame(buf.data()));
}

bool TNetworkMacPage::requireAddress(QLineEdit* edit, const QString& what)
{
    QString text = edit->text();
    int pos = 0;
    // validate needs a modifiable text and position, hence the copies; "192.168.0" is only
    // Intermediate and fails here.
    if (m_addressValidator->validate(text, pos) == QValidator::Acceptable)
        return true;
    // An incomplete address would otherwise reach the master as 255.255.255.255.
    QMessageBox::information(
        this, QGuiApplication::applicationDisplayName(),
        QStringLiteral("The %1 is not complete. Please enter four numbers from 0 to 255 "
                       "separated by dots, for example 192.168.0.100.")
            .arg(what));
    edit->setFocus();
    return false;
}

void TNetworkMacPage::btnWriteNetworkClick()
{
    setStatus(kResultPanel, QString());
    // Checked in order and stopped at the first incomplete field, so only one message box appears
    // and that field gets the focus.
    if (!requireAddress(edtIP, QStringLiteral("IP address")) ||
        !requireAddress(edtMask, QStringLiteral("subnet mask")) ||
        !requireAddress(edtGateway, QStringLiteral("gateway")))
        return;
    std::array<quint8, kRequestBufferLen> buf{};
    // Kept in the order IP, mask, gateway, the order doReadNetWorkMessage compares them in after
    // reading them back.
    m_writtenNetwork = {quint32(ip2Int(edtIP->text())), quint32(ip2Int(edtMask->text())),
                        quint32(ip2Int(edtGateway->text()))};
    const int len = MakeWriteNetworkFrame(buf.data(), ip2Int(edtIP->text()),
                                          ip2Int(edtMask->text()), ip2Int(edtGateway->text()));
    CommissioningEntry entry = windowWriteEntry(-1, QStringLiteral("network settings"));
    // Empty when the network settings were never read on this page.
    entry.oldValue = m_lastNetwork;
    entry.newValue = networkText(m_writtenNetwork[0], m_writtenNetwork[1], m_writtenNetwork[2]);
    // Tells doWriteAckMessage to read back the network settings and doReadNetWorkMessage to
    // compare them.
    m_writingMac = false;
    startWrite(entry, buf.data(), len);
}

void TNetworkMacPage::doReadNetWorkMessage()
{
    m_answerTimer->stop();
    std::array<quint8, 12> data{};
    {
        // curMasterNetworkBuf is shared with the link code, so the twelve bytes are copied while
        // curMasterCS is held and decoded after the lock is released.
        std::lock_guard lock(curMasterCS);
        std::memcpy(data.data(), curMasterNetworkBuf, data.size());
    }
    // Three little-endian words at offsets 0, 4 and 8: IP address, mask, gateway.
    const std::array<quint32, 3> read = {readLe32(data.data()), readLe32(data.data() + 4),
                                         readLe32(data.data() + 8)};
    edtIP->setText(dotted(read[0]));
    edtMask->setText(dotted(read[1]));
    edtGateway->setText(dotted(read[2]));
    // Becomes the old value of the next network write.
    m_lastNetwork = networkText(read[0], read[1], read[2]);
    // Only the read-back of a network write is compared; a network answer during a MAC read-back
    // leaves that read-back still waiting.
    if (m_writeStage == WriteStage::ReadingBack && !m_writingMac) {
        static const char* const kNames[] = {"IP address", "subnet mask", "gateway"};
        QStringList differs;
        // Names each field that differs: a mask and gateway other than the ones written give
        // "subnet mask, gateway"; all equal gives an empty string.
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (read[i] != m_writtenNetwork[i])
                differs.append(QLatin1String(kNames[i]));
        }
        compareReadBack(m_lastNetwork, differs.join(QStringLiteral(", ")));
        return;
    }
    setStatus(kResultPanel, QStringLiteral("read successed!"));
}

void TNetworkMacPage::btnReadMACClick()
{
    setStatus(kResultPanel, QString());
    std::array<quint8, kRequestBufferLen> buf{};
    sendOnce(buf.data(), MakeReadMACFrame(buf.data()));
}

void TNetworkMacPage::btnWriteMACClick()
{
    const QString text = edtMac->text().trimmed();
    const QStringList parts = text.split(QLatin1Char(':'));
    // "01:02:03:04:05" splits into five parts and is rejected here.
    if (text.isEmpty() || parts.size() != 6) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 QStringLiteral("Please Input MAC!"));
        edtMac->setFocus();
        return;
    }
    std::array<quint8, 6> mac{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The first part that is not a hex number stops the write and is named in the error.
        if (!parseMacPart(parts.at(i), &mac[std::size_t(i)])) {
            ShowPlatformError(
                this, QStringLiteral("'%1' is not a valid hexadecimal value").arg(parts.at(i)));
            return;
        }
    }
    setStatus(kResultPanel, QString());
    std::array<quint8, kRequestBufferLen> buf{};
    CommissioningEntry entry = windowWriteEntry(-1, QStringLiteral("MAC address"));
    entry.oldValue = m_lastMac;
    entry.newValue = macText(mac);
    // Upper-case from macText, and doReadMACMessage upper-cases the read MAC, so letter case alone
    // never counts as a mismatch; a written part "1FF" is kept as "FF".
    m_writtenMac = entry.newValue;
    m_writingMac = true;
    startWrite(entry, buf.data(), MakeWriteMACFrame(buf.data(), mac.data()));
}

void TNetworkMacPage::doReadMACMessage()
{
    m_answerTimer->stop();
    QString mac;
    {
        std::lock_guard lock(curMasterCS);
        // curMasterMac is copied while curMasterCS is held, since the link code writes it.
        mac = curMasterMac;
    }
    edtMac->setText(mac);
    // The edit shows the MAC as received; the stored copy is upper-cased so that it compares with
    // m_writtenMac.
    m_lastMac = mac.toUpper();
    if (m_writeStage == WriteStage::ReadingBack && m_writingMac) {
        compareReadBack(m_lastMac,
                        m_lastMac == m_writtenMac ? QString() : QStringLiteral("MAC address"));
        return;
    }
    setStatus(kResultPanel, QStringLiteral("read successed!"));
}

void TNetworkMacPage::lblMACLabelClick(Qt::KeyboardModifiers modifiers)
{
    // A plain click on the example text does nothing.
    if (!modifiers.testFlag(Qt::ControlModifier))
        return;
    // The page may sit on a hidden tab: the button's own flag is what counts.
    if (!btnWriteMAC->isHidden()) {
        // While the button is shown, a Ctrl-click hides it again without asking for the password.
        btnWriteMAC->hide();
        return;
    }
    // Without a dialog the button stays hidden.
    if (m_password == nullptr)
        return;
    // Cleared so that an earlier entry is not offered again.
    m_password->edtPwd->clear();
    if (m_password->exec() == QDialog::Accepted)
        btnWriteMAC->show();
}
