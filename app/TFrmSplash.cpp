/*
 * Builds the connect dialog with fixed geometry and picks the local adapter when it is
 * constructed. On Connect it either uses a literal IPv4 address at once or resolves a name off the
 * GUI thread, and a lookup counter lets only the newest Connect go on. ConnectTo starts the
 * registration resend timer before opening the link. WaitForAnswer then watches the master
 * window's events and arms a 10000 ms timer whose expiry shows troubleshooting text over the
 * picture's lower edge. The first link message seen on the master window counts as the answer and
 * stores the address in the recent list behind the IP field's completer. Moves and minimise or
 * maximise are undone after the event through zero-delay timers, and Escape is swallowed so that
 * only the close command ends the dialog.
 */
#include "app/TFrmSplash.h"

#include "app/FindMastersDialog.h"
#include "app/RecentAddresses.h"
#include "app/TfrmNetworkCard.h"
#include "catalogue/Catalogue.h"
#include "link/RetryTimer.h"
#include "link/uProtocoProcessing.h"
#include "mainwindow/ToolSettings.h"
#include "widgets/PlatformError.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

TFrmSplash::TFrmSplash(QObject* masterWindow, AdapterLister adapters, QWidget* parent,
                       const QImage& picture)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_masterWindow(masterWindow)
{
    setObjectName(QStringLiteral("FrmSplash"));
    setWindowTitle(QStringLiteral("VYRKIOLinkTool"));
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    setFixedSize(567, 434);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 570, 391);
    Image1->setScaledContents(true);
    // The picture comes with the resources library; without it the area stays empty.
    const QImage splash = picture.isNull() ? decodePicture() : picture;
    if (!splash.isNull())
        Image1->setPixmap(QPixmap::fromImage(splash));

    lblIP = new QLabel(QStringLiteral("IP:"), this);
    lblIP->setObjectName(QStringLiteral("lblIP"));
    lblIP->setGeometry(131, 404, 28, 22);
    lblIP->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    edtIP = new QLineEdit(QStringLiteral("192.168.0.2"), this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtIP->setGeometry(165, 402, 170, 26);

    btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setGeometry(347, 401, 90, 28);
    connect(btnConnect, &QPushButton::clicked, this, &TFrmSplash::btnConnectClick);

    btnOpenConfiguration = new QPushButton(QStringLiteral("Open configuration\u2026"), this);
    btnOpenConfiguration->setObjectName(QStringLiteral("btnOpenConfiguration"));
    QFont small = btnOpenConfiguration->font();
    small.setPixelSize(12);
    btnOpenConfiguration->setFont(small);
    btnOpenConfiguration->setGeometry(6, 401, 120, 28);
    connect(btnOpenConfiguration, &QPushButton::clicked, this,
            &TFrmSplash::openConfigurationClicked);

    btnFindMasters = new QPushButton(QStringLiteral("Find masters\u2026"), this);
    btnFindMasters->setObjectName(QStringLiteral("btnFindMasters"));
    btnFindMasters->setFont(small);
    btnFindMasters->setGeometry(443, 401, 118, 28);
    connect(btnFindMasters, &QPushButton::clicked, this, &TFrmSplash::btnFindMastersClick);

    // The model starts empty and belongs to the dialog; LoadRecentAddresses casts the completer's
    // model back to QStringListModel, so the model given here must stay one.
    cmpRecentIP = new QCompleter(new QStringListModel(this), this);
    cmpRecentIP->setObjectName(QStringLiteral("cmpRecentIP"));
    cmpRecentIP->setCaseSensitivity(Qt::CaseInsensitive);
    edtIP->setCompleter(cmpRecentIP);
    // The filter lets Down open the whole recent list even when the typed text matches none of it;
    // see eventFilter.
    edtIP->installEventFilter(this);
    LoadRecentAddresses();

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(540, 4, 23, 22);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    SpeedButton1->setVisible(false);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmSplash::SpeedButton1Click);

    Timer1 = new RetryTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 3000 ms between registration resends; each timeout calls Timer1Timer, which resends
    // m_frames.
    Timer1->setInterval(3000);
    Timer1->registerIn(&curSplashTimer);
    connect(Timer1, &RetryTimer::timeout, this, &TFrmSplash::Timer1Timer);

    // Over the lower edge of the picture: the dialog keeps its size.
    lblNoAnswer = new QLabel(this);
    lblNoAnswer->setObjectName(QStringLiteral("lblNoAnswer"));
    lblNoAnswer->setWordWrap(true);
    lblNoAnswer->setMargin(6);
    lblNoAnswer->setAutoFillBackground(true);
    // Its geometry is set only in ShowNoAnswer, once the text and so the wrapped height are known.
    lblNoAnswer->setVisible(false);

    tmrNoAnswer = new QTimer(this);
    tmrNoAnswer->setObjectName(QStringLiteral("tmrNoAnswer"));
    // Single-shot: WaitForAnswer restarts it on each Connect, so the hint appears 10000 ms after
    // the latest Connect unless MasterAnswered stops it first.
    tmrNoAnswer->setSingleShot(true);
    tmrNoAnswer->setInterval(10000);
    connect(tmrNoAnswer, &QTimer::timeout, this, &TFrmSplash::ShowNoAnswer);

    // Runs after every widget exists, because it may show a message box or the adapter dialog with
    // this dialog as parent.
    FormCreate(adapters);
}

TFrmSplash::~TFrmSplash()
{
    FormDestroy();
}

QImage TFrmSplash::decodePicture()
{
    // Naming the format spares loading every other image decoder to find it out.
    return QImageReader(QStringLiteral(":/SPLASH"), "JPG").read();
}

void TFrmSplash::FormCreate(const AdapterLister& adapters)
{
    curIP.clear();
    // Deleting first means a second FormCreate does not leak the earlier list. AdapterInfoList is
    // not a member of this class; TfrmNetworkCard lists the same list.
    delete AdapterInfoList;
    AdapterInfoList = new TAdapterInfoList;
    // A supplied lister replaces the query of this machine's adapters.
    if (adapters)
        adapters(AdapterInfoList);
    else
        GetPhysicalAdapterInfo(AdapterInfoList);
    InitMasterStationInfo();
    // UsedUDP stays false until a Connect press sets it.
    UsedUDP.store(false);

    // With no adapter there is only a notice and curIP stays empty. With one adapter it is used
    // without asking. With several, TfrmNetworkCard sets curIP and cannot be dismissed without a
    // choice.
    if (AdapterInfoList->isEmpty()) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 QStringLiteral("Network card not available!"));
    } else if (AdapterInfoList->size() == 1) {
        curIP = AdapterInfoList->first().IP;
    } else {
        TfrmNetworkCard frmNetworkCard(this);
        frmNetworkCard.exec();
    }
}

void TFrmSplash::FormDestroy()
{
    delete AdapterInfoList;
    AdapterInfoList = nullptr;
}

void TFrmSplash::btnConnectClick()
{
    const QString host = edtIP->text();
    // Compares the typed text with the local adapter's address. When curIP is empty because there
    // is no adapter, an empty field is refused here as well.
    if (curIP == host) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 QStringLiteral("The connection IP is the same as the current "
                                                "computer!"));
        return;
    }
    // The master window may be made late; the source is asked only while none is known, and its
    // result is kept.
    if (m_masterWindow == nullptr && m_masterWindowSource)
        m_masterWindow = m_masterWindowSource();
    UsedUDP.store(true);
    curMasterHandle.set(m_masterWindow);

    // Each press bumps the counter and the lookup callback keeps its own number. A slower answer
    // for an earlier press, or one arriving after closeEvent bumped the counter, therefore does
    // nothing.
    const quint64 lookup = ++m_nLookup;
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        ConnectTo(address, host);
        return;
    }
    // A name is resolved off the GUI thread; the dialog stays responsive meanwhile.
    QHostInfo::lookupHost(host, this, [this, host, lookup](const QHostInfo& info) {
        if (lookup != m_nLookup)
            return;
        if (info.error() != QHostInfo::NoError) {
            ShowPlatformError(this, info.errorString());
            return;
        }
        // The first IPv4 address in the resolver's order is used and the rest are ignored.
        for (const QHostAddress& candidate : info.addresses()) {
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                ConnectTo(candidate, host);
                return;
            }
        }
        ShowPlatformError(this, QStringLiteral("No IPv4 address is known for %1").arg(host));
    });
}

void TFrmSplash::ConnectTo(const QHostAddress& master, const QString& masterHost)
{
    // Started before the registration goes out, so that an acknowledgement arriving at once
    // finds the timer to stop.
    const bool wasActive = Timer1->isActive();
    Timer1->start(AnswerKey::of(AnswerKey::Kind::Registration), RetryTimer::Resend::Forever);
    QString error;
    // OpenMasterLink fills m_frames, which Timer1Timer resends; on failure the reason comes back
    // in error and is shown.
    if (!OpenMasterLink(master, masterHost, curIP, &m_frames, &error)) {
        if (!wasActive)
            Timer1->stop();
        ShowPlatformError(this, error);
        return;
    }
    WaitForAnswer(masterHost);
}

void TFrmSplash::WaitForAnswer(const QString& masterHost)
{
    // Kept for the no-answer text and for the recent list once an answer comes.
    m_sWaitingFor = masterHost;
    // Hides a hint left over from an earlier Connect.
    lblNoAnswer->setVisible(false);
    // With no master window nothing can reach MasterAnswered, so the hint will appear after 10000
    // ms.
    if (m_masterWindow != nullptr)
        m_masterWindow->installEventFilter(this);
    tmrNoAnswer->start();
}

void TFrmSplash::ShowNoAnswer()
{
    lblNoAnswer->setText(
        QStringLiteral("No master has answered at %1 yet. Check the address, the cable, that "
                       "this PC's adapter is in the master's subnet, and that UDP %2 and TCP %3 "
                       "are open in the firewall.")
            .arg(m_sWaitingFor)
            .arg(curLinkPorts.udpRemotePort)
            .arg(curLinkPorts.tcpRemotePort));
    // The height follows the wrapped text at the dialog's full width. The label's bottom is
    // aligned with the picture's bottom, which is inclusive, hence the +1. Example: the picture
    // spans y 0 to 390 and the text needs 60 px, so the label starts at 391 - 60 = 331 and covers
    // the picture instead of growing the fixed-size dialog.
    const int height = lblNoAnswer->heightForWidth(width());
    lblNoAnswer->setGeometry(0, Image1->geometry().bottom() + 1 - height, width(), height);
    lblNoAnswer->setVisible(true);
}

void TFrmSplash::MasterAnswered()
{
    {
        // The block ends this settings object before LoadRecentAddresses opens a new one to read
        // the list back.
        const std::unique_ptr<QSettings> settings = ToolSettings::open();
        RecentAddresses(settings.get()).add(m_sWaitingFor);
    }
    LoadRecentAddresses();
    tmrNoAnswer->stop();
    lblNoAnswer->setVisible(false);
    // Once the filter is removed, later link messages no longer reach MasterAnswered until the
    // next Connect installs it again.
    if (m_masterWindow != nullptr)
        m_masterWindow->removeEventFilter(this);
}

void TFrmSplash::LoadRecentAddresses()
{
    const std::unique_ptr<QSettings> settings = ToolSettings::open();
    static_cast<QStringListModel*>(cmpRecentIP->model())
        ->setStringList(RecentAddresses(settings.get()).addresses());
}

void TFrmSplash::btnFindMastersClick()
{
    // The scan dialog is made once and kept. QPointer becomes null if that dialog is destroyed,
    // and a new one is made then. The range is prefilled only at creation, from the adapter
    // address and the field's text.
    if (m_findMasters == nullptr) {
        m_findMasters = new FindMastersDialog(this);
        m_findMasters->edtRange->setText(FindMastersDialog::defaultRange(curIP, edtIP->text()));
        connect(m_findMasters, &FindMastersDialog::addressChosen, edtIP, &QLineEdit::setText);
    }
    // The TCP port is copied on every open, so the scan uses the current value of curLinkPorts.
    MasterScanner::Options options = m_findMasters->scanOptions();
    options.tcpPort = curLinkPorts.tcpRemotePort;
    m_findMasters->setScanOptions(options);
    // open() shows the dialog window-modal and returns at once; the chosen address reaches edtIP
    // through addressChosen.
    m_findMasters->open();
}

FindMastersDialog* TFrmSplash::findMastersDialog() const
{
    return m_findMasters;
}

void TFrmSplash::done(int result)
{
    // A scan dialog that is still open is rejected first, so it does not stay on screen after this
    // dialog ends.
    if (m_findMasters != nullptr)
        m_findMasters->reject();
    QDialog::done(result);
}

void TFrmSplash::Timer1Timer()
{
    // A resend that cannot go is tried again at the next tick; Connect has shown the reason.
    QString error;
    ResendRegistration(m_frames, &error);
}

void TFrmSplash::SpeedButton1Click()
{
    // The socket server is shut down before done reports Rejected.
    UnInitSocketServer();
    done(QDialog::Rejected);
}

void TFrmSplash::doConnectMessage(const LinkEvent& /*event*/)
{
    // The link notifies the main window only.
}

void TFrmSplash::customEvent(QEvent* event)
{
    // kMsgConnect events stop here and are not passed to QDialog.
    if (event->type() == QEvent::Type(kMsgConnect)) {
        doConnectMessage(*static_cast<LinkEvent*>(event));
        return;
    }
    QDialog::customEvent(event);
}

bool TFrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Handles Down only while the popup is closed and at least one address is stored. The empty
    // prefix makes the completer list every address whatever the field holds, and returning true
    // keeps the line edit from handling the key.
    if (watched == edtIP && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        !cmpRecentIP->popup()->isVisible() && cmpRecentIP->model()->rowCount() > 0) {
        cmpRecentIP->setCompletionPrefix(QString());
        cmpRecentIP->complete();
        return true;
    }
    // Any link message on the master window counts as the answer; the event is not stopped here
    // and goes on to the base filter.
    if (watched == m_masterWindow && LinkEvent::isLinkMessage(event))
        MasterAnswered();
    return QDialog::eventFilter(watched, event);
}

void TFrmSplash::closeEvent(QCloseEvent* event)
{
    // A name lookup still running must not connect once the program is ending.
    ++m_nLookup;
    // done also rejects the scan dialog if it is open.
    done(QDialog::Rejected);
    event->accept();
}

void TFrmSplash::keyPressEvent(QKeyEvent* event)
{
    // Escape would end the program; only the close command may.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmSplash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show records the position the dialog is held at.
    if (!m_bPosLocked) {
        m_lockedPos = pos();
        m_bPosLocked = true;
    }
}

void TFrmSplash::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Moves before the first show, or while the dialog is hidden, are taken as they come.
    if (!m_bPosLocked || !isVisible())
        return;
    if (pos() == m_lockedPos) {
        m_bSnapPending = false;
        return;
    }
    // Moved back once already and put here again: the window system decides the place.
    if (m_bSnapPending && pos() == m_refusedPos) {
        m_lockedPos = pos();
        m_bSnapPending = false;
        return;
    }
    // Example: the dialog is locked at (100,100) and gets put at (300,200). m_refusedPos becomes
    // (300,200) and a move back is queued. If the window system puts it at (300,200) again, that
    // place becomes the new locked position.
    m_refusedPos = pos();
    m_bSnapPending = true;
    // Zero delay, so the move back happens after the current move event has finished; the check
    // inside skips it when the dialog is already back.
    QTimer::singleShot(0, this, [this] {
        if (pos() != m_lockedPos)
            move(m_lockedPos);
    });
}

void TFrmSplash::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Only these three flags are cleared, after the event, so other state flags such as active are
    // kept.
    constexpr Qt::WindowStates refused =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (windowState() & refused) {
        QTimer::singleShot(0, this, [this, refused] { setWindowState(windowState() & ~refused); });
    }
}
