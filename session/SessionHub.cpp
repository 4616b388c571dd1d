/*
 * Shares one UDP socket among all UDP sessions. open() starts a worker thread, binds the socket
 * there and waits for the result. send() wraps a frame into a datagram and posts it to that
 * thread. Each received datagram is matched by its sender's IPv4 address to the route a session
 * added, then checked and handed to that route. Unknown senders and bad frames are logged and
 * dropped. A mutex guards the route table, because sessions change it while the worker thread
 * reads it.
 */
#include "session/SessionHub.h"

#include "link/uProtocoProcessing.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "session/FrameRoute.h"
#include "session/HubWorker.h"

#include <QNetworkProxy>
#include <QThread>
#include <QUdpSocket>

#include <array>

namespace {

quint32 keyOf(const QHostAddress& address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    // 0 marks an address with no IPv4 form; add() refuses it as a key.
    return ok ? v4 : 0;
}

} // namespace

bool HubWorker::bindPort(quint16 port, QString* error, quint16* bound)
{
    // bindPort runs on the worker thread through blockingCall, so the socket is created there and
    // belongs to that thread.
    m_socket = new QUdpSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Alone: a window of the tool on the same port would otherwise take part of the answers.
    if (!m_socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress)) {
        *error = m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    *bound = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &HubWorker::readPending);
    return true;
}

void HubWorker::closeSocket()
{
    delete m_socket;
    m_socket = nullptr;
}

void HubWorker::sendDatagram(const QByteArray& datagram, const QHostAddress& to, quint16 port)
{
    if (m_socket != nullptr && m_socket->writeDatagram(datagram, to, port) < 0)
        qCInfo(lcDrops).noquote() << "udp send to" << to.toString()
                                  << "failed:" << m_socket->errorString();
}

void HubWorker::readPending()
{
    // Reads every pending datagram. A read error ends the loop until the next readyRead.
    while (m_socket != nullptr && m_socket->hasPendingDatagrams()) {
        QHostAddress from;
        const qint64 n = m_socket->readDatagram(reinterpret_cast<char*>(m_buf.data()),
                                                qint64(m_buf.size()), &from);
        if (n < 0)
            break;
        m_hub->onDatagram(from, m_buf.data(), std::size_t(n));
    }
}

SessionHub::SessionHub(quint16 listenPort) : m_requestedPort(listenPort) {}

SessionHub::~SessionHub()
{
    if (m_thread == nullptr)
        return;
    HubWorker* worker = m_worker;
    // The socket is deleted on its own thread before that thread stops. The worker is deleted
    // through the thread's finished connection.
    blockingCall(worker, [worker] { worker->closeSocket(); });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool SessionHub::open(QString* error)
{
    // Opening an open hub returns true without binding again.
    if (m_thread != nullptr)
        return true;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("session-hub"));
    auto* worker = new HubWorker(this);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    bool ok = false;
    QString text;
    quint16 bound = 0;
    // This blocks until the worker thread has tried the bind, so ok, text and bound are set when
    // it returns.
    blockingCall(worker, [&] { ok = worker->bindPort(m_requestedPort, &text, &bound); });
    if (!ok) {
        // The thread is stopped and deleted, and finished() deletes the worker. The hub stays
        // closed, so a later open() tries again.
        thread->quit();
        thread->wait();
        delete thread;
        m_openError = QStringLiteral("UDP port %1 cannot be used (%2); another program, for "
                                     "example an open VYRKIOLinkTool window, may hold it. Use "
                                     "TCP or close that program.")
                          .arg(m_requestedPort)
                          .arg(text);
        if (error != nullptr)
            *error = m_openError;
        return false;
    }
    m_openError.clear();
    m_thread = thread;
    m_worker = worker;
    m_port = bound;
    return true;
}

bool SessionHub::isOpen() const
{
    return m_thread != nullptr;
}

quint16 SessionHub::port() const
{
    // Before any successful bind, the requested port is reported.
    return m_port != 0 ? m_port : m_requestedPort;
}

bool SessionHub::add(const QHostAddress& master, std::shared_ptr<FrameRoute> route, QString* error)
{
    const quint32 key = keyOf(master);
    std::lock_guard lock(m_mutex);
    // Each master address has at most one route, so a second session with the same master is
    // refused.
    if (key == 0 || m_routes.contains(key)) {
        if (error != nullptr)
            *error = key == 0 ? QStringLiteral("'%1' is not an IPv4 address").arg(master.toString())
                              : QStringLiteral("Another session already speaks UDP with %1")
                                    .arg(master.toString());
        return false;
    }
    m_routes.insert(key, std::move(route));
    return true;
}

void SessionHub::remove(const QHostAddress& master, const FrameRoute* route)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_routes.constFind(keyOf(master));
    // Only the given route is removed. An entry that another session added for the same address is
    // left in place.
    if (it != m_routes.cend() && it->get() == route)
        m_routes.erase(it);
}

bool SessionHub::send(const QHostAddress& master, quint16 masterPort, const QByteArray& frame,
                      QString* error)
{
    if (m_worker == nullptr) {
        if (error != nullptr)
            *error = QStringLiteral("The UDP socket is not open");
        return false;
    }
    std::array<quint8, 4097> datagram{};
    // The frame plus kSlmpHeaderLen bytes must fit the 4097-byte buffer.
    if (frame.size() + kSlmpHeaderLen > qsizetype(datagram.size())) {
        if (error != nullptr)
            *error =
                QStringLiteral("A frame of %1 bytes does not fit a datagram").arg(frame.size());
        return false;
    }
    const int n = MakeCCLinkUDPFrame(reinterpret_cast<const quint8*>(frame.constData()),
                                     quint32(frame.size()), datagram.data());
    QByteArray bytes(reinterpret_cast<const char*>(datagram.data()), n);
    HubWorker* worker = m_worker;
    const quint32 to = master.toIPv4Address();
    // The datagram is sent later on the worker thread. true here only means it was queued; send
    // errors are just logged there.
    postCall(worker, [worker, bytes = std::move(bytes), to, masterPort] {
        worker->sendDatagram(bytes, QHostAddress(to), masterPort);
    });
    return true;
}

void SessionHub::onDatagram(const QHostAddress& from, const quint8* buf, std::size_t len)
{
    std::shared_ptr<FrameRoute> route;
    {
        std::lock_guard lock(m_mutex);
        // The route is copied out under the lock, so checking and delivering the frame happen
        // without holding the mutex.
        route = m_routes.value(keyOf(from));
    }
    if (!route) {
        qCInfo(lcDrops).noquote() << "dropped" << len << "bytes from udp" << from.toString()
                                  << ": no session for this address";
        return;
    }
    const char* failure = nullptr;
    const ByteView frame = AcceptDatagram(buf, len, &failure);
    if (frame.data == nullptr || !CheckFrame(frame.data, frame.size, &failure)) {
        qCInfo(lcDrops).noquote() << "dropped" << len << "bytes from udp" << from.toString() << ":"
                                  << failure;
        return;
    }
    // deliverFrame refuses the frame while kMaxWaiting frames are already waiting for that
    // session.
    if (!route->deliverFrame(frame.data, frame.size))
        qCInfo(lcDrops).noquote() << "dropped" << len << "bytes from udp" << from.toString()
                                  << ": too many answers waiting";
}
