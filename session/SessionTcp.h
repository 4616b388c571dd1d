#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

class FrameRoute;
class TcpClient;
class TcpConnection;

// The TCP side of many sessions: one TcpClient, so one worker thread, carries every session's
// connection. Each connection's stream is cut into frames on that thread, checked, and handed
// to its session through its route.
class SessionTcp
{
public:
    explicit SessionTcp(int connectTimeoutMs = 2000);
    ~SessionTcp();
    SessionTcp(const SessionTcp&) = delete;
    SessionTcp& operator=(const SessionTcp&) = delete;

    // Starts a connection that is re-made when it is lost; its events go to route.
    std::shared_ptr<TcpConnection> open(const QString& host, quint16 port,
                                        std::shared_ptr<FrameRoute> route);
    // Ends the connection; nothing of it reaches its route after the return.
    void release(const std::shared_ptr<TcpConnection>& connection);

private:
    std::shared_ptr<FrameRoute> routeOf(const TcpConnection& connection);
    void onData(TcpConnection& connection, const quint8* buf, std::size_t len);

    std::unique_ptr<TcpClient> m_client;
    std::mutex m_mutex;
    QHash<const TcpConnection*, std::shared_ptr<FrameRoute>> m_routes;
};
