#pragma once

#include "commissioning/ApplyRunner.h"
#include "commissioning/CommissioningEntry.h"
#include "commissioning/MasterReading.h"
#include "configuration/ConfigurationChange.h"
#include "configuration/MasterConfiguration.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class LinkChannel;
class QProgressDialog;
class QWidget;
class SaveCollector;
class CommissioningLog;

// The configuration jobs of the main window against the connected master: save it to a file,
// compare it with a file, apply a file. Each reads the whole master first behind a progress
// dialog that can be cancelled; while a job runs it owns the link's answers. Files are
// written off the GUI thread.
class CommissioningController : public QObject
{
    Q_OBJECT
public:
    explicit CommissioningController(QWidget* window, QObject* parent = nullptr);
    ~CommissioningController() override;

    // For the log entries and the report.
    void setMasterAddress(const QString& address) { m_address = address; }
    QString masterAddress() const { return m_address; }
    // Where every write of an apply is recorded; none when null.
    void setLog(CommissioningLog* log) { m_log = log; }
    // Called before a job takes the link, so that the window stops waiting for its own answer.
    void setBeforeJob(std::function<void()> beforeJob) { m_beforeJob = std::move(beforeJob); }
    // Asks the user before an apply; apply runs only when the user agrees. Without it, nothing
    // is applied.
    using Confirm =
        std::function<void(const QList<ConfigurationChange>& changes, std::function<void()> apply)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    bool isBusy() const { return m_channel != nullptr; }

    void saveConfiguration(const QString& path);
    void compareWithMaster(const MasterConfiguration& file);
    void applyToMaster(const MasterConfiguration& file);
    // Reads the master and its logged writes and writes the report as pdfPath and, beside it,
    // the same with the suffix .html.
    void exportReport(const QString& pdfPath, const QImage& picture);

Q_SIGNALS:
    // A status-line text for the window.
    void message(const QString& text);
    void saved(const QString& path);
    void reportWritten(const QString& pdfPath, const QString& htmlPath);
    // Compare with master: every field in which the master differs from the file.
    void compared(const QList<ConfigurationChange>& changes);
    // The master's configuration as the last job read it.
    void masterRead(const MasterReading& reading);
    // An apply wrote to the master; the window should show the master again.
    void masterWritten();
    // Outcome of an apply, for tests and the window.
    void applied(const QList<ApplyOutcome>& outcomes);

private:
    using ReadDone = std::function<void(const MasterReading&)>;

    // Reads the whole master behind the progress dialog; done runs only on success.
    void readMaster(const QString& title, ReadDone done);
    void writeFile(const QString& path, const MasterConfiguration& configuration,
                   const QStringList& notes);
    void confirmApply(const MasterConfiguration& file, const MasterReading& reading);
    void runApply(const ApplyPlan& plan);
    void writeReport(const MasterReading& reading, const QList<CommissioningEntry>& entries,
                     const QString& pdfPath, const QImage& picture);
    void showOutcomes(const QList<ApplyOutcome>& outcomes, const QStringList& notes);
    QProgressDialog* makeProgress(const QString& title);
    void endJob();

    QWidget* m_window;
    QString m_address;
    CommissioningLog* m_log = nullptr;
    std::function<void()> m_beforeJob;
    Confirm m_confirm;
    std::unique_ptr<LinkChannel> m_channel;
    QPointer<QProgressDialog> m_progress;
};
