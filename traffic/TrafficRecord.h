#pragma once

#include <QByteArray>
#include <QtGlobal>

enum class TrafficDirection : quint8
{
    Sent,
    Received,
};

enum class TrafficTransport : quint8
{
    Udp,
    Tcp,
};

// One datagram or piece of a TCP stream as it went over the wire. Addresses are IPv4 in host
// form (the first dotted number in the most significant byte).
struct TrafficRecord
{
    quint64 sequence = 0; // set by TrafficLog::append
    qint64 timeUs = 0;    // since the log started; set by TrafficLog::append
    TrafficDirection direction = TrafficDirection::Sent;
    TrafficTransport transport = TrafficTransport::Udp;
    quint32 localAddress = 0;
    quint16 localPort = 0;
    quint32 peerAddress = 0;
    quint16 peerPort = 0;
    // UDP: the whole datagram with its SLMP envelope; TCP: the bytes of the stream.
    QByteArray bytes;
    bool dropped = false;
    const char* dropReason = nullptr; // a static text, set when dropped

    qint64 timeMs() const { return timeUs / 1000; }
};
