/*
 * Runs one simulated master. SimCore holds the engine and is shared with a SimServer that is
 * created, used and deleted on a worker thread, while start, stop and sendGarbage take turns under
 * the life lock. Trace lines from the worker are queued under a mutex and emitted in batches on
 * the host's thread. With a state file, the first start loads or creates it. Each engine change
 * then sets a dirty flag and posts a timer start to the host's thread, so changes within 200 ms
 * are written together, and stop writes whatever is still dirty.
 */
#include "sim/SimHost.h"

#include "sim/SimServer.h"
#include "sim/SimState.h"
#include "sim/SimWorker.h"

#include <QTimer>

namespace {

// Lines pile up only while nobody runs the host's event loop; keep the newest.
constexpr std::size_t kMaxTraceLines = 10000;

} // namespace

SimHost::SimHost(const SimConfig& config, QObject* parent) : SimHost(config, nullptr, parent) {}

SimHost::SimHost(const SimConfig& config, SimWorker* sharedWorker, QObject* parent)
    : QObject(parent), m_config(config), m_core(config), m_sharedWorker(sharedWorker)
{
    // Without a state file no timer or change handler is set up, so scheduleStateWrite, which uses
    // the timer, is never posted.
    if (m_config.statePath.isEmpty())
        return;
    m_stateTimer = new QTimer(this);
    m_stateTimer->setSingleShot(true);
    m_stateTimer->setInterval(kStateWriteDelayMs);
    connect(m_stateTimer, &QTimer::timeout, this, &SimHost::writePendingState);
    m_core.setStateChangedHandler([this] { noteStateChanged(); });
}

SimHost::~SimHost()
{
    stop();
}

bool SimHost::start(QString* error)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (m_server)
        return true;
    // m_stateLoaded keeps a restart from loading the file over the engine's current state.
    if (!m_config.statePath.isEmpty() && !m_stateLoaded) {
        if (!loadState(error))
            return false;
        m_stateLoaded = true;
    }

    SimWorker* worker = m_sharedWorker;
    if (!worker) {
        m_ownWorker = std::make_unique<SimWorker>(QStringLiteral("SimHost"));
        worker = m_ownWorker.get();
    }
    SimServer* server = nullptr;
    quint16 udpPort = 0;
    quint16 tcpPort = 0;
    QString problem;
    // The server is built on the worker thread so that its sockets belong to that thread; its
    // results come back through the captured locals.
    worker->run([&] {
        auto opened = std::make_unique<SimServer>(
            m_core, m_config, [this](const QString& line) { queueTrace(line); });
        if (!opened->open(&problem))
            return;
        udpPort = opened->udpPort();
        tcpPort = opened->tcpPort();
        // Ownership passes out only when open succeeded; otherwise the unique_ptr deletes the
        // half-opened server on the worker thread.
        server = opened.release();
    });
    if (!server) {
        // A failed start drops its own worker and leaves the host as it was; a shared worker is
        // left alone.
        m_ownWorker.reset();
        if (error)
            *error = problem;
        return false;
    }
    m_server = server;
    m_udpPort.store(udpPort);
    m_tcpPort.store(tcpPort);
    return true;
}

void SimHost::stop()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (!m_server)
        return;
    SimServer* server = m_server;
    (m_sharedWorker ? m_sharedWorker : m_ownWorker.get())->run([server] { delete server; });
    m_server = nullptr;
    m_ownWorker.reset();
    m_udpPort.store(0);
    m_tcpPort.store(0);
    // The final write comes after the server is gone, so no request can change the engine during
    // it; a failure is only reported through stateProblem, on the calling thread.
    if (m_stateDirty.load()) {
        QString error;
        if (!writeState(&error))
            Q_EMIT stateProblem(error);
    }
}

bool SimHost::isRunning() const
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    return m_server != nullptr;
}

void SimHost::sendGarbage(int count)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    // The server lives until stop(), which cannot run while the life lock is held.
    if (m_server)
        m_server->requestGarbage(count);
}

bool SimHost::setDevice(int port, const QString& description, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (port < 0 || port >= SimConfig::kPortCount)
        return refuse(QStringLiteral("port %1 is not a port from 0 to 7").arg(port));
    if (!m_config.statePath.isEmpty())
        return refuse(QStringLiteral("devices cannot change while a state file is kept"));
    QString problem;
    const std::optional<SimDevice> device = SimDevice::fromDescription(description, &problem);
    if (!device)
        return refuse(problem);
    // The change happens under the engine lock, so a request being served sees either the old
    // device or the new one.
    m_core.withEngine([&](SimEngine& engine) { engine.setDevice(port, *device); });
    return true;
}

bool SimHost::setDeviceStatus(int port, int status, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (port < 0 || port >= SimConfig::kPortCount)
        return refuse(QStringLiteral("port %1 is not a port from 0 to 7").arg(port));
    if (status < 0 || status > 255)
        return refuse(QStringLiteral("status %1 is not a number from 0 to 255").arg(status));
    // The device is copied out, changed and put back under one lock; an empty port leaves the
    // engine untouched and yields false.
    const bool present = m_core.withEngine([&](SimEngine& engine) {
        SimDevice device = engine.device(port);
        if (!device.isPresent())
            return false;
        device.setDeviceStatus(quint8(status));
        engine.setDevice(port, device);
        return true;
    });
    if (!present)
        return refuse(QStringLiteral("port %1 has no device").arg(port));
    return true;
}

void SimHost::queueTrace(const QString& line)
{
    // While tracing is off, lines are dropped at once and none pile up.
    if (!m_tracing.load())
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_traceMutex);
        // Only a line that lands in an empty queue posts flushTrace; later lines ride along with
        // that pending flush, so a burst costs one queued call.
        wake = m_traceLines.empty();
        m_traceLines.push_back(line);
        if (m_traceLines.size() > kMaxTraceLines)
            m_traceLines.pop_front();
    }
    if (wake)
        QMetaObject::invokeMethod(this, "flushTrace", Qt::QueuedConnection);
}

void SimHost::flushTrace()
{
    std::deque<QString> lines;
    {
        std::lock_guard<std::mutex> lock(m_traceMutex);
        // Swapping the queue out under the lock and emitting afterwards means the slots never run
        // while the mutex is held. The next line then finds an empty queue and posts a new flush.
        lines.swap(m_traceLines);
    }
    for (const QString& line : lines)
        Q_EMIT trace(line);
}

bool SimHost::loadState(QString* error)
{
    const QString& path = m_config.statePath;
    bool missing = false;
    QStringList problems;
    const std::optional<SimState> state = SimState::readFile(path, &missing, &problems);
    // A missing file is not an error: it is created from the configured engine.
    if (missing)
        return writeState(error);
    if (state) {
        // The file is applied only when it has no mismatches with the engine, so a mismatch leaves
        // the engine as configured. The mismatches then become the reported problems.
        problems = m_core.withEngine([&](SimEngine& engine) {
            QStringList mismatches = state->mismatches(engine, path);
            if (mismatches.isEmpty())
                state->applyTo(engine);
            return mismatches;
        });
    }
    if (problems.isEmpty())
        return true;
    if (error)
        *error = problems.join(u'\n');
    return false;
}

bool SimHost::writeState(QString* error)
{
    if (m_config.statePath.isEmpty())
        return true;
    std::lock_guard<std::mutex> lock(m_stateWriteMutex);
    // Cleared before the copy: a change after it marks the state again.
    m_stateDirty.store(false);
    const SimState state =
        m_core.withEngine([](const SimEngine& engine) { return SimState::capture(engine); });
    QString problem;
    if (state.writeFile(m_config.statePath, &problem))
        return true;
    if (error)
        *error = problem;
    return false;
}

void SimHost::noteStateChanged()
{
    // exchange lets only the first change after a write post the scheduling call; later changes
    // find the flag already set. The call is queued because it comes from the worker thread and
    // the timer lives on the host's thread.
    if (!m_stateDirty.exchange(true))
        QMetaObject::invokeMethod(this, "scheduleStateWrite", Qt::QueuedConnection);
}

void SimHost::scheduleStateWrite()
{
    // A running timer is not restarted, so steady changes are written 200 ms after the first one
    // rather than being put off again and again.
    if (!m_stateTimer->isActive())
        m_stateTimer->start();
}

void SimHost::writePendingState()
{
    // stop or an explicit writeState may already have written the state and cleared the flag.
    if (!m_stateDirty.load())
        return;
    QString error;
    if (!writeState(&error))
        Q_EMIT stateProblem(error);
}
