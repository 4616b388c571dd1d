#pragma once

#include "commissioning/ApplyPlan.h"
#include "commissioning/CommissioningEntry.h"

#include <QList>
#include <QObject>
#include <QString>

class MasterExchange;
struct ExchangeResult;

// How one step of an apply ended.
struct ApplyOutcome
{
    ApplyStep step;
    // The log's record of the write (origin "Apply").
    CommissioningEntry entry;
    // Empty when the write was acknowledged and read back as written; otherwise what went
    // wrong, in words.
    QString problem;

    bool ok() const { return problem.isEmpty(); }
};

// Carries out an apply plan one step at a time: each write, then a read of the same item that
// must show what was written. A write that is refused or unanswered, or reads back otherwise,
// is reported and the next step still runs; a request that cannot be sent at all ends the run.
// A write already sent when the run is cancelled is still reported, as given up.
class ApplyRunner : public QObject
{
    Q_OBJECT
public:
    explicit ApplyRunner(MasterExchange* exchange, QObject* parent = nullptr);

    // Filled into every log entry.
    void setMaster(const QString& address, const QString& orderNumber);

    void start(const ApplyPlan& plan);
    // Stops after the request in flight is forgotten; finished does not follow, but a step
    // whose write was sent ends with stepFinished.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void progress(int done, int total, const QString& what);
    void stepFinished(const ApplyOutcome& outcome);
    void finished(const QList<ApplyOutcome>& outcomes);

private:
    void runStep();
    void onWritten(const ExchangeResult& result);
    void onReadBack(const ExchangeResult& result);
    // What differs between the answer and what was written; empty when nothing does.
    QString compare(const QByteArray& answer, QString* shown) const;
    void endStep(CommissioningEntry::Acknowledgement ack, CommissioningEntry::ReadBack readBack,
                 const QString& shown, const QString& problem);
    void reportStep(CommissioningEntry::Acknowledgement ack, CommissioningEntry::ReadBack readBack,
                    const QString& shown, const QString& problem);

    enum class Waiting
    {
        Nothing,
        Write,
        ReadBack,
    };

    MasterExchange* m_exchange;
    ApplyPlan m_plan;
    QList<ApplyOutcome> m_outcomes;
    QString m_address;
    QString m_orderNumber;
    int m_index = 0;
    // What the current step waits for.
    Waiting m_waiting = Waiting::Nothing;
    bool m_running = false;
    quint64 m_generation = 0;
};
