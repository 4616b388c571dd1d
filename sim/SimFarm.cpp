/*
 * Runs many simulated masters in one process, one SimHost per address, spread round-robin over a
 * few SimWorker objects. Both start overloads stop any previous set; the range form expands an
 * inclusive IPv4 range into a list. The list form creates the workers first, then each host with a
 * config derived by masterConfig, forwarding its trace lines prefixed with its address. If one
 * host fails to start, everything started so far is stopped and the error is handed back. The
 * counters are sums over the running hosts.
 */
#include "sim/SimFarm.h"

#include "sim/SimAddressRange.h"
#include "sim/SimHost.h"
#include "sim/SimWorker.h"

#include <QDir>
#include <QThread>

namespace {

constexpr int kMaxDefaultWorkers = 4;

} // namespace

SimFarm::SimFarm(QObject* parent) : QObject(parent) {}

SimFarm::~SimFarm()
{
    stop();
}

bool SimFarm::start(const QHostAddress& first, const QHostAddress& last, const SimConfig& config,
                    QString* error)
{
    bool okFirst = false;
    bool okLast = false;
    const quint32 from = first.toIPv4Address(&okFirst);
    const quint32 to = last.toIPv4Address(&okLast);
    if (!okFirst || !okLast || from > to) {
        if (error)
            *error = QStringLiteral("%1-%2 is not a range of IPv4 addresses")
                         .arg(first.toString(), last.toString());
        return false;
    }
    // 64-bit arithmetic avoids overflow; to - from >= max means more than max addresses, so a
    // range of exactly kMaxAddresses passes.
    if (quint64(to) - from >= quint64(SimAddressRange::kMaxAddresses)) {
        if (error)
            *error = QStringLiteral("%1-%2: at most %3 masters in one process")
                         .arg(first.toString(), last.toString())
                         .arg(SimAddressRange::kMaxAddresses);
        return false;
    }
    QList<QHostAddress> addresses;
    // A 64-bit loop variable lets the loop end even when to is 255.255.255.255.
    for (quint64 value = from; value <= to; ++value)
        addresses.append(QHostAddress(quint32(value)));
    return start(addresses, config, error);
}

bool SimFarm::start(const QList<QHostAddress>& addresses, const SimConfig& config, QString* error)
{
    stop();
    // An empty list succeeds with nothing running.
    if (addresses.isEmpty())
        return true;
    if (addresses.size() > SimAddressRange::kMaxAddresses) {
        if (error)
            *error = QStringLiteral("%1 addresses: at most %2 masters in one process")
                         .arg(addresses.size())
                         .arg(SimAddressRange::kMaxAddresses);
        return false;
    }
    // The state folder is created before any host starts, since each host gets a state file in it.
    if (!m_stateFolder.isEmpty() && !QDir().mkpath(m_stateFolder)) {
        if (error)
            *error = QStringLiteral("%1: cannot create the state folder").arg(m_stateFolder);
        return false;
    }
    // An explicit worker count wins; otherwise the ideal thread count clamped to 1..4. There are
    // never more workers than addresses, so 3 addresses on 8 cores give 3 workers.
    const int wanted = m_workerCount > 0
                           ? m_workerCount
                           : qBound(1, QThread::idealThreadCount(), kMaxDefaultWorkers);
    const int workers = qMin(wanted, int(addresses.size()));
    for (int i = 0; i < workers; ++i)
        m_workers.push_back(std::make_unique<SimWorker>(QStringLiteral("SimFarm %1").arg(i)));

    for (int index = 0; index < addresses.size(); ++index) {
        const QHostAddress& address = addresses.at(index);
        auto host = std::make_unique<SimHost>(masterConfig(config, address, index),
                                              m_workers[std::size_t(index % workers)].get());
        const QString prefix = address.toString() + QLatin1Char(' ');
        connect(host.get(), &SimHost::trace, this,
                [this, prefix](const QString& line) { Q_EMIT trace(prefix + line); });
        connect(host.get(), &SimHost::stateProblem, this, &SimFarm::stateProblem);
        host->setTraceEnabled(m_tracing);
        QString problem;
        if (!host->start(&problem)) {
            // Stops the hosts already started; the failing host is not in m_masters and is
            // destroyed with its unique_ptr.
            stop();
            if (error)
                *error = problem;
            return false;
        }
        m_masters.push_back(std::move(host));
    }
    return true;
}

void SimFarm::stop()
{
    for (const std::unique_ptr<SimHost>& host : m_masters)
        host->stop();
    // Hosts are cleared before the workers whose raw pointers they were given.
    m_masters.clear();
    m_workers.clear();
}

SimHost* SimFarm::master(int index) const
{
    return index >= 0 && index < size() ? m_masters[std::size_t(index)].get() : nullptr;
}

SimHost* SimFarm::master(const QHostAddress& address) const
{
    for (const std::unique_ptr<SimHost>& host : m_masters) {
        // The first host whose bind address equals address.
        if (host->bindAddress().isEqual(address))
            return host.get();
    }
    return nullptr;
}

quint64 SimFarm::requestCount() const
{
    quint64 count = 0;
    for (const std::unique_ptr<SimHost>& host : m_masters)
        count += host->requestCount();
    return count;
}

int SimFarm::violationCount() const
{
    int count = 0;
    for (const std::unique_ptr<SimHost>& host : m_masters)
        count += host->violationCount();
    return count;
}

void SimFarm::setTraceEnabled(bool on)
{
    m_tracing = on;
    for (const std::unique_ptr<SimHost>& host : m_masters)
        host->setTraceEnabled(on);
}

SimConfig SimFarm::masterConfig(const SimConfig& base, const QHostAddress& address, int index) const
{
    SimConfig config = base;
    config.bindAddress = address;
    // Models are cycled by index, so with two models the third master gets the first model again.
    if (!m_models.isEmpty())
        config.orderNo = m_models.at(index % m_models.size());
    bool ipv4 = false;
    const quint32 ip = address.toIPv4Address(&ipv4);
    if (ipv4) {
        config.ipAddress = ip;
        config.mac = base.mac.left(3);
        config.mac.append(char((ip >> 16) & 0xFF));
        config.mac.append(char((ip >> 8) & 0xFF));
        config.mac.append(char(ip & 0xFF));
    }
    // Each master gets its own fault seed, base seed plus index.
    config.faults.seed = base.faults.seed + quint32(index);
    if (!m_stateFolder.isEmpty())
        config.statePath =
            QDir(m_stateFolder).filePath(address.toString() + QLatin1String(".json"));
    return config;
}
