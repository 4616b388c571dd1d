#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class TcpConnection;

// The system's code for a connection attempt that timed out.
inline constexpr int kErrorConnectTimedOut = 121;

// TCP client with one worker thread: asynchronous connects, automatic reconnection, and
// connected, error and data events delivered on the worker thread.
class TcpClient
{
public:
    struct Handlers
    {
        std::function<void(TcpConnection&)> connected;
        std::function<void(TcpConnection&, int errorCode)> error;
        std::function<void(TcpConnection&, const quint8* buf, std::size_t len)> data;
    };

    explicit TcpClient(Handlers handlers);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Returns at once with the new connection; it keeps trying in the background.
    std::shared_ptr<TcpConnection> Connect(const QString& host, quint16 port, bool autoReConnect);
    void setDisableAutoConnect(bool disable) { m_disableAutoConnect.store(disable); }
    bool disableAutoConnect() const { return m_disableAutoConnect.load(); }
    // Closes every connection and stops the worker thread; any thread, any number of times.
    void Close();
    // Ends one connection for good: no attempt and no handler call for it after the return.
    // Not from the worker thread.
    void Release(const std::shared_ptr<TcpConnection>& connection);
    // Close for good: no connection is attempted from now on, not even one asked for later
    // or one whose start is still on its way to the worker.
    void Stop();
    bool stopped() const { return m_stopped.load(); }

    // Timing: bounded connect attempt, and the waits before a new attempt.
    void setConnectTimeout(int ms) { m_connectTimeoutMs.store(ms); }
    int connectTimeout() const { return m_connectTimeoutMs.load(); }
    static constexpr int kRetryAfterFailureMs = 100;
    static constexpr int kRetryAfterLossMs = 1000;

    const Handlers& handlers() const { return m_handlers; }

private:
    Handlers m_handlers;
    std::atomic<bool> m_disableAutoConnect{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_connectTimeoutMs{5000};
    std::mutex m_mutex;
    QThread* m_thread = nullptr;
    QList<std::shared_ptr<TcpConnection>> m_connections;
};
