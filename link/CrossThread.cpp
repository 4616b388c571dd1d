/*
 * Hands closures to the event loop of another thread as custom events. postCall wraps the function
 * in a CallEvent, and runCallEvent, called from the target's event(), takes the function out under
 * handoffMutex and runs it outside the lock. blockingCall is built on postCall and waits on a
 * condition variable.
 */
#include "link/CrossThread.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>

namespace {

const QEvent::Type kCallEvent = QEvent::Type(QEvent::registerEventType());

class CallEvent : public QEvent
{
public:
    explicit CallEvent(std::function<void()> fn) : QEvent(kCallEvent), m_fn(std::move(fn)) {}
    // Deleting the event takes the same lock, so destruction on any thread is ordered after the
    // function is taken out.
    ~CallEvent() override { std::lock_guard lock(handoffMutex()); }

    std::function<void()> takeLocked() { return std::move(m_fn); }

private:
    std::function<void()> m_fn;
};

} // namespace

std::mutex& handoffMutex()
{
    static std::mutex m;
    return m;
}

void postCall(QObject* target, std::function<void()> fn)
{
    std::lock_guard lock(handoffMutex());
    QCoreApplication::postEvent(target, new CallEvent(std::move(fn)));
}

void blockingCall(QObject* target, const std::function<void()>& fn)
{
    // On the target's own thread, waiting would stall the loop that has to run the event, so the
    // function runs directly.
    if (QThread::currentThread() == target->thread()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // The locals captured by reference stay alive because the wait below returns only after the
    // posted call has set done.
    postCall(target, [&] {
        fn();
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

bool runCallEvent(QEvent* e)
{
    std::function<void()> fn;
    {
        std::lock_guard lock(handoffMutex());
        if (e->type() != kCallEvent)
            return false;
        fn = static_cast<CallEvent*>(e)->takeLocked();
    }
    // The function is empty when it has already been taken.
    if (fn)
        fn();
    return true;
}
