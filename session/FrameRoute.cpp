#include "session/FrameRoute.h"

#include "link/CrossThread.h"
#include "session/MasterSession.h"

bool FrameRoute::deliverFrame(const quint8* frame, std::size_t len)
{
    QByteArray copy(reinterpret_cast<const char*>(frame), qsizetype(len));
    std::lock_guard lock(m_mutex);
    if (m_target == nullptr || m_waiting >= kMaxWaiting)
        return false;
    ++m_waiting;
    MasterSession* target = m_target;
    // Moved, so that the only reference travels with the call and is freed on its thread.
    postCall(target, [self = shared_from_this(), target, copy = std::move(copy)] {
        {
            std::lock_guard inner(self->m_mutex);
            --self->m_waiting;
            // Detached while the frame was on its way: the session has closed.
            if (self->m_target == nullptr)
                return;
        }
        target->takeFrame(copy);
    });
    return true;
}

void FrameRoute::deliverConnected()
{
    std::lock_guard lock(m_mutex);
    if (MasterSession* target = m_target)
        postCall(target, [target] { target->takeTcpConnected(); });
}

void FrameRoute::deliverConnectError(int errorCode)
{
    std::lock_guard lock(m_mutex);
    if (MasterSession* target = m_target)
        postCall(target, [target, errorCode] { target->takeTcpError(errorCode); });
}

void FrameRoute::detach()
{
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}
