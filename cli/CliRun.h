#pragma once

#include "cli/CliOptions.h"
#include "session/MasterJob.h"

#include "link/CrossThread.h"
#include <QHash>
#include <QJsonObject>

#include <QThread>

#include <memory>

class CommissioningLog;
class SessionHub;
class SessionTcp;

// Carries out one checked command line of vyrk on the event loop and ends with finished().
class CliRun : public QObject
{
    Q_OBJECT
public:
    explicit CliRun(const CliOptions& options, QObject* parent = nullptr);
    ~CliRun() override;

    void start();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void scan();
    void runBulk(MasterJob::Kind kind);
    MasterJob* makeJob(const QHostAddress& address, MasterJob::Kind kind, QObject* parent);
    QJsonObject masterResult(const MasterJobResult& r, int* exitCode);
    void lookUpDocument(quint16 vendorId, quint32 deviceId,
                        std::function<void(const IoddDocument&)> done);
    ApplyPlan singleWritePlan() const;
    void progress(const QString& line);
    void finish(QJsonObject result, int exitCode);

    CliOptions m_options;
    std::unique_ptr<SessionTcp> m_tcp;
    std::unique_ptr<SessionHub> m_hub;
    std::unique_ptr<CommissioningLog> m_log;
    MasterConfiguration m_file;
    QHash<quint64, IoddDocument> m_documents;
    // Each master's output, in the order of the addresses, made as its job ends.
    QList<QJsonObject> m_masters;
    int m_exitCode = 0;
};
