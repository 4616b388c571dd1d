#pragma once

#include "sim/SimConfig.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class SimHost;
class SimWorker;

// Many simulated masters in one process, one on each address, each with its own state,
// registration, faults, request log and sockets. A few worker threads serve all sockets.
// Used from the thread it lives in; the masters themselves may be inspected from any thread.
class SimFarm : public QObject
{
    Q_OBJECT

public:
    explicit SimFarm(QObject* parent = nullptr);
    ~SimFarm() override;

    // Order numbers given to the masters in turn; empty: the configuration's for all.
    void setModels(const QStringList& models) { m_models = models; }
    // A folder (created when missing) with one state file per master, ADDRESS.json;
    // empty: no state files.
    void setStateFolder(const QString& folder) { m_stateFolder = folder; }
    // Worker threads; 0 picks up to 4 by the processor count. Never more than masters.
    void setWorkerCount(int count) { m_workerCount = count; }

    // Starts one master on each address from config (see masterConfig()); all or none: when
    // one fails, those already started are stopped again and error says why. At most
    // SimAddressRange::kMaxAddresses masters.
    bool start(const QList<QHostAddress>& addresses, const SimConfig& config,
               QString* error = nullptr);
    // Every IPv4 address from first to last, both included.
    bool start(const QHostAddress& first, const QHostAddress& last, const SimConfig& config,
               QString* error = nullptr);
    // Stops and deletes the masters, then the workers; pending state is written.
    void stop();

    int size() const { return int(m_masters.size()); }
    int workerCount() const { return int(m_workers.size()); }
    // Valid until stop(); nullptr for an index or address the farm does not serve.
    SimHost* master(int index) const;
    SimHost* master(const QHostAddress& address) const;
    quint64 requestCount() const;
    int violationCount() const;

    void setTraceEnabled(bool on);

    // What the master with this index on this address is started with: the base with the
    // address to bind, the index's model, a MAC whose last three bytes are the address's,
    // the address as its reported IP address, its own fault seed (base seed + index) and
    // its own state file.
    SimConfig masterConfig(const SimConfig& base, const QHostAddress& address, int index) const;

Q_SIGNALS:
    // A master's trace line behind its address.
    void trace(const QString& line);
    void stateProblem(const QString& message);

private:
    QStringList m_models;
    QString m_stateFolder;
    int m_workerCount = 0;
    bool m_tracing = false;
    std::vector<std::unique_ptr<SimWorker>> m_workers;
    std::vector<std::unique_ptr<SimHost>> m_masters;
};
