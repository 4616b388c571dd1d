#pragma once

#include "protocol/StreamReassembler.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <mutex>

class MasterSession;

// Carries what a receive thread has for one session to the session's own thread: checked
// frames and the TCP connection's events. At most kMaxWaiting frames wait at a time; further
// ones are dropped, so a flood from one master cannot queue without bound. The session
// detaches the route before it goes; nothing is delivered after that. Shared: a frame on its
// way to the session keeps its route alive.
class FrameRoute : public std::enable_shared_from_this<FrameRoute>
{
public:
    static constexpr int kMaxWaiting = 64;

    explicit FrameRoute(MasterSession* target) : m_target(target) {}
    FrameRoute(const FrameRoute&) = delete;
    FrameRoute& operator=(const FrameRoute&) = delete;

    // From a receive thread. frame must have passed CheckFrame; false when it was dropped.
    bool deliverFrame(const quint8* frame, std::size_t len);
    void deliverConnected();
    void deliverConnectError(int errorCode);

    // From the session's thread.
    void detach();

    // The TCP stream's reassembly; only the TCP worker thread touches it.
    StreamReassembler& tcpBuffer() { return m_tcpBuffer; }

private:
    std::mutex m_mutex;
    MasterSession* m_target;
    int m_waiting = 0;
    StreamReassembler m_tcpBuffer;
};
