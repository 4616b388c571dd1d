/*
 * Owns one master's UDP socket and TCP listener on the worker thread. Each datagram or TCP frame
 * goes to SimCore, whose Outcome gives the pieces to send, a delay and a close limit; the server
 * traces the request and sends the pieces at once or after the delay. SimTcpConnection children
 * split the TCP streams into frames and are also the targets of garbage. requestGarbage is the one
 * entry from other threads: it posts a wake-up and waits on a condition variable until
 * serveRequests on the worker has handled its ticket.
 */
#include "sim/SimServer.h"

#include "sim/SimFrame.h"
#include "sim/SimTcpConnection.h"
#include "sim/SimTrace.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

namespace {

QString endpoint(const QString& transport, const QHostAddress& address, quint16 port)
{
    return QStringLiteral("%1 %2:%3").arg(transport, address.toString()).arg(port);
}

} // namespace

SimServer::SimServer(SimCore& core, const SimConfig& config, TraceSink trace)
    : m_core(core), m_config(config), m_trace(std::move(trace))
{}

SimServer::~SimServer()
{
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        // Setting m_closed releases any thread still waiting in requestGarbage, which would
        // otherwise wait for a ticket that is never served.
        m_closed = true;
    }
    m_requestServed.notify_all();
}

bool SimServer::open(QString* error)
{
    if (m_config.serveUdp) {
        m_udp = new QUdpSocket(this);
        // NoProxy keeps an application-wide proxy setting from being applied to these sockets.
        m_udp->setProxy(QNetworkProxy::NoProxy);
        // Shared so that a tool on the same machine can listen on the same port number on
        // all addresses while this socket holds only its own address.
        if (!m_udp->bind(m_config.bindAddress, m_config.udpPort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            if (error)
                *error = QStringLiteral("UDP %1:%2: %3")
                             .arg(m_config.bindAddress.toString())
                             .arg(m_config.udpPort)
                             .arg(m_udp->errorString());
            // The socket stays a child and is deleted with the server.
            return false;
        }
        connect(m_udp, &QUdpSocket::readyRead, this, &SimServer::readDatagrams);
    }
    if (m_config.serveTcp) {
        m_tcp = new QTcpServer(this);
        m_tcp->setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system pick a free one, which tcpPort then reports.
        if (!m_tcp->listen(m_config.bindAddress, m_config.tcpPort)) {
            if (error)
                *error = QStringLiteral("TCP %1:%2: %3")
                             .arg(m_config.bindAddress.toString())
                             .arg(m_config.tcpPort)
                             .arg(m_tcp->errorString());
            return false;
        }
        connect(m_tcp, &QTcpServer::newConnection, this, &SimServer::acceptConnections);
    }
    return true;
}

quint16 SimServer::udpPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

quint16 SimServer::tcpPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

void SimServer::readDatagrams()
{
    while (m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QByteArray bytes = datagram.data();
        const SimCore::Outcome outcome = m_core.processUdp(bytes, datagram.senderAddress());
        // A datagram shorter than the envelope is traced whole, since no frame can sit behind it.
        const QByteArray frame = bytes.size() >= SimFrame::kEnvelopeLength
                                     ? bytes.mid(SimFrame::kEnvelopeLength)
                                     : bytes;
        traceRequest(QStringLiteral("<- ") + endpoint(QStringLiteral("udp"),
                                                      datagram.senderAddress(),
                                                      quint16(datagram.senderPort())),
                     frame, outcome.notes);
        // An ignored or dropped request yields no pieces but has still been traced.
        if (outcome.pieces.isEmpty())
            continue;
        if (outcome.delayMs > 0)
            QTimer::singleShot(outcome.delayMs, m_udp, [this, outcome] { sendUdp(outcome); });
        else
            sendUdp(outcome);
    }
}

void SimServer::sendUdp(const SimCore::Outcome& outcome)
{
    const QString where =
        QStringLiteral("-> ") + endpoint(QStringLiteral("udp"), outcome.address, outcome.port);
    for (const SimCore::Piece& piece : outcome.pieces) {
        // Each piece goes out as a datagram of its own.
        m_udp->writeDatagram(piece.bytes, outcome.address, outcome.port);
        traceResponse(where, piece);
    }
}

void SimServer::acceptConnections()
{
    // Loops until no connection is pending, since one signal can stand for several.
    while (QTcpSocket* socket = m_tcp->nextPendingConnection()) {
        auto* connection = new SimTcpConnection(socket, this);
        const QString peer = connection->peerText();
        m_trace(QStringLiteral("== tcp %1 connected").arg(peer));
        connect(connection, &SimTcpConnection::frameReceived, this,
                [this, connection](const QByteArray& frame) { handleTcpFrame(connection, frame); });
        connect(connection, &SimTcpConnection::streamViolation, this,
                [this, peer](const QString& what) {
                    m_core.reportViolation(what);
                    m_trace(QStringLiteral("!! tcp %1 violation: %2").arg(peer, what));
                });
        connect(connection, &SimTcpConnection::finished, this, [this, connection, peer] {
            m_trace(QStringLiteral("== tcp %1 closed").arg(peer));
            // deleteLater keeps the connection from being destroyed inside its own signal.
            connection->deleteLater();
        });
    }
}

void SimServer::handleTcpFrame(SimTcpConnection* connection, const QByteArray& frame)
{
    const SimCore::Outcome outcome = m_core.processTcp(frame);
    traceRequest(QStringLiteral("<- tcp ") + connection->peerText(), frame, outcome.notes);
    // Once the connection's frame count reaches the limit, reading stops at once so no later frame
    // is processed, while the answer to this frame still goes out.
    const bool close = outcome.tcpCloseAfterFrames > 0 &&
                       connection->framesReceived() >= outcome.tcpCloseAfterFrames;
    if (close)
        connection->stopReading();
    if (outcome.delayMs > 0) {
        // With the connection as context, a delayed answer is dropped when the connection is gone
        // first.
        QTimer::singleShot(outcome.delayMs, connection, [this, connection, outcome, close] {
            sendTcp(connection, outcome, close);
        });
    } else {
        sendTcp(connection, outcome, close);
    }
}

void SimServer::sendTcp(SimTcpConnection* connection, const SimCore::Outcome& outcome, bool close)
{
    const QString where = QStringLiteral("-> tcp ") + connection->peerText();
    for (const SimCore::Piece& piece : outcome.pieces) {
        // tcpWriteChunk splits each piece into writes of at most that many bytes.
        connection->send(piece.bytes, outcome.tcpWriteChunk);
        traceResponse(where, piece);
    }
    if (close) {
        m_trace(QStringLiteral("== tcp %1 closing after %2 frames")
                    .arg(connection->peerText())
                    .arg(connection->framesReceived()));
        // The connection closes only once its queued bytes are sent, so the last answer is not
        // lost.
        connection->closeWhenSent();
    }
}

void SimServer::requestGarbage(int count)
{
    // Runs on the caller's thread. Counts add up under the lock, so callers who post before the
    // worker runs are all served by one serveRequests pass.
    std::unique_lock<std::mutex> lock(m_requestMutex);
    m_garbageRequested += qMax(count, 0);
    // Each call takes the next ticket and waits until the served counter reaches it, or until the
    // destructor sets m_closed.
    const quint64 ticket = ++m_requestsPosted;
    // Only a wake-up travels through the event queue; the request itself stays under the lock.
    QMetaObject::invokeMethod(this, "serveRequests", Qt::QueuedConnection);
    m_requestServed.wait(lock, [this, ticket] { return m_closed || m_requestsServed >= ticket; });
}

void SimServer::serveRequests()
{
    int garbage = 0;
    quint64 served = 0;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        // Taking all garbage so far and the highest posted ticket lets one pass answer every
        // waiting caller; wake-ups still queued then find zero bytes and only store the count
        // again.
        garbage = m_garbageRequested;
        m_garbageRequested = 0;
        served = m_requestsPosted;
    }
    // Sent outside the lock, so callers can post more while the sockets are written.
    sendGarbage(garbage);
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_requestsServed = served;
    }
    m_requestServed.notify_all();
}

void SimServer::sendGarbage(int count)
{
    if (count <= 0)
        return;
    // The same random bytes go to every TCP client and to the UDP target.
    const QByteArray bytes = m_core.garbage(count);
    const SimCore::Piece piece{bytes, QByteArray()};
    for (SimTcpConnection* connection : findChildren<SimTcpConnection*>()) {
        connection->send(bytes);
        traceResponse(QStringLiteral("-> tcp ") + connection->peerText(), piece);
    }
    const auto [address, port] = m_core.udpTarget();
    // A null address means no UDP target is known, and without a UDP socket nothing is sent.
    if (m_udp && !address.isNull()) {
        m_udp->writeDatagram(bytes, address, port);
        traceResponse(QStringLiteral("-> ") + endpoint(QStringLiteral("udp"), address, port),
                      piece);
    }
}

void SimServer::traceRequest(const QString& where, const QByteArray& frame,
                             const QStringList& notes)
{
    QString line =
        QStringLiteral("%1 | %2 | %3")
            .arg(where, SimTrace::hex(frame, hexLimit()), SimTrace::describeRequest(frame));
    // Notes from the core are appended in brackets.
    if (!notes.isEmpty())
        line += QStringLiteral(" [") + notes.join(QStringLiteral("; ")) + QLatin1Char(']');
    m_trace(line);
}

void SimServer::traceResponse(const QString& where, const SimCore::Piece& piece)
{
    // A piece without a frame is raw garbage, traced by its length rather than decoded.
    if (piece.frame.isEmpty()) {
        m_trace(QStringLiteral("%1 | %2 | garbage, %3 bytes")
                    .arg(where, SimTrace::hex(piece.bytes, hexLimit()))
                    .arg(piece.bytes.size()));
        return;
    }
    m_trace(QStringLiteral("%1 | %2 | %3")
                .arg(where, SimTrace::hex(piece.frame, hexLimit()),
                     SimTrace::describeResponse(piece.frame)));
}
