#include "link/RetryTimer.h"

#include "link/CrossThread.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type kStopEvent = QEvent::Type(QEvent::registerEventType());

class StopEvent : public QEvent
{
public:
    explicit StopEvent(quint64 generation) : QEvent(kStopEvent), m_generation(generation) {}
    ~StopEvent() override { std::lock_guard lock(handoffMutex()); }
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }

private:
    std::atomic<quint64> m_generation;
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

void RetryTimer::start()
{
    // Enabling a running timer keeps its phase, as enabling an enabled timer does nothing.
    m_generation.fetch_add(1);
    if (!m_timer.isActive())
        m_timer.start();
}

void RetryTimer::stop()
{
    m_timer.stop();
}

bool RetryTimer::isActive() const
{
    return m_timer.isActive() && m_stoppedGeneration.load() != m_generation.load();
}

void RetryTimer::requestStop()
{
    const quint64 g = m_generation.load();
    m_stoppedGeneration.store(g);
    std::lock_guard lock(handoffMutex());
    QCoreApplication::postEvent(this, new StopEvent(g));
}

void RetryTimer::registerIn(RetryTimerSlot* slot)
{
    m_slot = slot;
    slot->set(this);
}

void RetryTimer::customEvent(QEvent* event)
{
    if (event->type() != kStopEvent)
        return;
    // A stop meant for an earlier start must not cancel the request sent since.
    if (static_cast<StopEvent*>(event)->generation() == m_generation.load())
        m_timer.stop();
}

void RetryTimer::tick()
{
    if (m_stoppedGeneration.load() == m_generation.load()) {
        m_timer.stop();
        return;
    }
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
    if (m_timer == timer)
        m_timer = nullptr;
}

void RetryTimerSlot::requestStop()
{
    std::lock_guard lock(m_mutex);
    if (m_timer != nullptr)
        m_timer->requestStop();
}

RetryTimer* RetryTimerSlot::get() const
{
    std::lock_guard lock(m_mutex);
    return m_timer;
}
