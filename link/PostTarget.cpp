#include "link/PostTarget.h"

#include "link/WindowMessages.h"

#include <QCoreApplication>

void PostTarget::set(QObject* target)
{
    std::lock_guard lock(m_mutex);
    QObject::disconnect(m_destroyed);
    m_target = target;
    if (target != nullptr) {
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
    std::lock_guard handoff(handoffMutex());
    QCoreApplication::postEvent(m_target, new LinkEvent(message, wParam, lParam));
    return true;
}
