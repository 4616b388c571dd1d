// Diagnostics of TfrmMain: the View menu, the traffic window and the port status marks.

#include "mainwindow/TfrmMain.h"

#include "catalogue/Catalogue.h"
#include "commissioning/LinkChannel.h"
#include "commissioning/MasterExchange.h"
#include "commissioning/PortStatusReader.h"
#include "link/RetryTimer.h"
#include "mainwindow/ToolSettings.h"
#include "traffic/TrafficWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#if __has_include("mainwindow/TNetworkMacPage.h") && defined(VYRK_HAVE_NETWORK_MAC_PAGE)
#include "mainwindow/TNetworkMacPage.h"
#define VYRK_NETWORK_MAC_PAGE 1
#endif

namespace {

// Answer timeout set on the exchange of each port status read, which also gets one resend.
constexpr int kPortAnswerTimeoutMs = 1000;
// When a read has to wait for another job's answers, refreshPortStatus tries again after this many
// milliseconds through the single-shot retry timer.
constexpr int kPortRefreshRetryMs = 500;
// Choices of the interval submenu. 0 is shown as "Only on request" and stops the periodic timer;
// any other value is in seconds, so 30 starts the timer at 30000 ms.
constexpr int kIntervalChoices[] = {0, 5, 10, 30, 60};

// Picks the mark colour from deviceStatus. Statuses 2 and 3 share a colour, and every other value,
// including any above 3, gets the default one. Negative statuses never reach this function,
// because showPortStatus gives them their own colour first.
QString markColour(const PortStatus& status)
{
    switch (status.deviceStatus) {
    case 0:
        return QStringLiteral("#1E8C2A");
    case 1:
        return QStringLiteral("#C08000");
    case 2:
    case 3:
        return QStringLiteral("#D05A00");
    default:
        return QStringLiteral("#C00000");
    }
}

} // namespace

// Creates both port status timers as well as the menu. schedulePortStatusTimer and
// refreshPortStatus use these timers without a null check, so this must run before either of them
// can be reached.
void TfrmMain::createViewMenu()
{
    menuView = mnuMain->addMenu(QStringLiteral("&View"));
    menuView->setObjectName(QStringLiteral("menuView"));
    actTraffic = menuView->addAction(QStringLiteral("Traffic\u2026"));
    actTraffic->setObjectName(QStringLiteral("actTraffic"));
    // The window is built on first use and then reused. Raising and activating it brings an
    // already open window to the front instead of leaving it behind the main window.
    connect(actTraffic, &QAction::triggered, this, [this] {
        TrafficWindow* w = trafficWindow();
        w->show();
        w->raise();
        w->activateWindow();
    });
    actRefreshPorts = menuView->addAction(QStringLiteral("Refresh ports"));
    actRefreshPorts->setObjectName(QStringLiteral("actRefreshPorts"));
    connect(actRefreshPorts, &QAction::triggered, this, &TfrmMain::refreshPortStatus);

    // Single-shot, so each blocked refresh only restarts the one pending retry rather than
    // queueing more. refreshPortStatus stops it once the display conditions no longer hold.
    m_portRefreshRetry = new QTimer(this);
    m_portRefreshRetry->setSingleShot(true);
    m_portRefreshRetry->setInterval(kPortRefreshRetryMs);
    connect(m_portRefreshRetry, &QTimer::timeout, this, &TfrmMain::refreshPortStatus);
    // Not started here; schedulePortStatusTimer starts or stops it from the stored interval.
    m_portStatusTimer = new QTimer(this);
    connect(m_portStatusTimer, &QTimer::timeout, this, &TfrmMain::refreshPortStatus);
}

// Adds the show switch and the interval submenu to the given menu, restoring both from the stored
// preferences. The final updatePortStatusActions does nothing until createViewMenu has made
// actRefreshPorts.
void TfrmMain::addPortStatusSettings(QMenu* settings)
{
    const auto stored = ToolSettings::open();
    actShowPortStatus = settings->addAction(QStringLiteral("Show port status"));
    actShowPortStatus->setObjectName(QStringLiteral("actShowPortStatus"));
    actShowPortStatus->setCheckable(true);
    // The check is restored before the toggled connection exists, so startup neither writes the
    // setting back nor starts a read.
    actShowPortStatus->setChecked(
        stored->value(QLatin1String(ToolSettings::kShowPortStatusKey), false).toBool());
    // The order matters: save the choice, and when it is turned off close any running read first.
    // Then redraw the marks (their visibility follows the check), update the actions and restart
    // or stop the timer. An immediate read starts only when the switch is turned on and the master
    // is already identified.
    connect(actShowPortStatus, &QAction::toggled, this, [this](bool on) {
        ToolSettings::open()->setValue(QLatin1String(ToolSettings::kShowPortStatusKey), on);
        if (!on)
            cancelPortStatusRefresh();
        showPortStatus(m_portStatus);
        updatePortStatusActions();
        schedulePortStatusTimer();
        if (on && m_masterIdentified)
            refreshPortStatus();
    });

    menuPortStatusInterval = settings->addMenu(QStringLiteral("Refresh port status"));
    menuPortStatusInterval->setObjectName(QStringLiteral("menuPortStatusInterval"));
    // Makes the interval choices exclusive. It is parented to the submenu, so it lives as long as
    // the submenu does.
    auto* group = new QActionGroup(menuPortStatusInterval);
    // A stored value that matches no choice, for example 15, leaves no action checked.
    // schedulePortStatusTimer still uses it as it is (15000 ms).
    const int interval =
        stored->value(QLatin1String(ToolSettings::kPortStatusIntervalKey), 0).toInt();
    for (int seconds : kIntervalChoices) {
        QAction* action = menuPortStatusInterval->addAction(
            seconds == 0 ? QStringLiteral("Only on request")
                         : QStringLiteral("Every %1 seconds").arg(seconds));
        action->setObjectName(QStringLiteral("actPortStatusEvery%1").arg(seconds));
        action->setCheckable(true);
        action->setData(seconds);
        action->setChecked(seconds == interval);
        group->addAction(action);
        // Connected to triggered, so only a choice made by the user writes the setting and
        // reschedules the timer.
        connect(action, &QAction::triggered, this, [this, seconds] {
            ToolSettings::open()->setValue(QLatin1String(ToolSettings::kPortStatusIntervalKey),
                                           seconds);
            schedulePortStatusTimer();
        });
    }
    updatePortStatusActions();
}

// Parented to the main window, so it is deleted along with it. With WA_DeleteOnClose off, closing
// the traffic window only hides it, and the next call returns the same object.
TrafficWindow* TfrmMain::trafficWindow()
{
    if (!m_trafficWindow) {
        m_trafficWindow = new TrafficWindow(this);
        m_trafficWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return m_trafficWindow;
}

// False until addPortStatusSettings has created the action.
bool TfrmMain::showsPortStatus() const
{
    return actShowPortStatus != nullptr && actShowPortStatus->isChecked();
}

// The channel exists exactly while a read runs: refreshPortStatus creates it and
// cancelPortStatusRefresh releases it.
bool TfrmMain::isRefreshingPortStatus() const
{
    return m_portChannel != nullptr;
}

// Refresh ports is enabled under the same conditions refreshPortStatus checks before reading. The
// interval submenu follows only the show switch.
void TfrmMain::updatePortStatusActions()
{
    if (actRefreshPorts == nullptr || actShowPortStatus == nullptr)
        return;
    const bool ioLink = hasPortControls() && CurrentMasterStation().Func == QLatin1String("IOLink");
    actRefreshPorts->setEnabled(showsPortStatus() && m_masterIdentified && !m_showingFile &&
                                ioLink);
    menuPortStatusInterval->setEnabled(showsPortStatus());
}

// A stored 0 or a negative value stops the timer; 10 gives start(10000). start restarts a running
// timer, so rescheduling also resets the countdown.
void TfrmMain::schedulePortStatusTimer()
{
    const int seconds =
        ToolSettings::open()->value(QLatin1String(ToolSettings::kPortStatusIntervalKey), 0).toInt();
    if (showsPortStatus() && seconds > 0)
        m_portStatusTimer->start(seconds * 1000);
    else
        m_portStatusTimer->stop();
}

// Places one label 2 px below each port button, 84 x 30 px, in the button's parent. Ports without
// a button get no label, and showPortStatus skips those null entries. The stored status is then
// reset to default entries and drawn.
void TfrmMain::createPortStatusMarks()
{
    for (int port = 0; port < PortPageBuilder::kPortCount; ++port) {
        QPushButton* button = portControls[port].btnSlavePort;
        if (button == nullptr)
            continue;
        auto* mark = new QLabel(button->parentWidget());
        mark->setObjectName(QStringLiteral("lblPortStatus%1").arg(port));
        mark->setGeometry(button->x(), button->y() + button->height() + 2, 84, 30);
        mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Product IDs come from the devices: shown as they are, never as markup.
        mark->setTextFormat(Qt::PlainText);
        QFont small = mark->font();
        small.setPixelSize(10);
        mark->setFont(small);
        lblPortStatus[port] = mark;
    }
    m_portStatus = {};
    showPortStatus(m_portStatus);
    updatePortStatusActions();
}

// For each labelled port, builds text, tooltip and colour from the state. Unknown gives no text,
// no tooltip and grey. Empty gives a ring. Present and Problem give a dot with the product ID,
// plus a second line for a positive deviceStatus.
void TfrmMain::showPortStatus(const std::array<PortStatus, PortPageBuilder::kPortCount>& ports)
{
    for (int port = 0; port < PortPageBuilder::kPortCount; ++port) {
        QLabel* mark = lblPortStatus[port];
        if (mark == nullptr)
            continue;
        const PortStatus& s = ports[port];
        QString text;
        QString tip;
        QString colour = QStringLiteral("#808080");
        switch (s.state) {
        case PortStatus::State::Unknown:
            break;
        case PortStatus::State::Empty:
            text = QStringLiteral("\u25CB empty");
            tip = QStringLiteral("No device on port %1").arg(port);
            break;
        case PortStatus::State::Present:
        case PortStatus::State::Problem:
            // A negative deviceStatus means the status was not read, as the tooltip says, and it
            // gets its own colour.
            colour = s.deviceStatus < 0 ? QStringLiteral("#404040") : markColour(s);
            text = QStringLiteral("\u25CF ") + s.productId;
            // Status 0 shows only the product line.
            if (s.deviceStatus > 0)
                text += QLatin1Char('\n') + s.deviceStatusText;
            tip = QStringLiteral("Port %1: %2, DeviceStatus %3")
                      .arg(port)
                      .arg(s.productId, s.deviceStatus < 0 ? QStringLiteral("not read")
                                                           : QStringLiteral("%1 (%2)")
                                                                 .arg(s.deviceStatus)
                                                                 .arg(s.deviceStatusText));
            break;
        }
        // The first line and everything after the first newline are elided separately to the label
        // width. A long product ID, such as a "● ABCDEFGHIJKLMNOP" wider than 84 px, is cut to "●
        // ABCDEFG…" without pushing the status text away.
        mark->setText(mark->fontMetrics().elidedText(text.section(QLatin1Char('\n'), 0, 0),
                                                     Qt::ElideRight, mark->width()) +
                      (text.contains(QLatin1Char('\n'))
                           ? QLatin1Char('\n') +
                                 mark->fontMetrics().elidedText(text.section(QLatin1Char('\n'), 1),
                                                                Qt::ElideRight, mark->width())
                           : QString()));
        // Converting the tip to rich text keeps characters in a product ID from being read as
        // markup. An empty tip stays empty, so no tooltip appears.
        mark->setToolTip(tip.isEmpty() ? tip : Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
        mark->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(colour));
        // Visibility is recomputed on every draw, so the show switch and the file view take effect
        // at the next call.
        mark->setVisible(showsPortStatus() && !m_showingFile);
    }
}

// True while the window itself expects an answer: Timer1 is running, a block write is in progress,
// the MAC page is waiting (when built in), or a modal window is open.
bool TfrmMain::awaitsOwnAnswer() const
{
    if (Timer1->isActive() || m_blockWrite != BlockWrite::None)
        return true;
#ifdef VYRK_NETWORK_MAC_PAGE
    if (NetworkMacPage->isWaitingForAnswer())
        return true;
#endif
    // A modal window (the device dialog, a message box, a job's progress) has requests of its
    // own or waits for the user.
    return QApplication::activeModalWidget() != nullptr;
}

// If the conditions fail, the retry timer is stopped so that the polling ends. If another party
// holds the link, it retries every 500 ms until the link is free. Otherwise it opens a channel,
// configures its exchange and starts a reader whose finished signal leads to
// finishPortStatusRefresh.
void TfrmMain::refreshPortStatus()
{
    if (!showsPortStatus() || !m_masterIdentified || m_showingFile || !hasPortControls() ||
        CurrentMasterStation().Func != QLatin1String("IOLink")) {
        m_portRefreshRetry->stop();
        return;
    }
    // A timer tick or click during a running read is dropped, not queued.
    if (m_portChannel)
        return;
    // A configuration job holds the link's answers; a second channel would take them away.
    if (awaitsOwnAnswer() || LinkChannel::anyOpen()) {
        m_portRefreshRetry->start();
        return;
    }
    m_portChannel = std::make_unique<LinkChannel>();
    MasterExchange* exchange = m_portChannel->exchange();
    exchange->setAnswerTimeout(kPortAnswerTimeoutMs);
    exchange->setResends(1);
    // The reader gets the channel as its second argument; cancelPortStatusRefresh clears the
    // reader pointer and deletes only the channel.
    m_portReader = new PortStatusReader(exchange, m_portChannel.get());
    connect(m_portReader, &PortStatusReader::finished, this, &TfrmMain::finishPortStatusRefresh);
    // The window sends nothing while the channel holds the link's answers.
    setSendButtonsEnabled(false);
    m_portReader->start();
}

// Copies at most kPortCount entries. A shorter list leaves the remaining ports at their previous
// values, and extra entries are ignored. The channel is closed before the redraw and the signal,
// so listeners see no read running.
void TfrmMain::finishPortStatusRefresh(const QList<PortStatus>& ports)
{
    for (int port = 0; port < PortPageBuilder::kPortCount && port < ports.size(); ++port)
        m_portStatus[port] = ports[port];
    cancelPortStatusRefresh();
    showPortStatus(m_portStatus);
    Q_EMIT portStatusRefreshed();
}

// With no read running it only stops the retry timer. Otherwise it cancels the reader, closes the
// channel and defers its deletion. release gives up ownership without deleting, and deleteLater
// frees the channel once control returns to the event loop. The send buttons come back only when
// no file is shown.
void TfrmMain::cancelPortStatusRefresh()
{
    if (m_portRefreshRetry != nullptr)
        m_portRefreshRetry->stop();
    if (!m_portChannel)
        return;
    m_portReader->cancel();
    m_portReader = nullptr;
    m_portChannel->close();
    // The reader may be the one emitting now.
    m_portChannel.release()->deleteLater();
    if (!m_showingFile)
        setSendButtonsEnabled(true);
}
