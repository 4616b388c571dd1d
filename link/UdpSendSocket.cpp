/*
 * Owns one QUdpSocket, bound to a system-chosen IPv4 port, and sends each datagram to the
 * destination set by open. open also uses a throwaway connected socket to learn which local
 * address the system would send from. The destination and the local address are kept under m_mutex
 * so that other threads can read them; the socket pointer itself is used without a lock. Traffic
 * is noted before each datagram is written.
 */
#include "link/UdpSendSocket.h"

#include "link/LinkTraffic.h"

#include <QNetworkProxy>
#include <QUdpSocket>

UdpSendSocket::UdpSendSocket(quint16 remotePort) : m_remotePort(remotePort) {}

UdpSendSocket::~UdpSendSocket()
{
    Close();
}

bool UdpSendSocket::open(const QHostAddress& remoteHost, QString* error)
{
    // Null and non-IPv4 addresses are refused before any socket is created; for example, an IPv6
    // address yields the error text and false.
    if (remoteHost.isNull() || remoteHost.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error != nullptr)
            *error = QStringLiteral("'%1' is not an IPv4 address").arg(remoteHost.toString());
        return false;
    }
    // An existing socket is kept and only the destination changes, so the source port stays the
    // same across re-targeting.
    if (m_socket == nullptr) {
        m_socket = new QUdpSocket;
        m_socket->setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system choose the local port.
        if (!m_socket->bind(QHostAddress::AnyIPv4, 0)) {
            if (error != nullptr)
                *error = m_socket->errorString();
            delete m_socket;
            m_socket = nullptr;
            return false;
        }
    }
    // A connected datagram socket learns its source address from the routing table, without
    // sending anything.
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(remoteHost, m_remotePort);
    // If the probe did not reach the connected state, the local address stays null, and the noted
    // local address becomes 0.
    const QHostAddress local =
        probe.state() == QAbstractSocket::ConnectedState ? probe.localAddress() : QHostAddress();
    std::lock_guard lock(m_mutex);
    m_remote = remoteHost;
    m_local = local;
    return true;
}

bool UdpSendSocket::isActive() const
{
    return m_socket != nullptr;
}

bool UdpSendSocket::SendBuffer(const quint8* buf, std::size_t len, QString* error)
{
    if (m_socket == nullptr) {
        if (error != nullptr)
            *error = QStringLiteral("The UDP socket is not open");
        return false;
    }
    // The destination is read once, so the noted ends and the datagram use the same address.
    const QHostAddress to = remoteAddress();
    // Noted before it leaves, so that the answer is never noted first.
    if (LinkTrafficWanted()) {
        const LinkTrafficEnds ends{localAddress().toIPv4Address(), m_socket->localPort(),
                                   to.toIPv4Address(), m_remotePort};
        NoteLinkTraffic(TrafficDirection::Sent, TrafficTransport::Udp, ends, buf, len);
    }
    // writeDatagram returns -1 on failure; the socket's error text is passed back.
    if (m_socket->writeDatagram(reinterpret_cast<const char*>(buf), qint64(len), to, m_remotePort) <
        0) {
        if (error != nullptr)
            *error = m_socket->errorString();
        return false;
    }
    return true;
}

void UdpSendSocket::Close()
{
    // Deleting null does nothing, so Close can be repeated; the destination is kept for a later
    // open.
    delete m_socket;
    m_socket = nullptr;
}

QHostAddress UdpSendSocket::remoteAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_remote;
}

QHostAddress UdpSendSocket::localAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_local;
}
