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

constexpr int kConnectionPanel = 1;
constexpr int kResultPanel = 2;

// Four numbers 0-255 without leading zeros, separated by dots.
const QString kAddressPattern = QStringLiteral(
    R"(((([1-9]?|1\d)\d|2([0-4]\d|5[0-5]))\.){3}(([1-9]?|1\d)\d|2([0-4]\d|5[0-5])))");
const QString kMacPattern = QStringLiteral("(([0-9]|[A-F]|[a-f]){2}:){5}([0-9]|[A-F]|[a-f]){2}");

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
    if (part.isEmpty())
        return false;
    for (QChar c : part) {
        if (!IsHex(c))
            return false;
    }
    bool ok = false;
    const quint32 value = part.toUInt(&ok, 16);
    if (!ok)
        return false;
    *byte = quint8(value & 0xFF);
    return true;
}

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
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(12000);
    connect(m_answerTimer, &QTimer::timeout, this,
            [this] { this->setStatus(kConnectionPanel, QStringLiteral("No answer")); });
    setObjectName(QStringLiteral("MainAdvanced"));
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
    lblMACLabel->installEventFilter(this);
}

bool TNetworkMacPage::eventFilter(QObject* watched, QEvent* event)
{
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
    if (m_setStatus)
        m_setStatus(panel, text);
}

void TNetworkMacPage::sendOnce(const quint8* buf, int len)
{
    SendFailure failure = SendFailure::None;
    if (SendMsg(buf, quint32(len), UsedUDP.load(), &failure)) {
        m_answerTimer->start();
        return;
    }
    if (failure == SendFailure::NoConnection)
        setStatus(kResultPanel, NotSentText());
}

void TNetworkMacPage::setAnswerTimeout(int ms)
{
    m_answerTimer->setInterval(ms);
}

bool TNetworkMacPage::isWaitingForAnswer() const
{
    return m_answerTimer->isActive();
}

void TNetworkMacPage::doWriteAckMessage()
{
    m_answerTimer->stop();
}

void TNetworkMacPage::btnReadNetworkClick()
{
    setStatus(kResultPanel, QString());
    std::array<quint8, kRequestBufferLen> buf{};
    sendOnce(buf.data(), MakeReadNetworkFrame(buf.data()));
}

bool TNetworkMacPage::requireAddress(QLineEdit* edit, const QString& what)
{
    QString text = edit->text();
    int pos = 0;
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
    if (!requireAddress(edtIP, QStringLiteral("IP address")) ||
        !requireAddress(edtMask, QStringLiteral("subnet mask")) ||
        !requireAddress(edtGateway, QStringLiteral("gateway")))
        return;
    std::array<quint8, kRequestBufferLen> buf{};
    const int len = MakeWriteNetworkFrame(buf.data(), ip2Int(edtIP->text()),
                                          ip2Int(edtMask->text()), ip2Int(edtGateway->text()));
    sendOnce(buf.data(), len);
}

void TNetworkMacPage::doReadNetWorkMessage()
{
    m_answerTimer->stop();
    std::array<quint8, 12> data{};
    {
        std::lock_guard lock(curMasterCS);
        std::memcpy(data.data(), curMasterNetworkBuf, data.size());
    }
    edtIP->setText(dotted(readLe32(data.data())));
    edtMask->setText(dotted(readLe32(data.data() + 4)));
    edtGateway->setText(dotted(readLe32(data.data() + 8)));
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
    if (text.isEmpty() || parts.size() != 6) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 QStringLiteral("Please Input MAC!"));
        edtMac->setFocus();
        return;
    }
    std::array<quint8, 6> mac{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parseMacPart(parts.at(i), &mac[std::size_t(i)])) {
            ShowPlatformError(
                this, QStringLiteral("'%1' is not a valid hexadecimal value").arg(parts.at(i)));
            return;
        }
    }
    setStatus(kResultPanel, QString());
    std::array<quint8, kRequestBufferLen> buf{};
    sendOnce(buf.data(), MakeWriteMACFrame(buf.data(), mac.data()));
}

void TNetworkMacPage::doReadMACMessage()
{
    m_answerTimer->stop();
    QString mac;
    {
        std::lock_guard lock(curMasterCS);
        mac = curMasterMac;
    }
    edtMac->setText(mac);
    setStatus(kResultPanel, QStringLiteral("read successed!"));
}

void TNetworkMacPage::lblMACLabelClick(Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ControlModifier))
        return;
    // The page may sit on a hidden tab: the button's own flag is what counts.
    if (!btnWriteMAC->isHidden()) {
        btnWriteMAC->hide();
        return;
    }
    if (m_password == nullptr)
        return;
    m_password->edtPwd->clear();
    if (m_password->exec() == QDialog::Accepted)
        btnWriteMAC->show();
}
