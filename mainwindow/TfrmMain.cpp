/*
 * Builds the fixed-size main window: status-bar panels, five tab pages, the identity fields and
 * the retry timer Timer1, and then starts the link and its tables in FormCreate; FormClose stops
 * them, once. Answers from the link arrive as LinkEvent custom events, which customEvent passes to
 * one handler per message type. Identifying a master is a chain of requests: the connect message
 * leads to the order number, and then to the hardware version, the firmware version and the port
 * function parameters, each answer sending the next request. Requests go through sendRequest,
 * which arms Timer1 before sending; Timer1 calls Timer1Timer for each resend and requestUnanswered
 * when the request is given up. Master data written by the link is read under curMasterCS.
 */
#include "mainwindow/TfrmMain.h"

#include "catalogue/Catalogue.h"
#include "commissioning/LinkChannel.h"
#include "link/RetryTimer.h"
#include "link/UdpSendSocket.h"
#include "link/uProtocoProcessing.h"
#include "widgets/PlatformError.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#if __has_include("mainwindow/TNetworkMacPage.h") && defined(VYRK_HAVE_NETWORK_MAC_PAGE)
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmPassword.h"
// Every use of the network and MAC page below is compiled only when this is defined, that is, when
// its header exists and the build flag above is set.
#define VYRK_NETWORK_MAC_PAGE 1
#endif

namespace {

constexpr int kClientWidth = 935;
constexpr int kClientHeight = 666;
constexpr int kStatusBarHeight = 20;

// The copy is made while curMasterCS is held; the return value is built before the lock's
// destructor runs, so the link code cannot change the string halfway through the copy.
QString copyLocked(const QString& value)
{
    std::lock_guard lock(curMasterCS);
    return value;
}

QLabel* makeCaption(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

QLineEdit* makeIdentityEdit(QWidget* parent, const char* name, int x, int y)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    // Read-only fields filled from the master's answers; 121 pixels wide, as high as the edit's
    // size hint.
    edit->setGeometry(x, y, 121, edit->sizeHint().height());
    return edit;
}

} // namespace

TfrmMain::TfrmMain(const LinkPorts& ports, QWidget* parent) : QMainWindow(parent)
{
    // createStaticControls must run before FormCreate, which uses Timer1, pcContent, tsFunctions,
    // pnlTop and imgDevice.
    setObjectName(QStringLiteral("frmMain"));
    createStaticControls();
    FormCreate(ports);
}

TfrmMain::~TfrmMain()
{
    // After an accepted close FormClose has already run, and its guard makes this call do nothing.
    FormClose();
}

void TfrmMain::createStaticControls()
{
    setWindowTitle(QStringLiteral("VYRK Electronics Co.,Ltd."));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    setFont(tahoma);
    setFixedSize(kClientWidth, kClientHeight);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    statBar = new QStatusBar(this);
    statBar->setObjectName(QStringLiteral("statBar"));
    statBar->setFixedHeight(kStatusBarHeight);
    statBar->setSizeGripEnabled(false);
    // Panels 0 and 1 are 100 pixels wide and panel 2 stretches over the rest; these indices are
    // the panel numbers passed to setStatusText (1 connection state, 2 result).
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(statBar);
        panel->setObjectName(QStringLiteral("statBarPanel%1").arg(i));
        if (i < 2)
            panel->setFixedWidth(100);
        statBar->addWidget(panel, i < 2 ? 0 : 1);
        m_panels.append(panel);
    }
    // setFixedWidth set both limits to 100; this lowers only the minimum, so panel 0 may shrink to
    // 50 while staying at most 100 wide.
    m_panels[0]->setMinimumWidth(50);
    setStatusBar(statBar);

    pcContent = new QTabWidget(client);
    pcContent->setObjectName(QStringLiteral("pcContent"));
    pcContent->setGeometry(8, 0, 919, 649);
    // Each page is created without a parent and becomes the tab widget's through addTab; the order
    // of the calls is the order of the tabs.
    const auto addPage = [this](QWidget*& page, const char* name, const char* caption) {
        page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        pcContent->addTab(page, QString::fromLatin1(caption));
    };
    addPage(tsFunctions, "tsFunctions", "Functions");
    addPage(tsSafeState, "tsSafeState", "SafeState");
    addPage(tsCycleTime, "tsCycleTime", "CycleTime");
    addPage(tsValidationMode, "tsValidationMode", "ValidationMode");
    addPage(tsMainAdvanced, "tsMainAdvanced", "MainAdvanced");
    // pnlTop and imgDevice are created only further down, which is why pcContentChange checks them
    // for null.
    connect(pcContent, &QTabWidget::currentChanged, this, &TfrmMain::pcContentChange);

#ifdef VYRK_NETWORK_MAC_PAGE
    auto* advancedLayout = new QVBoxLayout(tsMainAdvanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    // The page's status texts go to this window's panels, with the same panel numbers.
    NetworkMacPage = new TNetworkMacPage(
        [this](int panel, const QString& text) { setStatusText(panel, text); }, tsMainAdvanced);
    NetworkMacPage->setObjectName(QStringLiteral("NetworkMacPage"));
    advancedLayout->addWidget(NetworkMacPage);
#endif

    pnlTop = new QFrame(client);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(8, 30, 916, 230);
    pnlTop->setFrameShape(QFrame::NoFrame);
    // Not filled: the port pages are empty where it lies, and their frame and colour show
    // through instead of a band of the window colour.
    lblDeviceName = makeCaption(pnlTop, "lblDeviceName", "OrderNo:", 40, 43);
    edtOrderNo = makeIdentityEdit(pnlTop, "edtOrderNo", 141, 39);
    lblHardwareRev = makeCaption(pnlTop, "lblHardwareRev", "HardwareRev:", 40, 73);
    edtHardwareVer = makeIdentityEdit(pnlTop, "edtHardwareVer", 141, 69);
    lblFirmwareRev = makeCaption(pnlTop, "lblFirmwareRev", "FirmwareRev:", 40, 103);
    edtFirmwareVer = makeIdentityEdit(pnlTop, "edtFirmwareVer", 141, 99);

    imgVendorLogo = new QLabel(pnlTop);
    imgVendorLogo->setObjectName(QStringLiteral("imgVendorLogo"));
    imgVendorLogo->setGeometry(581, 30, 310, 125);
    imgVendorLogo->setAlignment(Qt::AlignCenter);

    btnParameterRead = new QPushButton(QStringLiteral("Read"), pnlTop);
    btnParameterRead->setObjectName(QStringLiteral("btnParameterRead"));
    btnParameterRead->setGeometry(751, 190, 64, 25);
    connect(btnParameterRead, &QPushButton::clicked, this, &TfrmMain::btnParameterReadClick);
    btnParameterWrite = new QPushButton(QStringLiteral("Write"), pnlTop);
    btnParameterWrite->setObjectName(QStringLiteral("btnParameterWrite"));
    btnParameterWrite->setGeometry(832, 190, 62, 25);
    connect(btnParameterWrite, &QPushButton::clicked, this, &TfrmMain::btnParameterWriteClick);

    imgDevice = new QLabel(client);
    imgDevice->setObjectName(QStringLiteral("imgDevice"));
    imgDevice->setGeometry(351, 28, 217, 594);
    // Clicks pass through the device picture to the widgets beneath it.
    imgDevice->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Waits 3000 ms for each answer; timeout leads to a resend and unanswered to
    // requestUnanswered.
    Timer1 = new RetryTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &RetryTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(Timer1, &RetryTimer::unanswered, this, &TfrmMain::requestUnanswered);

    createMenus();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred on the primary screen's free area when there is a screen.
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

void TfrmMain::FormCreate(const LinkPorts& ports)
{
    RetryCount = 0;
    // The first order-number answer then loads the master's configuration.
    InitMaster = false;
    InitMasterGUI();
    InitSocketServer(ports);
    // curMasterCS lives as long as the process.
    InitCycleTimeInfoList();
    InitMasterStationPinInfo();
    Timer1->registerIn(&curMasterTimer);
    pcContent->setCurrentWidget(tsFunctions);
    pnlTop->show();
    imgDevice->show();
    pnlTop->raise();
    // pcContent is their sibling; raising both draws them over the tab pages.
    imgDevice->raise();
}

void TfrmMain::FormClose()
{
    // Runs from an accepted closeEvent and from the destructor; only the first call tears anything
    // down.
    if (m_formClosed)
        return;
    m_formClosed = true;
    cancelPortStatusRefresh();
    // The refresh and Timer1 are stopped before the socket server is uninitialised, so no resend
    // fires at it.
    Timer1->stop();
    UnInitSocketServer();
    UnInitCycleTimeInfoList();
    UnInitMasterStationPinInfo();
    UnInitMasterStationInfo();
    FreeSlaveStationInfoList();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    // The window stays hidden until a master is identified; its logo is not decoded before
    // unless prepareToShow() ran.
    loadVendorLogo();
    QMainWindow::showEvent(event);
}

void TfrmMain::loadVendorLogo()
{
    // Loaded once: after that the label holds a pixmap. When the resource cannot be read the
    // pixmap stays null and each show tries again.
    if (!imgVendorLogo->pixmap().isNull())
        return;
    const QPixmap logo(QStringLiteral(":/LOGO"), "PNG");
    if (!logo.isNull())
        imgVendorLogo->setPixmap(
            logo.scaled(310, 125, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmMain::prepareToShow()
{
    loadVendorLogo();
    // Logo and style are in place before the render, so the rendering covers what the first paint
    // will show.
    ensurePolished();
    // Drawing the hidden window once loads its font engines and fills the glyph and style
    // caches its first paint will use; the picture itself is thrown away.
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    render(&scratch);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Teardown only when the close was accepted, so a refused close keeps the link running.
    if (event->isAccepted())
        FormClose();
}

void TfrmMain::setConnectDialog(QDialog* dialog)
{
    m_connectDialog = dialog;
}

void TfrmMain::setPasswordDialog(TfrmPassword* dialog)
{
#ifdef VYRK_NETWORK_MAC_PAGE
    // Owned by this window, it opens centred on it rather than on the screen.
    if (dialog != nullptr && dialog->parentWidget() == nullptr)
        dialog->setParent(this, dialog->windowFlags());
    // Only the page uses the dialog; it unlocks the MAC write.
    NetworkMacPage->setPasswordDialog(dialog);
#else
    Q_UNUSED(dialog);
#endif
}

void TfrmMain::setWriteRecorder(WriteRecorder recorder)
{
    m_recorder = std::move(recorder);
#ifdef VYRK_NETWORK_MAC_PAGE
    // The page gets its own copy of the recorder, so this has to be called again whenever the
    // recorder changes.
    NetworkMacPage->setWriteRecorder(m_recorder);
#endif
    passWriteSettingsToDialog();
}

void TfrmMain::setVerifyWrites(bool verify)
{
    m_verifyWrites = verify;
#ifdef VYRK_NETWORK_MAC_PAGE
    NetworkMacPage->setVerifyWrites(verify);
#endif
    passWriteSettingsToDialog();
}

void TfrmMain::setStatusText(int panel, const QString& text)
{
    // Out-of-range panel numbers are ignored, here and in statusText.
    if (panel >= 0 && panel < m_panels.size())
        m_panels[panel]->setText(text);
}

QString TfrmMain::statusText(int panel) const
{
    if (panel >= 0 && panel < m_panels.size())
        return m_panels[panel]->text();
    return {};
}

void TfrmMain::customEvent(QEvent* event)
{
    // Only link messages are handled here; everything else goes to the base class.
    if (!LinkEvent::isLinkMessage(event)) {
        QMainWindow::customEvent(event);
        return;
    }
    const auto* message = static_cast<const LinkEvent*>(event);
    // Any answer shows that the master is there again.
    if (int(event->type()) != kMsgConnect && statusText(1) == QLatin1String("No answer"))
        setStatusText(1, QStringLiteral("Connected"));
    switch (int(event->type())) {
    case kMsgReadNetwork:
#ifdef VYRK_NETWORK_MAC_PAGE
        NetworkMacPage->doReadNetWorkMessage();
#endif
        break;
    case kMsgReadMac:
#ifdef VYRK_NETWORK_MAC_PAGE
        NetworkMacPage->doReadMACMessage();
#endif
        break;
    case kMsgReadHardwareVer:
        doReadHardwareVerMessage();
        break;
    case kMsgReadFirmwareVer:
        doReadFirmwareVerMessage();
        break;
    case kMsgReadOrderNo:
        doReadOrderNoMessage();
        break;
    case kMsgReadPortFunction:
        doReadPortFunctionMessage(message->lParam());
        break;
    case kMsgReadSlaveStationInfo:
        doReadSlaveStationInfo(message->wParam(), message->lParam());
        break;
    case kMsgConnect:
        doConnectMessage(message->wParam(), message->lParam());
        break;
    case kMsgWrite:
#ifdef VYRK_NETWORK_MAC_PAGE
        // A write acknowledgement of the master's own settings also goes to the page;
        // doWriteMessage runs for every write acknowledgement, and one for the port functions
        // additionally moves the block write on.
        if (message->wParam() == kFuncMaster)
            NetworkMacPage->doWriteAckMessage();
#endif
        doWriteMessage();
        if (message->wParam() == kFuncPortFunction)
            blockWriteAcknowledged();
        break;
    default:
        break;
    }
}

void TfrmMain::SendFrame(const quint8* Msg, qint32 MsgLen)
{
    // Over TCP the request goes once; its answer is still awaited.
    sendRequest(Msg, MsgLen, UsedUDP.load());
}

bool TfrmMain::sendRequest(const quint8* Msg, qint32 MsgLen, bool resend)
{
    // Null, empty and oversized requests are refused before the timer is touched.
    if (Msg == nullptr || MsgLen <= 0 || MsgLen > kRequestBufferLen)
        return false;
    // Armed before the request leaves, so that an answer arriving at once finds it to stop.
    Timer1->start(AnswerKey::awaitedBy(Msg, std::size_t(MsgLen)),
                  resend ? RetryTimer::Resend::ThreeTimes : RetryTimer::Resend::Never);
    // Each new request starts its resend count from zero.
    RetryCount = 0;
    if (UsedUDP.load())
        return sendDatagram(Msg, MsgLen, true);
    return sendStream(Msg, MsgLen, true);
}

bool TfrmMain::sendStream(const quint8* Msg, qint32 MsgLen, bool first)
{
    SendFailure failure = SendFailure::None;
    // A request that went out counts as sent; its answer is waited for by Timer1.
    if (SendMsg(Msg, quint32(MsgLen), false, &failure))
        return true;
    // Nothing went out: no answer to wait for. A resend that finds no connection is not the
    // user's request; its end shows as "No answer".
    if (!first)
        return false;
    Timer1->stop();
    if (failure == SendFailure::NoConnection)
        setStatusText(2, NotSentText());
    return false;
}

bool TfrmMain::sendDatagram(const quint8* Msg, qint32 MsgLen, bool first)
{
    QString error;
    if (IocpUdpSocket1 != nullptr) {
        // The request is wrapped into a UDP frame in szUDP, which is what goes out.
        udpLen = MakeCCLinkUDPFrame(Msg, quint32(MsgLen), szUDP);
        if (IocpUdpSocket1->SendBuffer(szUDP, std::size_t(udpLen), &error))
            return true;
    }
    // No resends of a datagram the system refuses; each would raise the same error.
    if (first) {
        Timer1->stop();
        if (IocpUdpSocket1 == nullptr)
            setStatusText(2, NotSentText());
    }
    // takeFailureReport decides whether the system's error message is shown for this failure.
    if (!error.isEmpty() && Timer1->takeFailureReport())
        ShowPlatformError(this, error);
    return false;
}

void TfrmMain::Timer1Timer()
{
    // Resends whatever request was last built in szMsg and msgLen; RetryCount follows the timer's
    // own count.
    RetryCount = Timer1->resendsMade();
    if (UsedUDP.load())
        sendDatagram(szMsg, msgLen, false);
    else
        sendStream(szMsg, msgLen, false);
}

void TfrmMain::requestUnanswered()
{
    RetryCount = 0;
    setStatusText(1, QStringLiteral("No answer"));
    const AnswerKey::Kind given = Timer1->awaited().kind;
    // A block-write outcome is recorded only when the request given up is the one the block write
    // waits for; an unanswered order-number read, for example, leaves the block write pending.
    if (m_blockWrite == BlockWrite::Awaiting && given == AnswerKey::Kind::PortFunctionWrite) {
        finishBlockWrite(CommissioningEntry::Acknowledgement::NotAcknowledged);
    } else if (m_blockWrite == BlockWrite::ReadingBack &&
               given == AnswerKey::Kind::PortFunctionBlock) {
        setStatusText(2, readBackUnansweredText());
        finishBlockWrite(CommissioningEntry::Acknowledgement::Acknowledged,
                         CommissioningEntry::ReadBack::Failed);
    }
}

void TfrmMain::pcContentChange(int index)
{
    if (pnlTop == nullptr || imgDevice == nullptr)
        return;
    const bool advanced = pcContent->widget(index) == tsMainAdvanced;
    // On the MainAdvanced tab the identity panel and the device picture are hidden; on every other
    // tab they show.
    imgDevice->setVisible(!advanced);
    pnlTop->setVisible(!advanced);
}

void TfrmMain::doConnectMessage(quintptr wParam, qintptr lParam)
{
    // lParam 0 is the disconnect case: the master counts as no longer identified.
    if (lParam == 0) {
        setMasterIdentified(false);
        setStatusText(1, QStringLiteral("Disconnected"));
        return;
    }
    setStatusText(1, QStringLiteral("Connected"));
    // Over TCP the connection sends the order-number request itself; its answer is awaited.
    if (wParam != 1) {
        // Only waits, without resends, since this window sent nothing itself.
        Timer1->start(AnswerKey::of(AnswerKey::Kind::OrderNo), RetryTimer::Resend::Never);
        RetryCount = 0;
        return;
    }
    // With wParam 1 this window builds the order-number request and sends it, with resends.
    msgLen = MakeReadOrderNoFrame(szMsg);
    sendRequest(szMsg, msgLen, true);
}

void TfrmMain::doReadOrderNoMessage()
{
    const QString orderNo = copyLocked(curMasterOrderNo);
    // When a file is being shown, that view is left first, before a configuration is loaded.
    if (m_showingFile) {
        leaveFileView();
    } else if (InitMaster && orderNo != m_layoutOrderNo) {
        // Connected again, to a master of another model: the pages, lists and picture of the
        // first one would show and write its block format.
        FreeMasterGUI();
        InitMaster = false;
    }
    // A configuration is loaded on the first identification and after a change of model, not on
    // every reconnect to the same model.
    if (!InitMaster) {
        InitMaster = true;
        LoadMasterStationConf(orderNo);
    }
    if (m_connectDialog)
        m_connectDialog->done(QDialog::Accepted);
    m_identifying = true;
    edtOrderNo->setText(orderNo);
    msgLen = MakeReadHardwareVerFrame(szMsg);
    // The next link of the chain: the hardware version answer arrives in doReadHardwareVerMessage.
    SendFrame(szMsg, msgLen);
}

void TfrmMain::doReadHardwareVerMessage()
{
    edtHardwareVer->setText(copyLocked(curMasterHardwareVer));
    setStatusText(2, QStringLiteral("read successed!"));
    msgLen = MakeReadFirmwareVerFrame(szMsg);
    // Next in the chain: the firmware version.
    SendFrame(szMsg, msgLen);
}

void TfrmMain::doReadFirmwareVerMessage()
{
    edtFirmwareVer->setText(copyLocked(curMasterFirmwareVer));
    setStatusText(2, QStringLiteral("read successed!"));
    // Last in the shown chain: the port function parameters, whose answer arrives in
    // doReadPortFunctionMessage.
    msgLen = MakeReadPortFunctionParametersFrame(szMsg);
    // Resent also over TCP.
    sendRequest(szMsg, msgLen, true);
}
