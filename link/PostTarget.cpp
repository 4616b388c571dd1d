/*
 * Posts link notices to one QObject from any thread, with everything guarded by m_mutex. Each
 * notice is admitted by a PendingNotices object that the event shares. A DeliveryFilter installed
 * on the target releases the count when the event first reaches the target. The event's destructor
 * releases it if the event is discarded unread.
 */
#include "link/PostTarget.h"

#include "link/PendingNotices.h"
#include "link/WindowMessages.h"

#include <QCoreApplication>

namespace {

// A notice that counts as pending until its delivery begins or it is discarded unread.
class PendingLinkEvent : public LinkEvent
{
public:
    PendingLinkEvent(int message, quintptr wParam, qintptr lParam,
                     std::shared_ptr<PendingNotices> pending)
        : LinkEvent(message, wParam, lParam), m_pending(std::move(pending))
    {}
    ~PendingLinkEvent() override { release(); }

    void release()
    {
        // The exchange makes the release happen once, whether the filter or the destructor comes
        // first.
        if (!m_released.exchange(true))
            m_pending->release(int(type()), wParam(), lParam());
    }

private:
    std::shared_ptr<PendingNotices> m_pending;
    std::atomic<bool> m_released{false};
};

// Sees every event of the target before its handler does.
class DeliveryFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The first look at a posted event on this thread; see handoffMutex().
        std::lock_guard lock(handoffMutex());
        if (LinkEvent::isLinkMessage(event)) {
            // Link messages posted by other means are not PendingLinkEvent and carry no count.
            if (auto* notice = dynamic_cast<PendingLinkEvent*>(event))
                notice->release();
        }
        // Returning false lets the event continue to the target's own handler.
        return false;
    }
};

} // namespace

PostTarget::PostTarget() : m_pending(std::make_shared<PendingNotices>()) {}

PostTarget::~PostTarget()
{
    QObject::disconnect(m_destroyed);
}

void PostTarget::set(QObject* target)
{
    std::lock_guard lock(m_mutex);
    QObject::disconnect(m_destroyed);
    // The filter is a child of the earlier target; if that target is already gone, the QPointer is
    // null and nothing is deleted.
    delete m_filter.data();
    m_target = target;
    // Notices still queued for an earlier target keep their own count.
    m_pending = std::make_shared<PendingNotices>();
    if (target != nullptr) {
        m_filter = new DeliveryFilter(target);
        target->installEventFilter(m_filter);
        // The direct connection clears the pointer while the target is being destroyed, so later
        // posts return false instead of reaching it.
        m_destroyed = QObject::connect(
            target, &QObject::destroyed, target,
            [this, target] {
                std::lock_guard inner(m_mutex);
                if (m_target == target)
                    m_target = nullptr;
            },
            Qt::DirectConnection);
    }
}

void PostTarget::clear()
{
    set(nullptr);
}

QObject* PostTarget::get() const
{
    std::lock_guard lock(m_mutex);
    return m_target;
}

bool PostTarget::post(int message, quintptr wParam, qintptr lParam) const
{
    std::lock_guard lock(m_mutex);
    if (m_target == nullptr)
        return false;
    // A refused notice still reports true, as if it had been posted.
    if (!m_pending->admit(message, wParam, lParam))
        return true;
    // Taken while m_mutex is held, so the lock order here is m_mutex, then handoffMutex.
    std::lock_guard handoff(handoffMutex());
    // The event holds its own reference to the counter, so its release still works after set() has
    // replaced m_pending.
    QCoreApplication::postEvent(m_target, new PendingLinkEvent(message, wParam, lParam, m_pending));
    return true;
}

int PostTarget::pending(int message) const
{
    std::lock_guard lock(m_mutex);
    return m_pending->pending(message);
}
