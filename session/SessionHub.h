#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <memory>
#include <mutex>

class FrameRoute;
class HubWorker;
class QThread;

// The one UDP socket that serves every UDP session of a program: it sends each session's
// datagrams and hands each answer to the session of its source address. It binds its port
// alone, so that a window of the tool holding the same port is noticed instead of sharing
// (and splitting) the answers. One worker thread receives and sends.
class SessionHub
{
public:
    explicit SessionHub(quint16 listenPort = 20000);
    ~SessionHub();
    SessionHub(const SessionHub&) = delete;
    SessionHub& operator=(const SessionHub&) = delete;

    // Binds the port; false with a text that names the port when it cannot. Opening an open
    // hub does nothing.
    bool open(QString* error);
    bool isOpen() const;
    // Why the last open() failed; empty when it did not.
    QString openError() const { return m_openError; }
    // The bound port (the requested one, or the system's choice for 0).
    quint16 port() const;

    // Answers from master go to route from now on; false when another session has it.
    bool add(const QHostAddress& master, std::shared_ptr<FrameRoute> route, QString* error);
    // Forgets the master's route if it is still route. A datagram being handed over may still
    // reach the route: its session detaches it before it goes.
    void remove(const QHostAddress& master, const FrameRoute* route);

    // Sends frame in its SLMP envelope; returns at once. False when the hub is not open or
    // the frame does not fit a datagram.
    bool send(const QHostAddress& master, quint16 masterPort, const QByteArray& frame,
              QString* error);

private:
    friend class HubWorker;
    void onDatagram(const QHostAddress& from, const quint8* buf, std::size_t len);

    quint16 m_requestedPort;
    quint16 m_port = 0;
    QString m_openError;
    QThread* m_thread = nullptr;
    HubWorker* m_worker = nullptr;
    std::mutex m_mutex;
    QHash<quint32, std::shared_ptr<FrameRoute>> m_routes;
};
