/*
 * Owns the hub's UDP socket on the hub's worker thread. It binds the socket, sends datagrams
 * handed over from other threads, and passes each received datagram to SessionHub::onDatagram.
 */
#pragma once

#include "link/CrossThread.h"

#include <QHostAddress>

#include <array>

class QUdpSocket;
class SessionHub;

// Lives on the hub's worker thread and owns its socket.
class HubWorker : public ThreadedObject
{
    Q_OBJECT
public:
    explicit HubWorker(SessionHub* hub) : m_hub(hub) {}

    bool bindPort(quint16 port, QString* error, quint16* bound);
    void closeSocket();
    void sendDatagram(const QByteArray& datagram, const QHostAddress& to, quint16 port);

private:
    void readPending();

    SessionHub* m_hub;
    QUdpSocket* m_socket = nullptr;
    std::array<quint8, 65536> m_buf{};
};
