/*
 * Carries the TCP connections of many sessions on one TcpClient and hands each connection's events
 * to the FrameRoute that open() registered for it. The handlers set up in the constructor run on
 * the client's thread and look the route up under m_mutex on every event, so events of a
 * connection without a route are ignored. Incoming bytes are cut into frames by the route's
 * StreamReassembler, and each frame is checked with CheckFrame before deliverFrame. The connection
 * is closed when the reassembler asks for it.
 */
#include "session/SessionTcp.h"

#include "link/TcpClient.h"
#include "link/TcpConnection.h"
#include "link/uProtocoProcessing.h"
#include "protocol/ResponseDecoder.h"
#include "session/FrameRoute.h"

SessionTcp::SessionTcp(int connectTimeoutMs)
{
    TcpClient::Handlers handlers;
    handlers.connected = [this](TcpConnection& c) {
        if (auto route = routeOf(c)) {
            // A re-made connection starts a new stream, so the bytes of a frame cut short by the
            // lost connection are cleared before the route hears of it.
            route->tcpBuffer().clear();
            route->deliverConnected();
        }
    };
    handlers.error = [this](TcpConnection& c, int code) {
        if (auto route = routeOf(c))
            route->deliverConnectError(code);
    };
    handlers.data = [this](TcpConnection& c, const quint8* buf, std::size_t len) {
        onData(c, buf, len);
    };
    m_client = std::make_unique<TcpClient>(std::move(handlers));
    m_client->setConnectTimeout(connectTimeoutMs);
}

SessionTcp::~SessionTcp()
{
    // Closes first: the handlers capture this, and m_routes and m_mutex are destroyed before
    // m_client.
    m_client->Close();
}

std::shared_ptr<TcpConnection> SessionTcp::open(const QString& host, quint16 port,
                                                std::shared_ptr<FrameRoute> route)
{
    // Held across Connect so that a handler of the new connection finds its route.
    std::lock_guard lock(m_mutex);
    auto connection = m_client->Connect(host, port, true);
    m_routes.insert(connection.get(), std::move(route));
    return connection;
}

void SessionTcp::release(const std::shared_ptr<TcpConnection>& connection)
{
    // Not under m_mutex: the release waits for the worker, which may be waiting for it.
    m_client->Release(connection);
    // The route stays mapped until Release returns, so events still arriving meanwhile find it.
    std::lock_guard lock(m_mutex);
    m_routes.remove(connection.get());
}

std::shared_ptr<FrameRoute> SessionTcp::routeOf(const TcpConnection& connection)
{
    std::lock_guard lock(m_mutex);
    return m_routes.value(&connection);
}

void SessionTcp::onData(TcpConnection& connection, const quint8* buf, std::size_t len)
{
    const auto route = routeOf(connection);
    // A chunk longer than kMaxChunk is dropped whole, without closing the connection.
    if (!route || len > StreamReassembler::kMaxChunk)
        return;
    StreamReassembler& stream = route->tcpBuffer();
    const auto result = stream.feed(buf, len, [&](const quint8* frame, std::size_t n) {
        const char* failure = nullptr;
        if (!CheckFrame(frame, n, &failure)) {
            qCInfo(lcDrops).noquote().nospace()
                << "dropped " << n << " bytes from tcp " << connection.host() << ": " << failure;
            return;
        }
        if (!route->deliverFrame(frame, n))
            qCInfo(lcDrops).noquote().nospace()
                << "dropped " << n << " bytes from tcp " << connection.host()
                << ": too many answers waiting";
    });
    if (result == StreamReassembler::Result::CloseConnection) {
        qCInfo(lcDrops).noquote().nospace()
            << "closed tcp " << connection.host() << ": " << stream.closeReason();
        connection.Close();
    }
}
