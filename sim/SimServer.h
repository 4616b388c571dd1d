#pragma once

#include "sim/SimConfig.h"
#include "sim/SimCore.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

class QTcpServer;
class QUdpSocket;
class SimTcpConnection;

// The sockets of the simulated master. Lives on the host's worker thread; every method runs
// there except requestGarbage().
class SimServer : public QObject
{
    Q_OBJECT

public:
    using TraceSink = std::function<void(const QString& line)>;

    SimServer(SimCore& core, const SimConfig& config, TraceSink trace);
    ~SimServer() override;

    bool open(QString* error);
    quint16 udpPort() const;
    quint16 tcpPort() const;
    // From any other thread: random bytes to every TCP client and to the registered UDP
    // address; returns once they have been handed to the sockets.
    void requestGarbage(int count);

private Q_SLOTS:
    void serveRequests();

private:
    void sendGarbage(int count);
    void readDatagrams();
    void acceptConnections();
    void handleTcpFrame(SimTcpConnection* connection, const QByteArray& frame);
    void sendUdp(const SimCore::Outcome& outcome);
    void sendTcp(SimTcpConnection* connection, const SimCore::Outcome& outcome, bool close);
    void traceRequest(const QString& where, const QByteArray& frame, const QStringList& notes);
    void traceResponse(const QString& where, const SimCore::Piece& piece);
    int hexLimit() const { return m_config.traceFullHex ? 0 : 48; }

    SimCore& m_core;
    SimConfig m_config;
    QUdpSocket* m_udp = nullptr;
    QTcpServer* m_tcp = nullptr;
    TraceSink m_trace;

    std::mutex m_requestMutex;
    std::condition_variable m_requestServed;
    int m_garbageRequested = 0;
    quint64 m_requestsPosted = 0;
    quint64 m_requestsServed = 0;
    bool m_closed = false;
};
