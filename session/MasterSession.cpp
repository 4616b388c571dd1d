/*
 * Opens and runs the link to one master. open() makes a fresh FrameRoute and starts TCP through
 * SessionTcp or UDP through SessionHub. The route brings frames and TCP events back to takeFrame,
 * takeTcpConnected and takeTcpError on this thread. Over UDP, the session first registers its
 * local address and the hub port with the master and becomes ready once that is answered. Over TCP
 * it becomes ready once connected, and with Auto a failed connection falls back to UDP. The
 * MasterExchange sends through sendFrame(); fail() and close() cancel it and drop both transports.
 */
#include "session/MasterSession.h"

#include "commissioning/MasterExchange.h"
#include "link/AnswerKey.h"
#include "link/TcpClient.h"
#include "link/TcpConnection.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "session/FrameRoute.h"
#include "session/SessionHub.h"
#include "session/SessionTcp.h"

#include <QNetworkProxy>
#include <QUdpSocket>

#include <array>

namespace {

// The local address the system would send to master from: the master sends its UDP replies
// there. 0 (the sender's address) when the system names none.
quint32 localAddressTowards(const QHostAddress& master)
{
    // Connecting a UDP socket only sets its peer, which makes the system choose the local address
    // it would route from.
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(master, 9); // nothing is sent
    if (probe.state() != QAbstractSocket::ConnectedState)
        return 0;
    bool ok = false;
    const quint32 local = probe.localAddress().toIPv4Address(&ok);
    return ok ? local : 0;
}

QString connectErrorText(int code)
{
    switch (code) {
    case kErrorConnectTimedOut:
        return QStringLiteral("the TCP connection timed out");
    case 10061:
        return QStringLiteral("the TCP connection was refused");
    default:
        return QStringLiteral("the TCP connection failed (%1)").arg(code);
    }
}

} // namespace

MasterSession::MasterSession(const QHostAddress& master, const Options& options, SessionTcp* tcp,
                             SessionHub* hub, QObject* parent)
    : ThreadedObject(parent), m_master(master), m_options(options), m_tcp(tcp), m_hub(hub)
{
    m_exchange = new MasterExchange(
        [this](const QByteArray& frame, QString* error) { return sendFrame(frame, error); }, this);
    m_exchange->setAnswerTimeout(options.answerTimeoutMs);
    m_exchange->setResends(options.resends);
}

MasterSession::~MasterSession()
{
    close();
}

void MasterSession::open()
{
    // Any earlier link is closed first, so an old route or connection never stays attached.
    close();
    m_error.clear();
    m_state = State::Opening;
    // A new route is made each time. The old one was detached, so frames still on their way
    // through it are not delivered.
    m_route = std::make_shared<FrameRoute>(this);
    if (m_options.transport == Transport::Udp)
        openUdp(QString());
    else
        openTcp();
}

void MasterSession::close()
{
    m_exchange->cancel();
    dropTcp();
    dropUdp();
    if (m_route) {
        m_route->detach();
        m_route.reset();
    }
    // After close(), a failure stays visible in state(); any other state becomes Closed.
    if (m_state != State::Failed)
        m_state = State::Closed;
}

void MasterSession::openTcp()
{
    if (m_tcp == nullptr) {
        fail(QStringLiteral("No TCP client for %1").arg(addressText()));
        return;
    }
    m_connection = m_tcp->open(addressText(), m_options.tcpPort, m_route);
}

void MasterSession::openUdp(const QString& why)
{
    QString error;
    if (m_hub == nullptr)
        error = QStringLiteral("UDP is not available");
    else if (!m_hub->isOpen())
        m_hub->open(&error);
    // error is checked first, so a null hub never reaches add(). The hub refuses a non-IPv4
    // address, and a master that already has a UDP session.
    if (error.isEmpty() && !m_hub->add(m_master, m_route, &error)) {
        fail(QStringLiteral("%1: %2").arg(addressText(), error));
        return;
    }
    if (!error.isEmpty()) {
        fail(why.isEmpty() ? QStringLiteral("%1: %2").arg(addressText(), error)
                           : QStringLiteral("%1: %2; %3").arg(addressText(), why, error));
        return;
    }
    m_onHub = true;
    m_transport = Transport::Udp;
    std::array<quint8, 64> buf{};
    // The registration tells the master which local address and hub port to answer to. Its answer
    // is the test that decides UDP is ready.
    const int n = MakeReadIPPortFrame(1, localAddressTowards(m_master), m_hub->port(), buf.data());
    m_exchange->request(QByteArray(reinterpret_cast<const char*>(buf.data()), n),
                        [this, why](const ExchangeResult& result) {
                            if (result.answered()) {
                                becomeReady(Transport::Udp);
                                return;
                            }
                            QString text =
                                result.error.isEmpty()
                                    ? QStringLiteral(
                                          "no acknowledgement of the UDP address registration")
                                    : result.error;
                            if (!why.isEmpty())
                                text = why + QStringLiteral("; ") + text;
                            fail(QStringLiteral("%1: %2").arg(addressText(), text));
                        });
}

void MasterSession::dropTcp()
{
    if (!m_connection)
        return;
    const auto connection = std::move(m_connection);
    m_connection.reset();
    m_tcp->release(connection);
}

void MasterSession::dropUdp()
{
    if (!m_onHub)
        return;
    m_onHub = false;
    m_hub->remove(m_master, m_route.get());
}

bool MasterSession::sendFrame(const QByteArray& frame, QString* error)
{
    // Sending is allowed while Opening because the UDP registration is itself a request of the
    // exchange.
    if (m_state != State::Opening && m_state != State::Ready) {
        *error = QStringLiteral("No link to %1").arg(addressText());
        return false;
    }
    if (m_onHub)
        return m_hub->send(m_master, m_options.udpPort, frame, error);
    if (m_connection && m_connection->Send(reinterpret_cast<const quint8*>(frame.constData()),
                                           std::size_t(frame.size())))
        return true;
    // Between a lost connection and its renewal: the exchange resends after its time-out.
    return m_state == State::Ready ? true : (*error = QStringLiteral("Not connected"), false);
}

void MasterSession::takeFrame(const QByteArray& frame)
{
    // Frames that arrive after close or failure are dropped here, before the exchange sees them.
    if (m_state != State::Opening && m_state != State::Ready)
        return;
    m_exchange->onFrame(frame);
}

void MasterSession::takeTcpConnected()
{
    // A connect event is ignored once the session is ready, or when its connection was already
    // dropped.
    if (m_state == State::Opening && m_connection)
        becomeReady(Transport::Tcp);
}

void MasterSession::takeTcpError(int errorCode)
{
    // Once up, a lost connection is re-made by the client; the exchange covers the gap.
    if (m_state != State::Opening || !m_connection)
        return;
    dropTcp();
    // With Auto and a hub, a failed TCP connect moves on to UDP with the TCP error as why. A later
    // UDP failure then reads "address: TCP text; UDP text".
    if (m_options.transport == Transport::Auto && m_hub != nullptr) {
        openUdp(connectErrorText(errorCode));
        return;
    }
    fail(QStringLiteral("%1: %2").arg(addressText(), connectErrorText(errorCode)));
}

void MasterSession::becomeReady(Transport transport)
{
    m_transport = transport;
    m_state = State::Ready;
    Q_EMIT ready();
}

void MasterSession::fail(const QString& text)
{
    m_exchange->cancel();
    dropTcp();
    dropUdp();
    m_error = text;
    // Only a session that was Opening or Ready emits failed(). Failing from Closed or Failed just
    // records the text.
    const bool wasOpen = m_state == State::Opening || m_state == State::Ready;
    m_state = State::Failed;
    if (wasOpen) {
        // From the event loop, like every other outcome of open().
        QMetaObject::invokeMethod(
            this, [this, text] { Q_EMIT failed(text); }, Qt::QueuedConnection);
    }
}
