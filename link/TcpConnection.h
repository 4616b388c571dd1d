#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>

class TcpConnectionWorker;

// One connection of the TCP client; a handle that any thread may use.
class TcpConnection
{
public:
    TcpConnection(QString host, quint16 port) : m_host(std::move(host)), m_port(port) {}
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Copies the bytes and queues them; returns at once. False, and nothing queued, when the
    // connection is not up.
    bool Send(const quint8* buf, std::size_t len);
    // Drops the connection; the client re-opens it later if automatic reconnection is on.
    void Close();
    bool isConnected() const { return m_connected.load(); }
    bool closeRequested() const { return m_closeRequested.load(); }

    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }

    // Addresses (IPv4, host form) and ports of the socket, as of its latest connection.
    struct Ends
    {
        quint32 localAddress = 0;
        quint16 localPort = 0;
        quint32 peerAddress = 0;
        quint16 peerPort = 0;
    };
    Ends ends() const;

private:
    friend class TcpConnectionWorker;
    friend class TcpClient;

    void attach(TcpConnectionWorker* worker);
    void detach();
    std::deque<QByteArray> takeOutgoing();
    void setEnds(const Ends& ends);

    const QString m_host;
    const quint16 m_port;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closeRequested{false};
    mutable std::mutex m_mutex;
    TcpConnectionWorker* m_worker = nullptr;
    std::deque<QByteArray> m_outgoing;
    Ends m_ends;
};
