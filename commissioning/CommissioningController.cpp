/*
 * Drives the commissioning jobs against a master: reading it, saving its configuration, comparing
 * it with a file, applying a file, and exporting a report. Each job opens a fresh LinkChannel in
 * m_channel and a progress dialog in m_progress. readMaster runs a SaveCollector on that channel
 * and hands the reading to a callback, and the save, compare, apply and report jobs all build on
 * it. endJob closes the dialog and the channel and defers deleting the channel together with its
 * child collector or runner. File writing and report rendering run on the thread pool through
 * QFutureWatcher, and results reach the user through the message signal and message boxes that do
 * not block.
 */
#include "commissioning/CommissioningController.h"

#include "commissioning/ApplyPlan.h"
#include "commissioning/CommissioningLog.h"
#include "commissioning/CommissioningReport.h"
#include "commissioning/LinkChannel.h"
#include "commissioning/SaveCollector.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/ConfigurationWriter.h"
#include "deviceparameters/IoddStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The user's IODDs are files: looked up on the pool, answered on the collector's thread.
void lookUpDocument(QObject* context, quint16 vendorId, quint32 deviceId,
                    std::function<void(const IoddDocument&)> done)
{
    // The watcher is a child of context, so if the collector is deleted first, the watcher and its
    // connection go with it and done never runs. Each lookup constructs its own IoddStore on the
    // pool thread.
    auto* watcher = new QFutureWatcher<IoddDocument>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)] {
                         done(watcher->result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(QtConcurrent::run(
        [vendorId, deviceId] { return IoddStore().find(vendorId, deviceId).document; }));
}

// Boxes are opened, never run in a loop of their own: the link keeps being served.
void notify(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("boxJobResult"));
    // Order numbers, device texts and names from a master or a file, never markup.
    box->setTextFormat(Qt::PlainText);
    // WA_DeleteOnClose frees the box once it is dismissed. open shows it without starting a local
    // event loop.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Keeps at most limit lines and adds one line counting the rest: 25 lines with limit 20 give 20
// lines plus "… and 5 more".
QString listed(const QStringList& lines, int limit = 20)
{
    QStringList shown = lines.mid(0, limit);
    if (lines.size() > limit)
        shown << CommissioningController::tr("… and %1 more").arg(lines.size() - limit);
    return shown.join(u'\n');
}

} // namespace

CommissioningController::CommissioningController(QWidget* window, QObject* parent)
    : QObject(parent), m_window(window)
{}

CommissioningController::~CommissioningController() = default;

// The range 0..0 shows a busy indicator until the job reports a total. The dialog appears only
// after 300 ms. With auto close and auto reset off, it stays open until endJob closes it, which
// also deletes it.
QProgressDialog* CommissioningController::makeProgress(const QString& title)
{
    auto* progress = new QProgressDialog(title, tr("Cancel"), 0, 0, m_window);
    progress->setObjectName(QStringLiteral("dlgJobProgress"));
    // The label names parameters from IODDs and files.
    auto* label = new QLabel(progress);
    label->setTextFormat(Qt::PlainText);
    progress->setLabel(label);
    progress->setLabelText(title);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress = progress;
    return progress;
}

void CommissioningController::endJob()
{
    if (m_progress)
        m_progress->close();
    // Gives the answers back to the windows; the job's objects may be the ones emitting now.
    if (m_channel) {
        m_channel->close();
        // release empties m_channel at once so that a new job can start, while deleteLater keeps
        // the object alive until control returns to the event loop.
        m_channel.release()->deleteLater();
    }
}

// Nothing happens while isBusy reports another job.
void CommissioningController::readMaster(const QString& title, ReadDone done)
{
    if (isBusy())
        return;
    if (m_beforeJob)
        m_beforeJob();
    m_channel = std::make_unique<LinkChannel>();
    // The collector is a child of the channel, so it is deleted with the channel after endJob.
    auto* collector = new SaveCollector(m_channel->exchange(), m_channel.get());
    collector->setDocumentLookup([collector](quint16 v, quint32 d, auto found) {
        lookUpDocument(collector, v, d, std::move(found));
    });
    QProgressDialog* progress = makeProgress(title);
    // Cancelling stops the collector before the channel is closed, and the done callback is then
    // never called.
    connect(progress, &QProgressDialog::canceled, this, [this, collector] {
        collector->cancel();
        endJob();
        Q_EMIT message(tr("Cancelled: nothing was read."));
    });
    connect(collector, &SaveCollector::progress, progress,
            [progress](int done, int total, const QString& what) {
                progress->setMaximum(total);
                progress->setValue(done);
                progress->setLabelText(tr("Reading the %1 …").arg(what));
            });
    // On failure done is not called. The text goes to the message signal and to a warning box.
    connect(collector, &SaveCollector::failed, this, [this](const QString& text) {
        endJob();
        Q_EMIT message(text);
        notify(m_window, QMessageBox::Warning, tr("Reading the master"), text);
    });
    // The job ends before masterRead and done run, so the channel is already released when done
    // goes on, for example to a confirmation and a new job.
    connect(collector, &SaveCollector::finished, this,
            [this, done = std::move(done)](const MasterReading& reading) {
                endJob();
                Q_EMIT masterRead(reading);
                done(reading);
            });
    collector->start();
}

// The reading's notes are passed to ConfigurationWriter::storable, which reduces the configuration
// to what can be stored. The result and the notes then go to writeFile.
void CommissioningController::saveConfiguration(const QString& path)
{
    readMaster(tr("Saving the configuration"), [this, path](const MasterReading& reading) {
        QStringList notes = reading.notes;
        const MasterConfiguration storable =
            ConfigurationWriter::storable(reading.configuration, &notes);
        writeFile(path, storable, notes);
    });
}

void CommissioningController::writeFile(const QString& path,
                                        const MasterConfiguration& configuration,
                                        const QStringList& notes)
{
    // The writer runs on the pool and returns an error text, empty on success. A failure without
    // text becomes "Could not write <path>". The watcher belongs to this controller, reports on
    // its thread and deletes itself.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, notes] {
        const QString error = watcher->result();
        watcher->deleteLater();
        if (!error.isEmpty()) {
            Q_EMIT message(error);
            notify(m_window, QMessageBox::Warning, tr("Save configuration"), error);
            return;
        }
        Q_EMIT message(tr("Saved the configuration to %1").arg(QFileInfo(path).fileName()));
        // Only a file that was written can have items left out of it.
        if (!notes.isEmpty())
            notify(m_window, QMessageBox::Information, tr("Save configuration"),
                   tr("Saved, with these items left out:\n%1").arg(listed(notes)));
        Q_EMIT saved(path);
    });
    watcher->setFuture(QtConcurrent::run([path, configuration] {
        QString error;
        if (ConfigurationWriter::writeFile(path, configuration, &error))
            return QString();
        return error.isEmpty() ? tr("Could not write %1.").arg(path) : error;
    }));
}

void CommissioningController::compareWithMaster(const MasterConfiguration& file)
{
    // The comparison uses the same diff as ApplyPlan, so the count shown is the number of
    // differing fields before any filtering by device or section.
    readMaster(tr("Comparing with the master"), [this, file](const MasterReading& reading) {
        const QList<ConfigurationChange> changes =
            ConfigurationDiff::compare(file, reading.configuration);
        Q_EMIT message(changes.isEmpty()
                           ? tr("The master matches the file.")
                           : tr("%n field(s) differ from the file.", nullptr, int(changes.size())));
        Q_EMIT compared(changes);
    });
}

void CommissioningController::applyToMaster(const MasterConfiguration& file)
{
    readMaster(tr("Reading the master before applying"),
               [this, file](const MasterReading& reading) { confirmApply(file, reading); });
}

// A refusal gives a warning and an empty plan gives an information box listing the notes.
// Otherwise m_confirm receives the changes and a continuation. The continuation holds a QPointer,
// so it does nothing if the controller is gone by the time it is called.
void CommissioningController::confirmApply(const MasterConfiguration& file,
                                           const MasterReading& reading)
{
    const ApplyPlan plan = ApplyPlan::make(file, reading);
    if (!plan.refusal.isEmpty()) {
        Q_EMIT message(plan.refusal);
        notify(m_window, QMessageBox::Warning, tr("Apply to master"), plan.refusal);
        return;
    }
    if (plan.isEmpty()) {
        const QString text = plan.notes.isEmpty()
                                 ? tr("The master already matches the file; nothing to write.")
                                 : tr("Nothing to write.\n%1").arg(listed(plan.notes));
        Q_EMIT message(tr("The master already matches the file."));
        notify(m_window, QMessageBox::Information, tr("Apply to master"), text);
        return;
    }
    if (m_confirm)
        m_confirm(plan.changes, [guard = QPointer<CommissioningController>(this), plan] {
            if (guard)
                guard->runApply(plan);
        });
}

// isBusy is checked again because runApply is reached through the confirmation continuation, not
// directly from the read.
void CommissioningController::runApply(const ApplyPlan& plan)
{
    if (isBusy())
        return;
    if (m_beforeJob)
        m_beforeJob();
    m_channel = std::make_unique<LinkChannel>();
    auto* runner = new ApplyRunner(m_channel->exchange(), m_channel.get());
    // The log entries carry the file's order number, which make has already required to equal the
    // master's.
    runner->setMaster(m_address, plan.file.master.orderNumber);
    QProgressDialog* progress = makeProgress(tr("Applying the configuration"));
    progress->setMaximum(int(plan.steps.size()));
    // runner->cancel reports a pending step through stepFinished while that connection still
    // exists, so the step reaches the log before endJob. masterWritten is emitted because earlier
    // steps may already have changed the master.
    connect(progress, &QProgressDialog::canceled, this, [this, runner] {
        runner->cancel();
        endJob();
        Q_EMIT message(tr("Apply cancelled; what was written before is listed in the log."));
        Q_EMIT masterWritten();
    });
    connect(runner, &ApplyRunner::progress, progress,
            [progress](int done, int, const QString& what) {
                progress->setValue(done);
                progress->setLabelText(tr("Writing the %1 …").arg(what));
            });
    // Each outcome goes to the log as its step ends, so a cancelled run keeps the writes made
    // before it.
    connect(runner, &ApplyRunner::stepFinished, this, [this](const ApplyOutcome& outcome) {
        if (m_log != nullptr)
            m_log->append(outcome.entry);
    });
    // The notes are copied into the lambda because plan is a reference that does not outlive this
    // call; start copies the plan itself.
    connect(runner, &ApplyRunner::finished, this,
            [this, notes = plan.notes](const QList<ApplyOutcome>& outcomes) {
                endJob();
                Q_EMIT applied(outcomes);
                Q_EMIT masterWritten();
                showOutcomes(outcomes, notes);
            });
    runner->start(plan);
}

void CommissioningController::exportReport(const QString& pdfPath, const QImage& picture)
{
    readMaster(tr("Reading the master for the report"), [this, pdfPath,
                                                         picture](const MasterReading& reading) {
        if (m_log == nullptr) {
            writeReport(reading, {}, pdfPath, picture);
            return;
        }
        // Queued behind every append, so the report holds the latest writes.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            connect(m_log, &CommissioningLog::entriesRead, this,
                    [this, connection, reading, pdfPath,
                     picture](const QList<CommissioningEntry>& entries, int, const QString& error) {
                        // The connection is one-shot: the first entriesRead answer disconnects it,
                        // and the report is written even when the log could not be read.
                        disconnect(*connection);
                        if (!error.isEmpty())
                            Q_EMIT message(tr("The log could not be read: %1").arg(error));
                        writeReport(reading, entries, pdfPath, picture);
                    });
        m_log->readEntries(m_address);
    });
}

// The HTML file goes next to the PDF under the same base name: /x/report.v1.pdf gives
// /x/report.v1.html, since completeBaseName keeps every dot but the last. writeFiles runs on the
// pool with copies of input and the paths, and returns an error text that is empty on success.
void CommissioningController::writeReport(const MasterReading& reading,
                                          const QList<CommissioningEntry>& entries,
                                          const QString& pdfPath, const QImage& picture)
{
    const QFileInfo pdf(pdfPath);
    const QString htmlPath = pdf.dir().filePath(pdf.completeBaseName() + QStringLiteral(".html"));
    CommissioningReport::Input input;
    input.configuration = reading.configuration;
    input.masterAddress = m_address;
    input.picture = picture;
    input.entries = entries;
    input.created = QDateTime::currentDateTimeUtc();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, pdfPath, htmlPath] {
        const QString error = watcher->result();
        watcher->deleteLater();
        if (!error.isEmpty()) {
            Q_EMIT message(error);
            notify(m_window, QMessageBox::Warning, tr("Commissioning report"), error);
            return;
        }
        Q_EMIT message(tr("Wrote the report %1 and %2")
                           .arg(QFileInfo(pdfPath).fileName(), QFileInfo(htmlPath).fileName()));
        Q_EMIT reportWritten(pdfPath, htmlPath);
    });
    watcher->setFuture(
        QtConcurrent::run(&CommissioningReport::writeFiles, input, htmlPath, pdfPath));
}

// Collects one line per outcome that has a problem. A step without a port (port -1) uses a text
// whose placeholders begin at %2, so .arg(what, problem) fills %2 and %3 in both forms.
void CommissioningController::showOutcomes(const QList<ApplyOutcome>& outcomes,
                                           const QStringList& notes)
{
    QStringList problems;
    for (const ApplyOutcome& o : outcomes) {
        if (!o.ok())
            problems << (o.step.port >= 0 ? tr("Port %1, %2: %3").arg(o.step.port) : tr("%2: %3"))
                            .arg(o.step.what, o.problem);
    }
    if (problems.isEmpty()) {
        // The plural is taken from the number of outcomes, which is the number of steps that ran.
        const QString text =
            tr("Applied: %n write(s), each read back as written.", nullptr, int(outcomes.size()));
        Q_EMIT message(text);
        notify(m_window, QMessageBox::Information, tr("Apply to master"),
               notes.isEmpty() ? text : text + u'\n' + listed(notes));
        return;
    }
    // Example: two problems in five outcomes read "2 of 5 write(s) did not end as written:",
    // followed by at most 20 problem lines.
    const QString text = tr("%1 of %2 write(s) did not end as written:\n%3")
                             .arg(problems.size())
                             .arg(outcomes.size())
                             .arg(listed(problems));
    Q_EMIT message(tr("Apply: %1 write(s) not verified").arg(problems.size()));
    notify(m_window, QMessageBox::Warning, tr("Apply to master"), text);
}
