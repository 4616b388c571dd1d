/*
 * Runs a resend timer for one GUI-thread request and lets other threads request a stop. start
 * increments a generation and stores the awaited key. requestStop records the stopped generation
 * and posts a StopEvent. tick checks the stopped generation first, so no resend follows a matched
 * answer even before the event arrives. customEvent stops the QTimer only if the event's
 * generation is still current. RetryTimerSlot gives the receive path a pointer that the destructor
 * clears.
 */
#include "link/RetryTimer.h"

#include "link/CrossThread.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type kStopEvent = QEvent::Type(QEvent::registerEventType());

// Read and written under handoffMutex(), like every event that changes threads.
class StopEvent : public QEvent
{
public:
    explicit StopEvent(quint64 generation) : QEvent(kStopEvent), m_generation(generation) {}
    // Deletion takes the lock for the same reason as CallEvent.
    ~StopEvent() override { std::lock_guard lock(handoffMutex()); }
    quint64 generation() const { return m_generation; }

private:
    quint64 m_generation;
};

} // namespace

RetryTimer::RetryTimer(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &RetryTimer::tick);
}

RetryTimer::~RetryTimer()
{
    if (m_slot != nullptr)
        m_slot->clearIf(this);
}

void RetryTimer::start(const AnswerKey& awaited, Resend resend)
{
    {
        std::lock_guard lock(m_mutex);
        // A new generation no longer equals the stopped one, so a stop of the earlier request does
        // not silence this one.
        ++m_generation;
        m_awaited = awaited;
    }
    m_resend = resend;
    m_ticks = 0;
    m_resendsMade = 0;
    m_failureReported = false;
    // A new request's resends come a whole interval after it, whatever the previous one did.
    m_timer.start();
}

void RetryTimer::stop()
{
    m_timer.stop();
}

bool RetryTimer::stopRequested() const
{
    std::lock_guard lock(m_mutex);
    // Example: at generation 2, a matching stop sets the stopped generation to 2 and this returns
    // true; the next start makes the generation 3 and it returns false.
    return m_stoppedGeneration == m_generation;
}

bool RetryTimer::isActive() const
{
    return m_timer.isActive() && !stopRequested();
}

AnswerKey RetryTimer::awaited() const
{
    std::lock_guard lock(m_mutex);
    return m_awaited;
}

bool RetryTimer::takeFailureReport()
{
    if (m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

void RetryTimer::requestStop(const AnswerKey& answer)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        // A key of None never answers, and an answer to something else is ignored.
        if (!answer.answers(m_awaited))
            return;
        generation = m_generation;
        m_stoppedGeneration = generation;
    }
    std::lock_guard lock(handoffMutex());
    QCoreApplication::postEvent(this, new StopEvent(generation));
}

void RetryTimer::registerIn(RetryTimerSlot* slot)
{
    m_slot = slot;
    slot->set(this);
}

void RetryTimer::customEvent(QEvent* event)
{
    quint64 generation = 0;
    {
        // The first look at a posted event on this thread; see handoffMutex().
        std::lock_guard lock(handoffMutex());
        if (event->type() != kStopEvent)
            return;
        generation = static_cast<StopEvent*>(event)->generation();
    }
    // A stop meant for an earlier request must not cancel the request sent since.
    bool current = false;
    {
        std::lock_guard lock(m_mutex);
        current = generation == m_generation;
    }
    if (current)
        m_timer.stop();
}

void RetryTimer::tick()
{
    if (stopRequested()) {
        m_timer.stop();
        return;
    }
    // ThreeTimes: ticks 1 to 3 resend and tick 4 (4 > 3) emits unanswered. Never: ticks 1 to 3 do
    // nothing and tick 4 gives up. Forever skips the count entirely.
    if (m_resend != Resend::Forever && ++m_ticks > kResends) {
        m_timer.stop();
        Q_EMIT unanswered();
        return;
    }
    if (m_resend == Resend::Never)
        return;
    ++m_resendsMade;
    Q_EMIT timeout();
}

void RetryTimerSlot::set(RetryTimer* timer)
{
    std::lock_guard lock(m_mutex);
    m_timer = timer;
}

void RetryTimerSlot::clearIf(RetryTimer* timer)
{
    std::lock_guard lock(m_mutex);
    // Only this timer is cleared, so a newer timer registered in the same slot stays.
    if (m_timer == timer)
        m_timer = nullptr;
}

void RetryTimerSlot::requestStop(const AnswerKey& answer)
{
    std::lock_guard lock(m_mutex);
    // The call runs under the slot's lock, so a destructor waiting in clearIf cannot finish while
    // it runs.
    if (m_timer != nullptr)
        m_timer->requestStop(answer);
}

RetryTimer* RetryTimerSlot::get() const
{
    std::lock_guard lock(m_mutex);
    return m_timer;
}
