/*
 * Runs one job per address with at most m_concurrency in flight. startNext tops up the running
 * jobs each time one finishes, and each result is reported with its slot in the list.
 */
#include "session/BulkRun.h"

#include <algorithm>

BulkRun::BulkRun(QList<QHostAddress> addresses, MakeJob makeJob, int concurrency, QObject* parent)
    : QObject(parent), m_addresses(std::move(addresses)), m_makeJob(std::move(makeJob)),
      m_concurrency(std::clamp(concurrency, 1, 1024))
{}

void BulkRun::start()
{
    if (m_keepResults)
        m_results.resize(m_addresses.size());
    // Queued, so no job starts and no signal fires before control returns to the event loop.
    // Signals connected after start() therefore still arrive. An empty list finishes there at
    // once.
    QMetaObject::invokeMethod(this, &BulkRun::startNext, Qt::QueuedConnection);
}

void BulkRun::startNext()
{
    while (m_active < m_concurrency && m_next < m_addresses.size()) {
        const qsizetype slot = m_next++;
        MasterJob* job = m_makeJob(m_addresses.at(slot), this);
        ++m_active;
        connect(job, &MasterJob::finished, this, [this, job, slot](const MasterJobResult& r) {
            if (m_keepResults)
                m_results[slot] = r;
            --m_active;
            ++m_done;
            // deleteLater is used because the job is still emitting the signal that runs this
            // lambda.
            job->deleteLater();
            Q_EMIT masterDone(r, int(slot), m_done, int(m_addresses.size()));
            startNext();
        });
        job->start();
    }
    if (m_active == 0 && m_next >= m_addresses.size())
        Q_EMIT finished(m_results);
}
