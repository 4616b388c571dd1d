#pragma once

#include "session/MasterJob.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

// Runs one job per master, a bounded number at a time; a master that fails never stops the
// others. Results come in the order of the addresses.
class BulkRun : public QObject
{
    Q_OBJECT
public:
    using MakeJob = std::function<MasterJob*(const QHostAddress& address, QObject* parent)>;

    BulkRun(QList<QHostAddress> addresses, MakeJob makeJob, int concurrency,
            QObject* parent = nullptr);

    // Off: each result goes out with masterDone() only, and finished() carries none, so that a
    // run over thousands of masters holds no more than its jobs at work.
    void setKeepResults(bool keep) { m_keepResults = keep; }
    void start();

Q_SIGNALS:
    // slot: the master's place in the address list.
    void masterDone(const MasterJobResult& result, int slot, int done, int total);
    void finished(const QList<MasterJobResult>& results);

private:
    void startNext();

    QList<QHostAddress> m_addresses;
    MakeJob m_makeJob;
    int m_concurrency;
    QList<MasterJobResult> m_results;
    qsizetype m_next = 0;
    int m_active = 0;
    int m_done = 0;
    bool m_keepResults = true;
};
