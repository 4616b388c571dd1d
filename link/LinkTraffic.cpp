/*
 * Sends each frame the link handles to the debug trace, the traffic log, or both. NoteLinkTraffic
 * packs the bytes and endpoints into a TrafficRecord. It prints the record through trace() when
 * the frame category is on. It then appends the record to a log fetched as a shared_ptr copy under
 * logMutex. SetTrafficLog may therefore swap the log while a record is being appended to the
 * previous one.
 */
#include "link/LinkTraffic.h"

#include "link/uProtocoProcessing.h"
#include "protocol/ResponseDecoder.h"
#include "traffic/FrameDescriber.h"
#include "traffic/TrafficLog.h"

#include <QHostAddress>

#include <atomic>
#include <mutex>

namespace {

// Mirrors whether a log is set, so LinkTrafficWanted can check it without taking the mutex.
std::atomic<bool> recording{false};
std::mutex logMutex;
std::shared_ptr<TrafficLog> trafficLog;

void trace(const TrafficRecord& r)
{
    const bool sent = r.direction == TrafficDirection::Sent;
    const auto* bytes = reinterpret_cast<const quint8*>(r.bytes.constData());
    ByteView frame{bytes, std::size_t(r.bytes.size())};
    if (r.transport == TrafficTransport::Udp) {
        // For UDP, the hex shows the frame inside the datagram when AcceptDatagram finds one;
        // otherwise it shows the whole datagram.
        const ByteView inner = AcceptDatagram(frame.data, frame.size);
        if (inner.data != nullptr)
            frame = inner;
    }
    QString line = QStringLiteral("%1 %2 %3:%4 %5")
                       .arg(QLatin1String(r.transport == TrafficTransport::Udp ? "udp" : "tcp"),
                            QLatin1String(sent ? ">" : "<"), QHostAddress(r.peerAddress).toString())
                       .arg(r.peerPort)
                       .arg(FrameDescriber::describe(r));
    if (r.dropped)
        line += QStringLiteral(" [dropped: %1]")
                    .arg(QLatin1String(r.dropReason != nullptr ? r.dropReason : ""));
    line += QLatin1String(" | ") +
            QLatin1String(QByteArray::fromRawData(reinterpret_cast<const char*>(frame.data),
                                                  qsizetype(frame.size))
                              .toHex(' '));
    qCDebug(lcFrames).noquote() << line;
}

} // namespace

void SetTrafficLog(std::shared_ptr<TrafficLog> log)
{
    std::lock_guard lock(logMutex);
    // Both the flag and the log change under the lock, so two concurrent calls leave them
    // matching.
    recording.store(log != nullptr);
    trafficLog = std::move(log);
}

bool LinkTrafficWanted()
{
    // A relaxed load is enough because the flag only decides whether a record is worth building.
    return recording.load(std::memory_order_relaxed) || lcFrames().isDebugEnabled();
}

void NoteLinkTraffic(TrafficDirection direction, TrafficTransport transport,
                     const LinkTrafficEnds& ends, const quint8* buf, std::size_t len,
                     const char* dropReason)
{
    // Returning early avoids copying the buffer when no one would read it.
    if (!LinkTrafficWanted())
        return;
    TrafficRecord r;
    r.direction = direction;
    r.transport = transport;
    r.localAddress = ends.localAddress;
    r.localPort = ends.localPort;
    r.peerAddress = ends.peerAddress;
    r.peerPort = ends.peerPort;
    r.bytes = QByteArray(reinterpret_cast<const char*>(buf), qsizetype(len));
    r.dropped = dropReason != nullptr;
    r.dropReason = dropReason;
    if (lcFrames().isDebugEnabled())
        trace(r);
    std::shared_ptr<TrafficLog> log;
    {
        std::lock_guard lock(logMutex);
        log = trafficLog;
    }
    if (log)
        log->append(std::move(r));
}
