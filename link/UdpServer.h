#pragma once

#include <QHostAddress>
#include <QString>

#include <atomic>

#include <cstddef>
#include <functional>
#include <memory>

class QThread;
class UdpServerWorker;

// Receives datagrams on one local port of every local IPv4 address and hands each to the
// handler on the server's own worker thread.
class UdpServer
{
public:
    using Handler = std::function<void(const QHostAddress& from, quint16 fromPort,
                                       const quint8* buf, std::size_t len)>;

    UdpServer(quint16 listenPort, Handler handler);
    ~UdpServer();
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;

    // Binds and starts receiving; false with the system's text when the port cannot be bound.
    // Activating an active server does nothing.
    bool setActive(QString* error = nullptr);
    bool isActive() const;
    // The bound port (the requested one, or the one the system chose for port 0).
    quint16 listenPort() const;
    // Stops receiving; no handler call runs after it returns (unless called from the handler).
    void Close();

private:
    quint16 m_requestedPort;
    Handler m_handler;
    QThread* m_thread = nullptr;
    UdpServerWorker* m_worker = nullptr;
    // Read by the receiving worker while the GUI thread binds.
    std::atomic<quint16> m_boundPort{0};
};
