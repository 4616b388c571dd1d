/*
 * Runs each request of the simulated master through the fault switches and the engine under one
 * mutex and returns an Outcome that tells the socket code what bytes to send, where and how.
 * processTcp and processUdp log and count the request, let swallowed() decide whether it goes
 * unanswered, optionally alter its first written value, and let finish() apply the reply faults to
 * the engine's frames. Violations the engine records during the call become notes. A change of the
 * engine's state generation calls the state handler after the lock is released.
 */
#include "sim/SimCore.h"

#include "sim/SimFrame.h"
#include "sim/SimRequestCheck.h"

namespace {

// The frame with its first value byte one higher, when it writes something the master keeps.
QByteArray alteredWrite(const QByteArray& frame, int blockLength)
{
    // A frame no longer than kOverhead carries no data, and only writes are altered.
    if (frame.size() <= SimFrame::kOverhead || SimFrame::control(frame) != SimFrame::kControlWrite)
        return frame;
    // Rebuilding would mend a damaged frame; it must reach the checks as it came.
    if (!SimRequestCheck::frameProblem(frame, blockLength).isEmpty())
        return frame;
    if (SimFrame::function(frame) == SimFrame::kFuncMaster &&
        SimFrame::address(frame) == SimFrame::kItemRegistration)
        return frame;
    // Example: an ISDU write has four bytes before its value, so first is 4; a value byte 0x10
    // becomes 0x11 (0xFF wraps to 0x00), and the frame is rebuilt around the new data.
    QByteArray data = SimFrame::data(frame);
    // An ISDU write's value follows its index, subindex and length.
    const int first = SimFrame::function(frame) == SimFrame::kFuncIsdu ? 4 : 0;
    if (data.size() <= first)
        return frame;
    data[first] = char(quint8(data.at(first)) + 1);
    return SimFrame::build(SimFrame::control(frame), SimFrame::address(frame),
                           SimFrame::function(frame), data);
}

} // namespace

// A negative requestLogLimit counts as 0, which keeps no log but still counts requests.
SimCore::SimCore(const SimConfig& config)
    : m_engine(config), m_faults(config.faults), m_random(config.faults.seed),
      m_logLimit(qMax(config.requestLogLimit, 0))
{}

void SimCore::logRequest(SimTransport transport, const QByteArray& frame)
{
    ++m_requestCount;
    if (m_logLimit == 0)
        return;
    m_log.append({transport, frame});
    // Drops the oldest entry so that the log holds the newest m_logLimit requests.
    if (m_log.size() > m_logLimit)
        m_log.removeFirst();
}

SimCore::Outcome SimCore::processTcp(const QByteArray& frame)
{
    Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Snapshots are taken first so that only the violations and the state change of this
        // request are reported.
        const int before = m_engine.violationCount();
        const quint64 generation = m_engine.stateGeneration();
        logRequest(SimTransport::Tcp, frame);
        if (!swallowed(frame, &outcome.notes))
            finish(
                m_engine.handleFrame(m_faults.alterWrites
                                         ? alteredWrite(frame, m_engine.portFunctionBlockLength())
                                         : frame),
                false, &outcome);
        outcome.notes += newViolations(before);
        outcome.stateChanged = m_engine.stateGeneration() != generation;
    }
    // Called outside the lock, so the handler may call back into this object's locking methods;
    // std::mutex is not recursive.
    if (outcome.stateChanged && m_stateChanged)
        m_stateChanged();
    return outcome;
}

SimCore::Outcome SimCore::processUdp(const QByteArray& datagram, const QHostAddress& sender)
{
    Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int before = m_engine.violationCount();
        const quint64 generation = m_engine.stateGeneration();
        const std::optional<QByteArray> frame = m_engine.unwrapDatagram(datagram);
        // A datagram whose envelope does not unwrap is neither logged nor counted and gets no
        // pieces; only the violations it caused are noted.
        if (frame) {
            logRequest(SimTransport::Udp, *frame);
            if (!swallowed(*frame, &outcome.notes)) {
                const SimEngine::UdpReply reply = m_engine.handleUdpFrame(
                    m_faults.alterWrites ? alteredWrite(*frame, m_engine.portFunctionBlockLength())
                                         : *frame,
                    sender);
                if (reply.unregistered)
                    outcome.notes.append(
                        QStringLiteral("no address registration yet: not answered"));
                outcome.address = reply.address;
                outcome.port = reply.port;
                finish(reply.frames, true, &outcome);
            }
        }
        outcome.notes += newViolations(before);
        outcome.stateChanged = m_engine.stateGeneration() != generation;
    }
    if (outcome.stateChanged && m_stateChanged)
        m_stateChanged();
    return outcome;
}

bool SimCore::swallowed(const QByteArray& frame, QStringList* notes)
{
    // ignoreNext counts down by one per request. Every branch here still runs checkFrame, so the
    // violations of the request are recorded though nothing answers it.
    if (m_faults.ignoreNext > 0) {
        --m_faults.ignoreNext;
        m_engine.checkFrame(frame);
        notes->append(QStringLiteral("ignored (%1 more to ignore)").arg(m_faults.ignoreNext));
        return true;
    }
    // At least six bytes, so that function, address and control can be read; an unset address or
    // control filter matches any value.
    if (m_faults.ignoreFunction && frame.size() >= 6 &&
        SimFrame::function(frame) == *m_faults.ignoreFunction &&
        (!m_faults.ignoreAddress || SimFrame::address(frame) == *m_faults.ignoreAddress) &&
        (!m_faults.ignoreControl || SimFrame::control(frame) == *m_faults.ignoreControl)) {
        m_engine.checkFrame(frame);
        notes->append(QStringLiteral("ignored (function filter)"));
        return true;
    }
    // Draws from m_random, so a given seed repeats the same drop pattern.
    if (m_faults.dropShare > 0.0 && m_random.generateDouble() < m_faults.dropShare) {
        m_engine.checkFrame(frame);
        notes->append(QStringLiteral("dropped"));
        return true;
    }
    return false;
}

void SimCore::finish(const QList<QByteArray>& frames, bool udp, Outcome* outcome)
{
    outcome->delayMs = m_faults.replyDelayMs;
    outcome->tcpWriteChunk = m_faults.tcpWriteChunk;
    outcome->tcpCloseAfterFrames = m_faults.tcpCloseAfterFrames;
    // With duplicateResponses each frame goes out twice, and each copy gets its own garbage before
    // it when garbageBytes is set.
    const int copies = m_faults.duplicateResponses ? 2 : 1;
    for (QByteArray frame : frames) {
        // Raises the second-to-last byte by one so that the checksum no longer matches.
        if (m_faults.wrongChecksum && frame.size() >= SimFrame::kOverhead)
            frame[frame.size() - 2] = char(quint8(frame.at(frame.size() - 2)) + 1);
        for (int copy = 0; copy < copies; ++copy) {
            if (m_faults.garbageBytes > 0)
                outcome->pieces.append({garbageLocked(m_faults.garbageBytes), QByteArray()});
            // The unwrapped frame is kept next to the wire bytes even for UDP, where the bytes are
            // the whole envelope.
            outcome->pieces.append({udp ? SimFrame::envelope(frame) : frame, frame});
        }
    }
}

QByteArray SimCore::garbage(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return garbageLocked(count);
}

QByteArray SimCore::garbageLocked(int count)
{
    // A negative count gives no bytes.
    QByteArray bytes(qMax(count, 0), '\0');
    for (char& byte : bytes)
        byte = char(m_random.bounded(256));
    // Never the start of a frame or of an envelope, so that a reader has to resynchronise.
    if (!bytes.isEmpty() && (quint8(bytes.at(0)) == SimFrame::kStart || bytes.at(0) == 0x50))
        bytes[0] = char(0xEE);
    return bytes;
}

void SimCore::reportViolation(const QString& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_engine.addViolation(what);
}

QStringList SimCore::newViolations(int before) const
{
    const int added = m_engine.violationCount() - before;
    if (added <= 0)
        return {};
    const QStringList all = m_engine.violations();
    QStringList notes;
    // Takes the last added entries; qMax keeps the start at 0 when the list holds fewer than that.
    for (qsizetype i = qMax<qsizetype>(0, all.size() - added); i < all.size(); ++i)
        notes.append(QStringLiteral("violation: ") + all.at(i));
    return notes;
}

SimFaults SimCore::faults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void SimCore::setFaults(const SimFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
    // Reseeding makes the random drop and garbage sequence start over for the same seed.
    m_random.seed(faults.seed);
}

QList<SimLogEntry> SimCore::requestLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

quint64 SimCore::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestCount;
}

void SimCore::clearRequestLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

int SimCore::violationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_engine.violationCount();
}

QStringList SimCore::violations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_engine.violations();
}

std::pair<QHostAddress, quint16> SimCore::udpTarget() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_engine.replyAddress(), m_engine.replyPort()};
}
