/*
 * A handle that any thread may use: Send and Close lock m_mutex, queue work and post it to the
 * attached worker, which later drains the queue with takeOutgoing on its own thread. attach and
 * detach change the worker pointer under the same mutex, so nothing is posted to a worker once it
 * is detached.
 */
#include "link/TcpConnection.h"

#include "link/TcpConnectionWorker.h"

bool TcpConnection::Send(const quint8* buf, std::size_t len)
{
    // The atomic flags give a quick refusal without the lock; the worker pointer is checked again
    // under the lock because detach can run in between.
    if (!m_connected.load() || m_closeRequested.load() || len == 0)
        return false;
    std::lock_guard lock(m_mutex);
    if (m_worker == nullptr)
        return false;
    // The bytes are copied, so the caller may reuse its buffer as soon as Send returns.
    m_outgoing.emplace_back(reinterpret_cast<const char*>(buf), qsizetype(len));
    TcpConnectionWorker* worker = m_worker;
    // Each Send posts its own flush; a later flush can find the queue empty after an earlier flush
    // took everything.
    postCall(worker, [worker] { worker->flush(); });
    return true;
}

void TcpConnection::Close()
{
    // The flag is set first, so readPending stops handing data on even before the posted drop
    // runs.
    m_closeRequested.store(true);
    std::lock_guard lock(m_mutex);
    if (TcpConnectionWorker* worker = m_worker)
        postCall(worker, [worker] { worker->dropConnection(); });
}

void TcpConnection::attach(TcpConnectionWorker* worker)
{
    std::lock_guard lock(m_mutex);
    m_worker = worker;
}

void TcpConnection::detach()
{
    std::lock_guard lock(m_mutex);
    m_worker = nullptr;
    m_outgoing.clear();
    m_connected.store(false);
}

TcpConnection::Ends TcpConnection::ends() const
{
    std::lock_guard lock(m_mutex);
    return m_ends;
}

void TcpConnection::setEnds(const Ends& ends)
{
    std::lock_guard lock(m_mutex);
    m_ends = ends;
}

std::deque<QByteArray> TcpConnection::takeOutgoing()
{
    std::lock_guard lock(m_mutex);
    std::deque<QByteArray> out;
    // The swap empties the queue in one locked step, so bytes queued meanwhile wait for the next
    // flush.
    out.swap(m_outgoing);
    return out;
}
