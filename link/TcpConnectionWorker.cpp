/*
 * Drives one TcpConnection on the client's thread with three flags: m_attempting during a connect
 * attempt bounded by m_timeout, m_up while connected, and m_shutdown once it is shut down for
 * good. A failed or timed-out attempt schedules m_retry after kRetryAfterFailureMs, and a lost
 * connection after kRetryAfterLossMs; both only when automatic reconnection is on, and the retry
 * leads back into attempt. Socket events call the client's handlers with the connection, and flush
 * writes the bytes queued on the handle. start must run first, on the worker thread, because it
 * creates the socket and timers that the event methods use.
 */
#include "link/TcpConnectionWorker.h"

#include "link/LinkTraffic.h"
#include "link/TcpClient.h"
#include "link/TcpConnection.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Error numbers as the system reports them, so that handlers can tell the kinds apart.
int systemErrorCode(QAbstractSocket::SocketError error)
{
    // Any socket error not listed falls to the default code; a timeout error gives
    // kErrorConnectTimedOut, the same code onTimeout reports, so the error handler sees one code
    // for both kinds of timeout.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return kErrorConnectTimedOut;
    case QAbstractSocket::NetworkError:
        return 10051;
    default:
        return 10065;
    }
}

} // namespace

TcpConnectionWorker::TcpConnectionWorker(TcpClient* client, TcpConnection* connection,
                                         bool autoReConnect)
    : m_client(client), m_connection(connection), m_autoReConnect(autoReConnect)
{}

void TcpConnectionWorker::start()
{
    // The socket and both timers have the worker as parent, so they are deleted along with it.
    m_socket = new QTcpSocket(this);
    // A master sits on the local segment: never ask the system for a proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_socket, &QTcpSocket::connected, this, &TcpConnectionWorker::onConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpConnectionWorker::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpConnectionWorker::onDisconnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpConnectionWorker::readPending);
    connect(m_retry, &QTimer::timeout, this, [this] {
        // Auto-connection may have been switched off while the retry was pending.
        if (!m_client->disableAutoConnect())
            attempt();
    });
    connect(m_timeout, &QTimer::timeout, this, &TcpConnectionWorker::onTimeout);
    attempt();
}

void TcpConnectionWorker::attempt()
{
    // A start that was queued before Stop ends here without a connect.
    if (m_shutdown || m_client->stopped())
        return;
    // Clearing the close request lets readPending deliver data again on the new connection, since
    // it stops reading while the flag is set.
    m_connection->m_closeRequested.store(false);
    // Aborting first resets whatever state the previous connection or attempt left in the socket.
    m_socket->abort();
    // m_attempting lets only the first of onError and onTimeout act on an attempt.
    m_attempting = true;
    m_timeout->start(m_client->connectTimeout());
    // A private copy: the socket keeps the name on this thread while other threads hold theirs.
    const QString& host = m_connection->host();
    m_socket->connectToHost(QString(host.constData(), host.size()), m_connection->port());
}

void TcpConnectionWorker::onConnected()
{
    m_timeout->stop();
    m_attempting = false;
    m_up = true;
    // The ends are stored before the connected flag, so any Send that succeeds already finds them
    // set for traffic notes.
    m_connection->setEnds({m_socket->localAddress().toIPv4Address(), m_socket->localPort(),
                           m_socket->peerAddress().toIPv4Address(), m_socket->peerPort()});
    m_connection->m_connected.store(true);
    if (m_client->handlers().connected)
        m_client->handlers().connected(*m_connection);
}

void TcpConnectionWorker::onError(QAbstractSocket::SocketError error)
{
    // Errors outside an attempt are ignored here; losing an established connection is handled by
    // onDisconnected.
    if (!m_attempting || m_shutdown)
        return;
    m_attempting = false;
    m_timeout->stop();
    if (m_client->handlers().error)
        m_client->handlers().error(*m_connection, systemErrorCode(error));
    scheduleRetry(TcpClient::kRetryAfterFailureMs);
}

void TcpConnectionWorker::onTimeout()
{
    if (!m_attempting || m_shutdown)
        return;
    m_attempting = false;
    // m_attempting is already false, so any error that this abort emits is ignored by onError.
    m_socket->abort();
    if (m_client->handlers().error)
        m_client->handlers().error(*m_connection, kErrorConnectTimedOut);
    scheduleRetry(TcpClient::kRetryAfterFailureMs);
}

void TcpConnectionWorker::onDisconnected()
{
    // Only an established connection counts as lost: a disconnected signal from an attempt that
    // never connected schedules nothing here.
    if (!m_up)
        return;
    m_up = false;
    m_connection->m_connected.store(false);
    scheduleRetry(TcpClient::kRetryAfterLossMs);
}

void TcpConnectionWorker::readPending()
{
    // Small reads keep every chunk well inside what the stream handler accepts.
    while (!m_shutdown && !m_connection->closeRequested() && m_socket->bytesAvailable() > 0) {
        // Reads at most the size of m_buf each time; for example, 5000 bytes available arrive as
        // chunks of 2048, 2048 and 904.
        const qint64 n =
            m_socket->read(reinterpret_cast<char*>(m_buf.data()), qint64(m_buf.size()));
        if (n <= 0)
            break;
        if (m_client->handlers().data)
            m_client->handlers().data(*m_connection, m_buf.data(), std::size_t(n));
    }
}

void TcpConnectionWorker::flush()
{
    // The queue is taken even while the connection is down, so bytes queued then are discarded
    // rather than sent after a reconnection.
    const auto pending = m_connection->takeOutgoing();
    if (!m_up)
        return;
    // The ends are read once per flush, and only when traffic is being noted.
    const bool noted = LinkTrafficWanted();
    const TcpConnection::Ends e = noted ? m_connection->ends() : TcpConnection::Ends{};
    for (const QByteArray& bytes : pending) {
        m_socket->write(bytes);
        if (noted)
            NoteLinkTraffic(TrafficDirection::Sent, TrafficTransport::Tcp,
                            {e.localAddress, e.localPort, e.peerAddress, e.peerPort},
                            reinterpret_cast<const quint8*>(bytes.constData()),
                            std::size_t(bytes.size()));
    }
}

void TcpConnectionWorker::dropConnection()
{
    if (m_shutdown || m_socket == nullptr)
        return;
    // While attempting or waiting for a retry, nothing is aborted; Close has already set
    // closeRequested by then.
    if (m_up) {
        m_socket->abort(); // emits disconnected, which schedules the reconnection
    }
}

void TcpConnectionWorker::shutdown()
{
    // The flag is set before the abort: the disconnected signal it emits runs onDisconnected while
    // m_up is still true, and scheduleRetry then returns because of m_shutdown.
    m_shutdown = true;
    m_attempting = false;
    if (m_retry != nullptr)
        m_retry->stop();
    if (m_timeout != nullptr)
        m_timeout->stop();
    if (m_socket != nullptr)
        m_socket->abort();
    m_up = false;
    m_connection->detach();
}

void TcpConnectionWorker::scheduleRetry(int ms)
{
    // No retry after shutdown, for a connection made without automatic reconnection, or while the
    // client has automatic connection disabled.
    if (m_shutdown || !m_autoReConnect || m_client->disableAutoConnect())
        return;
    m_retry->start(ms);
}
