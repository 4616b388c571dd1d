/*
 * setActive creates a thread, moves a UdpServerWorker onto it and binds the socket there through
 * blockingCall. The socket therefore lives on the receiving thread, where readyRead runs
 * readPending, which hands each datagram to the handler. Close closes the socket on that thread
 * before it stops, waits for and deletes the thread. The worker itself is removed by deleteLater
 * when the thread finishes.
 */
#include "link/UdpServer.h"

#include "link/UdpServerWorker.h"

#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>

UdpServerWorker::UdpServerWorker(UdpServer::Handler handler) : m_handler(std::move(handler)) {}

bool UdpServerWorker::bindPort(quint16 port, QString* error, quint16* boundPort)
{
    // bindPort runs on the worker thread, so the socket is created there and has the worker as
    // parent.
    m_socket = new QUdpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Shared so that a simulated master bound to its own loopback address can use the same port.
    if (!m_socket->bind(QHostAddress::AnyIPv4, port,
                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    *boundPort = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpServerWorker::readPending);
    return true;
}

void UdpServerWorker::closeSocket()
{
    delete m_socket;
    m_socket = nullptr;
}

void UdpServerWorker::readPending()
{
    // The null check stops the loop when the handler itself closes the server, because closeSocket
    // clears m_socket.
    while (m_socket != nullptr && m_socket->hasPendingDatagrams()) {
        QHostAddress from;
        quint16 fromPort = 0;
        // The 65536-byte buffer holds any IPv4 UDP payload, so no datagram is cut short.
        const qint64 n = m_socket->readDatagram(reinterpret_cast<char*>(m_buf.data()),
                                                qint64(m_buf.size()), &from, &fromPort);
        // An empty datagram gives n == 0 and is still handed on, with length 0.
        if (n < 0)
            break;
        m_handler(from, fromPort, m_buf.data(), std::size_t(n));
    }
}

UdpServer::UdpServer(quint16 listenPort, Handler handler)
    : m_requestedPort(listenPort), m_handler(std::move(handler))
{}

UdpServer::~UdpServer()
{
    Close();
}

bool UdpServer::setActive(QString* error)
{
    // A second activation returns true without binding again.
    if (m_thread != nullptr)
        return true;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("udp-server"));
    m_worker = new UdpServerWorker(m_handler);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();

    bool ok = false;
    QString text;
    quint16 bound = 0;
    // ok, text and bound are filled on the worker thread and read here once blockingCall has
    // returned.
    blockingCall(m_worker, [&] { ok = m_worker->bindPort(m_requestedPort, &text, &bound); });
    if (!ok) {
        // Close tears down the thread and the worker, so a later setActive starts from scratch.
        Close();
        if (error != nullptr)
            *error = text;
        return false;
    }
    m_boundPort.store(bound);
    return true;
}

bool UdpServer::isActive() const
{
    return m_thread != nullptr;
}

quint16 UdpServer::listenPort() const
{
    const quint16 bound = m_boundPort.load();
    // For example, requested 0 and bound 50123 gives 50123; before activation or after Close it
    // gives the requested port.
    return bound != 0 ? bound : m_requestedPort;
}

void UdpServer::Close()
{
    if (m_thread == nullptr)
        return;
    // Called from the handler, the thread cannot wait for itself: the socket is closed and the
    // thread quits, but the pointers are kept, so isActive still returns true.
    if (QThread::currentThread() == m_thread) {
        m_worker->closeSocket();
        m_thread->quit();
        return;
    }
    UdpServerWorker* worker = m_worker;
    blockingCall(worker, [worker] { worker->closeSocket(); });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr;
    // The reset makes listenPort report the requested port again.
    m_boundPort.store(0);
}
