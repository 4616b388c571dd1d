#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

// The physical floor of the link figures: the same request frames sent with plain blocking
// sockets to the simulated master, one round trip after the other, on the calling thread.
class PlainLoopback
{
public:
    // UDP in the SLMP envelope from 127.0.0.1: first the registration carrying this socket's
    // own port (the master answers nobody else), then the frames. Milliseconds per round trip,
    // the registration's first; empty when an answer did not come within a second.
    static QList<double> udpRoundTrips(const QHostAddress& master, quint16 port,
                                       const QList<QByteArray>& frames);
    // The same with the system's own blocking socket calls, without the toolkit (where the
    // system has them; elsewhere the toolkit's figures above).
    static QList<double> udpRoundTripsBare(const QHostAddress& master, quint16 port,
                                           const QList<QByteArray>& frames);
    // TCP: the connection set-up counts as the first round trip, then one per frame.
    static QList<double> tcpRoundTrips(const QHostAddress& master, quint16 port,
                                       const QList<QByteArray>& frames);

    // The requests of the identification after the registration (or the TCP connection): order
    // number, hardware and firmware revision, port-function block.
    static QList<QByteArray> identificationRequests();
};
