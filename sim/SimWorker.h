#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// A thread with an event loop that serves the sockets of one or more simulated masters.
// Work reaches it only through run(): the job is handed over under std::mutex and only a
// wake-up travels through Qt's event queue, so that ThreadSanitizer sees every hand-over.
class SimWorker : public QObject
{
    Q_OBJECT

public:
    explicit SimWorker(const QString& name);
    // Ends the thread; objects the jobs created on it must have been deleted by then.
    ~SimWorker() override;

    // Runs job on the worker thread and returns once it has run. Never from the worker itself.
    void run(const std::function<void()>& job);

private Q_SLOTS:
    void serveJobs();

private:
    void runLoop();

    std::unique_ptr<QThread> m_thread;
    std::mutex m_mutex;
    std::condition_variable m_jobDone;
    std::deque<const std::function<void()>*> m_jobs;
    quint64 m_posted = 0;
    quint64 m_served = 0;
    bool m_loopEnded = false;
};
