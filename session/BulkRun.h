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

    void start();

Q_SIGNALS:
    void masterDone(const MasterJobResult& result, int done, int total);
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
};
