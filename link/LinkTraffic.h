#pragma once

#include "traffic/TrafficRecord.h"

#include <cstddef>
#include <memory>

class TrafficLog;

// While a log is set, every datagram the link sends or receives and every frame or piece of
// the TCP stream is appended to it, on the thread that handles it, dropped input with its
// reason. Unset with nullptr; a frame being noted at that moment may still reach the old log.
void SetTrafficLog(std::shared_ptr<TrafficLog> log);

// True while a log is set or the frame trace (vyrk.link.frames) is on: callers check it before
// they gather what NoteLinkTraffic needs.
bool LinkTrafficWanted();

// Addresses IPv4 in host form. Logs the frame in words and hex under vyrk.link.frames and
// appends it to the traffic log, each when on.
struct LinkTrafficEnds
{
    quint32 localAddress = 0;
    quint16 localPort = 0;
    quint32 peerAddress = 0;
    quint16 peerPort = 0;
};
void NoteLinkTraffic(TrafficDirection direction, TrafficTransport transport,
                     const LinkTrafficEnds& ends, const quint8* buf, std::size_t len,
                     const char* dropReason = nullptr);
