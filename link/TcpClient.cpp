/*
 * Runs any number of TCP connections on one shared QThread that Connect creates when none is
 * usable. Each connection gets its own TcpConnectionWorker, which is moved to that thread,
 * attached to the connection handle and started by a posted call. m_mutex guards the thread
 * pointer and the connection list. Close and Release read each connection's worker under that
 * connection's own mutex, then shut the worker down on its thread. Stop raises the stopped and
 * no-auto-connect flags before closing, so a later Connect only hands back a handle that has no
 * worker.
 */
#include "link/TcpClient.h"

#include "link/TcpConnection.h"
#include "link/TcpConnectionWorker.h"

#include <QThread>

TcpClient::TcpClient(Handlers handlers) : m_handlers(std::move(handlers)) {}

TcpClient::~TcpClient()
{
    // Close called on the worker thread quits the thread but keeps m_thread set, so the destructor
    // waits for that thread and deletes it here.
    Close();
    std::lock_guard lock(m_mutex);
    if (m_thread != nullptr) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

std::shared_ptr<TcpConnection> TcpClient::Connect(const QString& host, quint16 port,
                                                  bool autoReConnect)
{
    auto connection = std::make_shared<TcpConnection>(host, port);
    // After Stop the handle is still returned, but it has no worker, so its Send returns false and
    // it never connects.
    if (m_stopped.load())
        return connection;
    std::lock_guard lock(m_mutex);
    // A thread that finished after a Close from the worker thread is still set here, so it is
    // deleted and a fresh one is started.
    if (m_thread != nullptr && m_thread->isFinished()) {
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_thread == nullptr) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("tcp-client"));
        m_thread->start();
    }
    auto* worker = new TcpConnectionWorker(this, connection.get(), autoReConnect);
    worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connection->attach(worker);
    m_connections.append(connection);
    // start runs on the worker thread, so the socket and timers it creates belong to that thread.
    postCall(worker, [worker] { worker->start(); });
    return connection;
}

void TcpClient::Close()
{
    std::lock_guard lock(m_mutex);
    if (m_thread == nullptr)
        return;
    // On the worker thread, shutdown is called directly and the thread is only asked to quit,
    // because a thread cannot wait for itself to finish.
    const bool onWorker = QThread::currentThread() == m_thread;
    for (const auto& connection : std::as_const(m_connections)) {
        TcpConnectionWorker* worker = nullptr;
        {
            // Only the pointer is copied under the lock: shutdown calls detach, which locks the
            // same non-recursive mutex.
            std::lock_guard inner(connection->m_mutex);
            worker = connection->m_worker;
        }
        if (worker == nullptr)
            continue;
        if (onWorker)
            worker->shutdown();
        else if (m_thread->isRunning())
            blockingCall(worker, [worker] { worker->shutdown(); });
        connection->detach();
    }
    m_connections.clear();
    m_thread->quit();
    if (!onWorker) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

void TcpClient::Release(const std::shared_ptr<TcpConnection>& connection)
{
    std::lock_guard lock(m_mutex);
    // A null handle, or one that was already released or never belonged to this client, is left
    // alone.
    if (!connection || !m_connections.removeOne(connection))
        return;
    TcpConnectionWorker* worker = nullptr;
    {
        std::lock_guard inner(connection->m_mutex);
        worker = connection->m_worker;
    }
    if (worker != nullptr && m_thread != nullptr && m_thread->isRunning()) {
        blockingCall(worker, [worker] {
            worker->shutdown();
            // Deleting here frees the worker now rather than when the thread finishes.
            worker->deleteLater();
        });
    }
    connection->detach();
}

void TcpClient::Stop()
{
    // Both flags are set before Close, so a start still queued to a worker finds stopped() true in
    // attempt and never connects.
    m_stopped.store(true);
    m_disableAutoConnect.store(true);
    Close();
}
