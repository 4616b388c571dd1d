#pragma once

#include "commissioning/ApplyPlan.h"
#include "commissioning/ApplyRunner.h"
#include "commissioning/MasterReading.h"
#include "commissioning/SaveCollector.h"
#include "session/MasterIdentity.h"

#include <QObject>

#include <functional>

class MasterSession;

// What a job found or did at one master.
struct MasterJobResult
{
    QString address;
    // Empty when the job ended as asked; otherwise why not (no link, no answer, a refused
    // plan, a write not read back as written).
    QString error;
    MasterIdentity identity; // Identify
    MasterReading reading;   // Read, and Apply before it writes
    ApplyPlan plan;          // Apply, Write
    QByteArray answer;       // Ask: the answer frame
    QList<ApplyOutcome> outcomes;

    bool ok() const { return error.isEmpty(); }
};
Q_DECLARE_METATYPE(MasterJobResult)

// One job at one master over its own session: open the link, then read its identity, read its
// whole setup, apply a configuration (read, plan, write with read-back) or carry out given
// writes. Ends with finished() exactly once; the session is closed then.
class MasterJob : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Identify,
        Read,
        Apply,
        Write,
        Ask, // one request, its answer kept
    };

    // Takes the session (it becomes the job's child).
    MasterJob(MasterSession* session, Kind kind, QObject* parent = nullptr);

    void setDocumentLookup(SaveCollector::DocumentLookup lookup) { m_lookup = std::move(lookup); }
    // Apply: the configuration to write.
    void setFile(const MasterConfiguration& file) { m_file = file; }
    // Write: the steps (their write and read-back frames); the identity is read first for the
    // log.
    void setPlan(const ApplyPlan& plan) { m_plan = plan; }
    // Ask: the request frame.
    void setRequest(const QByteArray& frame) { m_request = frame; }
    // Each write as it ends, for the log.
    void setOnWrite(std::function<void(const ApplyOutcome&)> onWrite)
    {
        m_onWrite = std::move(onWrite);
    }

    void start();

Q_SIGNALS:
    void finished(const MasterJobResult& result);

private:
    void onReady();
    void read();
    void write(const ApplyPlan& plan);
    void finish(const QString& error);

    MasterSession* m_session;
    Kind m_kind;
    SaveCollector::DocumentLookup m_lookup;
    MasterConfiguration m_file;
    ApplyPlan m_plan;
    QByteArray m_request;
    std::function<void(const ApplyOutcome&)> m_onWrite;
    MasterJobResult m_result;
    bool m_done = false;
};
