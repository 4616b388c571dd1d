#include "sim/SimWorker.h"

#include <QThread>

SimWorker::SimWorker(const QString& name) : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(name);
    moveToThread(m_thread.get());
    m_thread->start();
}

SimWorker::~SimWorker()
{
    m_thread->quit();
    m_thread->wait();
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
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_served;
        }
        m_jobDone.notify_all();
    }
}
