#pragma once

#include "link/UdpServer.h"

#include "link/CrossThread.h"

#include <array>

class QUdpSocket;

// Lives on the UDP server's worker thread and owns its socket.
class UdpServerWorker : public ThreadedObject
{
    Q_OBJECT
public:
    explicit UdpServerWorker(UdpServer::Handler handler);

public:
    bool bindPort(quint16 port, QString* error, quint16* boundPort);
    void closeSocket();

private:
    void readPending();

    UdpServer::Handler m_handler;
    QUdpSocket* m_socket = nullptr;
    std::array<quint8, 65536> m_buf{};
};
