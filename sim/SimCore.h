#pragma once

#include "sim/SimConfig.h"
#include "sim/SimEngine.h"
#include "sim/SimFaults.h"
#include "sim/SimLogEntry.h"

#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <functional>
#include <mutex>
#include <utility>

// The engine, the fault switches and the request log behind one lock, shared by the socket
// thread and whoever drives or inspects the simulated master. Decides what to send; the
// sockets only carry it out.
class SimCore
{
public:
    struct Piece
    {
        QByteArray bytes; // what goes on the wire (for UDP a whole datagram)
        QByteArray frame; // the device frame inside; empty for garbage
    };
    struct Outcome
    {
        QList<Piece> pieces;
        QHostAddress address; // UDP destination
        quint16 port = 0;
        int delayMs = 0;
        int tcpWriteChunk = 0;
        int tcpCloseAfterFrames = 0;
        QStringList notes;         // why nothing or less than usual was answered, faults found
        bool stateChanged = false; // the request changed what SimState keeps
    };

    explicit SimCore(const SimConfig& config);

    // Called after a request changed the state, outside the lock, on the thread that
    // processed it. Set before any request is processed.
    void setStateChangedHandler(std::function<void()> handler)
    {
        m_stateChanged = std::move(handler);
    }

    Outcome processTcp(const QByteArray& frame);
    Outcome processUdp(const QByteArray& datagram, const QHostAddress& sender);
    // A fault in the byte stream itself (not tied to one frame).
    void reportViolation(const QString& what);
    QByteArray garbage(int count);

    SimFaults faults() const;
    // Starts the fault counters and the random sequence afresh.
    void setFaults(const SimFaults& faults);
    // The newest requests, at most SimConfig::requestLogLimit of them.
    QList<SimLogEntry> requestLog() const;
    // Every request with a well-formed envelope since the start.
    quint64 requestCount() const;
    void clearRequestLog();
    int violationCount() const;
    QStringList violations() const;
    // Registered UDP destination; a null address while nobody has registered.
    std::pair<QHostAddress, quint16> udpTarget() const;

    template <class F> auto withEngine(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_engine);
    }

private:
    // Under the lock: true when the fault switches swallow this request.
    void logRequest(SimTransport transport, const QByteArray& frame);
    bool swallowed(const QByteArray& frame, QStringList* notes);
    void finish(const QList<QByteArray>& frames, bool udp, Outcome* outcome);
    QByteArray garbageLocked(int count);
    QStringList newViolations(int before) const;

    mutable std::mutex m_mutex;
    SimEngine m_engine;
    SimFaults m_faults;
    QRandomGenerator m_random;
    QList<SimLogEntry> m_log;
    const qsizetype m_logLimit;
    quint64 m_requestCount = 0;
    std::function<void()> m_stateChanged;
};
