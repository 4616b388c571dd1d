#include "sim/SimWorker.h"

#include <QEventLoop>
#include <QThread>

SimWorker::SimWorker(const QString& name)
{
    m_thread.reset(QThread::create([this] { runLoop(); }));
    m_thread->setObjectName(name);
    moveToThread(m_thread.get());
    m_thread->start();
}

SimWorker::~SimWorker()
{
    m_thread->quit();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_jobDone.wait(lock, [this] { return m_loopEnded; });
    }
    m_thread->wait();
}

void SimWorker::runLoop()
{
    {
        // Ended by QThread::quit(), also when that came before exec().
        QEventLoop loop;
        loop.exec();
    }
    // The thread's last touch of this object, under the lock: QThread::wait() is not seen
    // by ThreadSanitizer, and the object goes as soon as the destructor wakes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopEnded = true;
    m_jobDone.notify_all();
}

void SimWorker::run(const std::function<void()>& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobs.push_back(&job);
    const quint64 ticket = ++m_posted;
    QMetaObject::invokeMethod(this, "serveJobs", Qt::QueuedConnection);
    m_jobDone.wait(lock, [this, ticket] { return m_served >= ticket; });
}

void SimWorker::serveJobs()
{
    for (;;) {
        const std::function<void()>* job = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_jobs.empty())
                return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        (*job)();
        // Notified under the lock: the worker may be destroyed as soon as the caller wakes.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_served;
        m_jobDone.notify_all();
    }
}
