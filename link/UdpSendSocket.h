#pragma once

#include <QHostAddress>
#include <QString>

#include <cstddef>
#include <mutex>

class QUdpSocket;

// Sends one datagram at a time to the master from an ephemeral local port, on the calling
// (GUI) thread. The destination can be read from any thread: the receive side accepts
// datagrams only from it.
class UdpSendSocket
{
public:
    explicit UdpSendSocket(quint16 remotePort);
    ~UdpSendSocket();
    UdpSendSocket(const UdpSendSocket&) = delete;
    UdpSendSocket& operator=(const UdpSendSocket&) = delete;

    // Creates the socket if needed and fixes the destination; re-targets an active socket.
    bool open(const QHostAddress& remoteHost, QString* error = nullptr);
    bool isActive() const;
    bool SendBuffer(const quint8* buf, std::size_t len, QString* error = nullptr);
    void Close();

    quint16 remotePort() const { return m_remotePort; }
    QHostAddress remoteAddress() const;
    // The address the system sends from towards the destination; null before open().
    QHostAddress localAddress() const;

private:
    quint16 m_remotePort;
    QUdpSocket* m_socket = nullptr;
    mutable std::mutex m_mutex;
    QHostAddress m_remote;
    QHostAddress m_local;
};
