/*
 * Drives the main window and the device dialog through a fixed list of steps, each an action, a
 * completion test and a timeout. start() enters step 0, and act() queues the step's action on the
 * event loop and sets its deadline. The 20 ms poll timer checks done() once the action has run,
 * then moves on, acts again, or records a failure. The last step or a failure ends the round,
 * which closes the dialog and starts again at step 0. m_mark, m_wanted and m_written carry values
 * from an action to its test and to later read-back steps.
 */
#include "tools/engineer/ScriptedEngineer.h"

#include "devicedialog/TFrameSlave.h"
#include "devicedialog/TfrmIOLinkSlave.h"
#include "link/WindowMessages.h"
#include "mainwindow/TNetworkMacPage.h"
#include "mainwindow/TfrmMain.h"
#include "tools/engineer/NoticeCounter.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// These are compared exactly with the windows' status lines, so they must match the windows'
// spelling character for character.
const QString kRead = QStringLiteral("read successed!");
const QString kWritten = QStringLiteral("Write successed!");
// What the simulated master's device on port 0 reports.
const QString kVendorNameHex =
    QString::fromLatin1(QByteArray("VYRK Electronics Co.,Ltd.").toHex().toUpper());

// This is wall-clock milliseconds, used only for step deadlines.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

ScriptedEngineer::ScriptedEngineer(TfrmMain* main, TfrmIOLinkSlave* device, NoticeCounter* notices)
    : m_main(main), m_device(device), m_notices(notices)
{
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &ScriptedEngineer::poll);
    buildSteps();
}

void ScriptedEngineer::start()
{
    enter(0);
    m_poll.start();
}

void ScriptedEngineer::stop()
{
    m_poll.stop();
    // Closing the dialog ends its modal loop, so it does not stay open after the run.
    if (m_device->isVisible())
        m_device->reject();
}

void ScriptedEngineer::click(QObject* parent, const QString& name)
{
    // A missing button is not clicked, and that step then runs into its timeout.
    if (auto* button = parent->findChild<QPushButton*>(name))
        button->click();
}

void ScriptedEngineer::buildSteps()
{
    TfrmMain* m = m_main;
    TfrmIOLinkSlave* d = m_device;
    NoticeCounter* n = m_notices;
    // The helpers capture window pointers by value and read the controls each time they are
    // called. pinBox() returns null while frame1 does not exist.
    auto status = [m] { return m->statusText(2); };
    auto deviceStatus = [d] { return d->statusText(); };
    auto functions0 = [m] { return m->portControls[0].cbbFunctions4; };
    auto pinBox = [d] {
        return d->frame1 ? d->frame1->findChild<QComboBox*>(QStringLiteral("cbb0")) : nullptr;
    };

    m_steps = {
        {QStringLiteral("block read"),
         [this, m, n] {
             m->pcContent->setCurrentWidget(m->tsFunctions);
             // The count is taken before the click, so done() succeeds only on a notice that
             // arrives after this click.
             m_mark = n->count(kMsgReadPortFunction);
             click(m, QStringLiteral("btnParameterRead"));
         },
         [this, n] { return n->count(kMsgReadPortFunction) > m_mark; }, 2000},
        {QStringLiteral("block write"),
         [this, m, n, functions0] {
             QComboBox* box = functions0();
             // Toggles between indices 1 and 2 so the write always changes the value. The
             // read-back step then expects this index.
             m_wanted = box->currentIndex() == 1 ? 2 : 1;
             box->setCurrentIndex(m_wanted);
             m_mark = n->count(kMsgWrite);
             click(m, QStringLiteral("btnParameterWrite"));
         },
         [this, n, status] { return n->count(kMsgWrite) > m_mark && status() == kWritten; }, 2000},
        {QStringLiteral("block read back"),
         [this, m, n, functions0] {
             // Resetting to index 0 means only the read can restore m_wanted, so a stale combo
             // cannot pass.
             functions0()->setCurrentIndex(0);
             m_mark = n->count(kMsgReadPortFunction);
             click(m, QStringLiteral("btnParameterRead"));
         },
         [this, n, functions0] {
             return n->count(kMsgReadPortFunction) > m_mark &&
                    functions0()->currentIndex() == m_wanted;
         },
         2000},
        {QStringLiteral("network read"),
         [m] {
             m->pcContent->setCurrentWidget(m->tsMainAdvanced);
             // The field is cleared first so the test cannot pass on text left from before.
             m->NetworkMacPage->edtIP->clear();
             m->NetworkMacPage->btnReadNetwork->click();
         },
         [m] { return m->NetworkMacPage->edtIP->text() == QLatin1String("192.168.0.2"); }, 2000},
        {QStringLiteral("network write and read back"),
         [m] {
             TNetworkMacPage* p = m->NetworkMacPage;
             p->edtIP->setText(QStringLiteral("192.168.0.2"));
             p->edtMask->setText(QStringLiteral("255.255.255.0"));
             p->edtGateway->setText(QStringLiteral("192.168.0.1"));
             p->btnWriteNetwork->click();
             // Clearing the gateway after the write makes the test depend on the read that
             // follows.
             p->edtGateway->clear();
             p->btnReadNetwork->click();
         },
         [m] { return m->NetworkMacPage->edtGateway->text() == QLatin1String("192.168.0.1"); },
         2000},
        {QStringLiteral("MAC read"),
         [m] {
             m->NetworkMacPage->edtMac->clear();
             m->NetworkMacPage->btnReadMAC->click();
         },
         [m] { return m->NetworkMacPage->edtMac->text() == QLatin1String("02:00:56:59:52:4B"); },
         2000},
        {QStringLiteral("device identity"),
         [m, d] {
             m->pcContent->setCurrentWidget(m->tsFunctions);
             if (!d->isVisible())
                 m->portControls[0].btnSlavePort->click();
         },
         [d] { return d->isVisible() && d->edtProductID->text() == QLatin1String("QS0410"); },
         2000},
        {QStringLiteral("pin configuration read"), [d] { d->btnRead->click(); },
         [deviceStatus] { return deviceStatus() == kRead; }, 2000},
        {QStringLiteral("manual ISDU read"),
         [d] {
             d->cxmskdtIndex->setText(QStringLiteral("0x10"));
             d->cxmskdtSubIndex->setText(QStringLiteral("0"));
             d->edtData->clear();
             d->btnManualRead->click();
         },
         [d] { return d->edtData->text() == kVendorNameHex; }, 2000},
        {QStringLiteral("manual ISDU write"),
         [this, d] {
             // Example: round 3 gives "03A5". The value changes each round, modulo 256, so the
             // read-back sees this round's write.
             m_written =
                 QStringLiteral("%1A5").arg(m_rounds % 256, 2, 16, QLatin1Char('0')).toUpper();
             d->cxmskdtIndex->setText(QStringLiteral("80"));
             d->cxmskdtSubIndex->setText(QStringLiteral("1"));
             d->edtData->setText(m_written);
             d->btnManualWrite->click();
         },
         [deviceStatus] { return deviceStatus() == kWritten; }, 12000},
        {QStringLiteral("manual ISDU read back"),
         [d] {
             d->cxmskdtIndex->setText(QStringLiteral("80"));
             d->cxmskdtSubIndex->setText(QStringLiteral("1"));
             d->edtData->clear();
             d->btnManualRead->click();
         },
         [this, d] { return d->edtData->text() == m_written; }, 2000},
        {QStringLiteral("pin configuration write"),
         [this, d, pinBox] {
             QComboBox* box = pinBox();
             // Without the frame nothing is written, and done() stays false until the timeout, so
             // the step is tried again.
             if (box == nullptr)
                 return;
             // Toggles between 0 and 1 so the write always changes the pin setting.
             m_wanted = box->currentIndex() == 1 ? 0 : 1;
             box->setCurrentIndex(m_wanted);
             d->btnWrite->click();
         },
         [deviceStatus, pinBox] { return pinBox() != nullptr && deviceStatus() == kWritten; },
         2000},
        {QStringLiteral("pin configuration read back"),
         [d, pinBox] {
             if (QComboBox* box = pinBox())
                 box->setCurrentIndex(-1);
             d->btnRead->click();
         },
         [this, deviceStatus, pinBox] {
             return deviceStatus() == kRead && pinBox() != nullptr &&
                    pinBox()->currentIndex() == m_wanted;
         },
         2000},
        {QStringLiteral("close device dialog"), [d] { d->reject(); },
         [d] { return !d->isVisible(); }, 2000},
    };
}

void ScriptedEngineer::enter(int index)
{
    m_step = index;
    // Attempts count from 1, and poll() allows up to three before failing.
    m_attempt = 1;
    act();
}

void ScriptedEngineer::act()
{
    // The deadline is set before the queued action runs, so time spent waiting in the queue counts
    // against the timeout.
    m_deadline = now() + m_steps[m_step].timeoutMs;
    m_acted = false;
    // From the event loop, not from poll(): a click may open the modal device dialog, whose
    // own event loop must keep polling.
    QTimer::singleShot(0, this, [this, step = m_step] {
        // An action queued for a step that is no longer current is dropped.
        if (step != m_step)
            return;
        m_steps[step].act();
        m_acted = true;
    });
}

void ScriptedEngineer::poll()
{
    const Step& step = m_steps[m_step];
    // Until the queued action has run, neither done() nor the deadline is checked.
    if (!m_acted)
        return;
    if (step.done()) {
        if (m_step + 1 < m_steps.size())
            enter(m_step + 1);
        else
            endRound(true);
        return;
    }
    if (now() < m_deadline)
        return;
    // Attempts 2 and 3 are each counted in m_retries, and act() restarts the deadline for them.
    if (m_attempt < 3) {
        ++m_attempt;
        ++m_retries;
        act();
        return;
    }
    ++m_failures;
    m_failedSteps.append(step.name);
    endRound(false);
}

void ScriptedEngineer::endRound(bool completed)
{
    // Only completed rounds are counted. A failed round also restarts at step 0.
    if (completed)
        ++m_rounds;
    // Closing the dialog lets the next round's identity step open it again.
    if (m_device->isVisible())
        m_device->reject();
    enter(0);
}
