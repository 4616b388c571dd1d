/*
 * Declares the per-connection worker that TcpClient moves onto its thread. Its public methods are
 * reached from other threads through postCall or blockingCall, and its private methods are wired
 * to the socket and timers by start.
 */
#pragma once

#include "link/CrossThread.h"
#include <QAbstractSocket>

#include <array>

class QTcpSocket;
class QTimer;
class TcpClient;
class TcpConnection;

// Lives on the TCP client's worker thread and drives one connection: attempts, time-outs,
// reconnection, reading and writing.
class TcpConnectionWorker : public ThreadedObject
{
    Q_OBJECT
public:
    TcpConnectionWorker(TcpClient* client, TcpConnection* connection, bool autoReConnect);

    void start();
    void flush();
    void dropConnection();
    void shutdown();

private:
    void attempt();
    void onConnected();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onTimeout();
    void readPending();
    void scheduleRetry(int ms);

    TcpClient* m_client;
    TcpConnection* m_connection;
    bool m_autoReConnect;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_retry = nullptr;
    QTimer* m_timeout = nullptr;
    bool m_attempting = false;
    bool m_up = false;
    bool m_shutdown = false;
    // One readPending chunk at most, which bounds the length passed to the data handler.
    std::array<quint8, 2048> m_buf{};
};
