#pragma once

#include "link/UdpServer.h"

#include <QObject>

#include <array>

class QUdpSocket;

// Lives on the UDP server's worker thread and owns its socket.
class UdpServerWorker : public QObject
{
    Q_OBJECT
public:
    explicit UdpServerWorker(UdpServer::Handler handler);

public Q_SLOTS:
    bool bindPort(quint16 port, QString* error, quint16* boundPort);
    void closeSocket();

private:
    void readPending();

    UdpServer::Handler m_handler;
    QUdpSocket* m_socket = nullptr;
    std::array<quint8, 65536> m_buf{};
};
