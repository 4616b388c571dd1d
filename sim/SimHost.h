#pragma once

#include "sim/SimConfig.h"
#include "sim/SimCore.h"
#include "sim/SimEngine.h"
#include "sim/SimFaults.h"
#include "sim/SimLogEntry.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

class QTimer;
class SimServer;
class SimWorker;

// Serves a SimEngine over UDP (SLMP envelope) and TCP (bare frames) from a worker thread,
// so that a caller that blocks or spins nested event loops is still answered. Every public
// method may be called from any thread except the worker itself. Data crosses threads only
// under std::mutex, never inside Qt events, so that ThreadSanitizer sees every hand-over.
class SimHost : public QObject
{
    Q_OBJECT

public:
    // With a worker of its own while running.
    explicit SimHost(const SimConfig& config = SimConfig(), QObject* parent = nullptr);
    // Served by a worker that other hosts share; the worker outlives the host.
    SimHost(const SimConfig& config, SimWorker* sharedWorker, QObject* parent = nullptr);
    ~SimHost() override;

    // Binds the configured transports; port 0 takes a free port. Starting a running host
    // does nothing. With a state file, the first start loads it, or creates it from the
    // configuration when it does not exist; a file that cannot be read, is damaged or belongs
    // to another model or other devices fails the start and changes nothing.
    bool start(QString* error = nullptr);
    // Closes the sockets and ends the worker thread, then writes any state change not yet in
    // the state file; harmless when not running.
    void stop();
    // Writes the state file now (nothing to do without one).
    bool writeState(QString* error = nullptr);
    bool isRunning() const;

    QHostAddress bindAddress() const { return m_config.bindAddress; }
    // The bound ports; 0 for a transport that is not served or while stopped.
    quint16 udpPort() const { return m_udpPort.load(); }
    quint16 tcpPort() const { return m_tcpPort.load(); }

    QList<SimLogEntry> requestLog() const { return m_core.requestLog(); }
    // Every request since the start, also those the log no longer holds.
    quint64 requestCount() const { return m_core.requestCount(); }
    void clearRequestLog() { m_core.clearRequestLog(); }
    int violationCount() const { return m_core.violationCount(); }
    QStringList violations() const { return m_core.violations(); }
    SimFaults faults() const { return m_core.faults(); }
    void setFaults(const SimFaults& faults) { m_core.setFaults(faults); }
    // Sends count random bytes now, to every TCP client and the registered UDP address;
    // they have been handed to the sockets when this returns.
    void sendGarbage(int count);

    // Off by default; when on, trace() carries one line per request, response and
    // connection event.
    void setTraceEnabled(bool on) { m_tracing.store(on); }

    // Changes a port at run time, as a device plugged in, swapped or pulled out would:
    // description as --device takes it ("none", "QS0410", "foreign:0001:Name"). Refused with a
    // state file, whose devices must stay those it was saved with. False with *error for a
    // port outside 0..7 or an unknown description.
    bool setDevice(int port, const QString& description, QString* error = nullptr);
    // DeviceStatus (ISDU 0x24) of the device on a port; false with *error for an empty port,
    // a port outside 0..7 or a status above 255.
    bool setDeviceStatus(int port, int status, QString* error = nullptr);

    // Runs f(SimEngine&) under the lock that the worker thread takes for every request.
    template <class F> auto withEngine(F&& f) { return m_core.withEngine(std::forward<F>(f)); }

Q_SIGNALS:
    // Emitted on the thread the host lives in, from its event loop.
    void trace(const QString& line);
    // The state file could not be written; emitted on the thread that tried (the host's, or
    // the one that called stop()).
    void stateProblem(const QString& message);

private Q_SLOTS:
    void flushTrace();
    void scheduleStateWrite();
    void writePendingState();

private:
    void queueTrace(const QString& line);
    bool loadState(QString* error);
    // From the thread that processed the request.
    void noteStateChanged();

    const SimConfig m_config;
    SimCore m_core;
    std::atomic<quint16> m_udpPort{0};
    std::atomic<quint16> m_tcpPort{0};
    std::atomic<bool> m_tracing{false};

    // Serialises start, stop and sendGarbage; guards the members below it.
    mutable std::mutex m_lifeMutex;
    SimWorker* const m_sharedWorker = nullptr;
    std::unique_ptr<SimWorker> m_ownWorker;
    // Created, used and deleted on the worker thread; non-null while running.
    SimServer* m_server = nullptr;

    std::mutex m_traceMutex;
    std::deque<QString> m_traceLines;

    // Changes are gathered for a short while and written together, on the host's thread.
    static constexpr int kStateWriteDelayMs = 200;
    QTimer* m_stateTimer = nullptr;
    std::atomic<bool> m_stateDirty{false};
    bool m_stateLoaded = false; // under the life lock
    // Serialises writes of the state file; taken before the engine's lock.
    std::mutex m_stateWriteMutex;
};
