#pragma once

#include "link/CrossThread.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTimer>

#include <memory>

class FrameRoute;
class MasterExchange;
class SessionHub;
class SessionTcp;
class TcpConnection;

// The link to one master as an object: a program may create as many as it needs. It opens
// TCP, or UDP through the shared hub with the master's address registration, and gives a
// MasterExchange that sends over the chosen transport and takes the master's answers.
// Lives on the thread that created it; the network runs on the threads of SessionTcp and
// SessionHub, and every answer comes over through a FrameRoute.
class MasterSession : public ThreadedObject
{
    Q_OBJECT
public:
    enum class Transport
    {
        Auto, // TCP; UDP when the master refuses TCP or does not answer the connection
        Tcp,
        Udp,
    };
    enum class State
    {
        Closed,
        Opening,
        Ready,
        Failed,
    };
    struct Options
    {
        quint16 tcpPort = 12345;
        quint16 udpPort = 20000;
        Transport transport = Transport::Auto;
        // For each request of the exchange, and for the registration.
        int answerTimeoutMs = 1000;
        int resends = 2;
    };

    // tcp is needed for Auto and Tcp, hub for Auto and Udp; either may be null otherwise (Auto
    // then has no fallback). Both must outlive the session. The hub is opened when a session
    // first needs it.
    MasterSession(const QHostAddress& master, const Options& options, SessionTcp* tcp,
                  SessionHub* hub, QObject* parent = nullptr);
    ~MasterSession() override;

    // Starts the link; ready() or failed() follows from the event loop.
    void open();
    // Ends the link; no signal follows.
    void close();

    State state() const { return m_state; }
    // The transport in use once ready (Tcp or Udp).
    Transport transport() const { return m_transport; }
    QHostAddress address() const { return m_master; }
    QString addressText() const { return m_master.toString(); }
    QString error() const { return m_error; }
    MasterExchange* exchange() const { return m_exchange; }

    // From the route, on this thread.
    void takeFrame(const QByteArray& frame);
    void takeTcpConnected();
    void takeTcpError(int errorCode);

Q_SIGNALS:
    void ready();
    void failed(const QString& text);

private:
    bool sendFrame(const QByteArray& frame, QString* error);
    void openTcp();
    // why: what made TCP unusable, for the failure text; empty when UDP was asked for.
    void openUdp(const QString& why);
    void dropTcp();
    void dropUdp();
    void becomeReady(Transport transport);
    void fail(const QString& text);

    const QHostAddress m_master;
    const Options m_options;
    SessionTcp* m_tcp;
    SessionHub* m_hub;
    std::shared_ptr<FrameRoute> m_route;
    std::shared_ptr<TcpConnection> m_connection;
    bool m_onHub = false;
    MasterExchange* m_exchange;
    State m_state = State::Closed;
    Transport m_transport = Transport::Auto;
    QString m_error;
};
