/*
 * Keeps the commissioning log file on one worker thread. CommissioningLog::append stamps an entry
 * that has no time and hands it to Writer. Writer's thread takes queued jobs in order: it writes
 * runs of consecutive entries as one appended batch, and it answers each read request with
 * readFile once the entries queued before it are on disk. Failures and read results are gathered
 * under the writer's mutex, and at most one pending NoticeEvent announces them to the log object.
 * On the log's thread, event() takes them all and emits failed and entriesRead. Destroying the log
 * stops the worker only after it has worked off every queued job.
 */
#include "commissioning/CommissioningLog.h"

#include "commissioning/CommissioningLogLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// readFile reads at most this many bytes from the end of the file, plus one byte in front of them
// that tells whether the first line read is whole.
constexpr qint64 kMaxReadBytes = 32 * 1024 * 1024;
// Entries wait for the disk only while it is slow; this many means it is gone.
constexpr std::size_t kMaxQueued = 65536;
// The most entries one append to the file takes; a longer run of queued entries is written over
// several rounds.
constexpr qsizetype kMaxBatch = 4096;
// The most distinct failure texts kept until the log's thread takes them; later ones are dropped,
// but a notice is still posted.
constexpr qsizetype kMaxPendingFailures = 16;

// Registered once at startup; event() tells the writer's notices apart from other events by this
// type.
const QEvent::Type kNoticeEvent = QEvent::Type(QEvent::registerEventType());

// The notice event is created, first looked at and destroyed under this lock, so that the race
// checker, which cannot see inside the toolkit's event queue, sees the hand-over.
std::mutex& handoffMutex()
{
    static std::mutex m;
    return m;
}

// Carries no data; it only tells the log object to take the waiting failures and read results from
// the writer.
class NoticeEvent : public QEvent
{
public:
    NoticeEvent() : QEvent(kNoticeEvent) {}
    ~NoticeEvent() override { std::lock_guard lock(handoffMutex()); }
};

// Message form shared by every write failure, with the path in the platform's separators.
QString writeError(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: cannot be written: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

// Owns the worker thread and the job queue. Every field that changes after construction, except
// m_endChecked, is guarded by m_mutex.
class CommissioningLog::Writer
{
public:
    // What one readFile call produced, carried back to the log's thread for entriesRead.
    struct ReadResult
    {
        QList<CommissioningEntry> entries;
        int skippedLines = 0;
        QString error;
    };

    // Members are built in declaration order and m_thread is declared last, so the mutex,
    // condition variables and queue that run() uses already exist when the thread starts here.
    Writer(CommissioningLog* owner, const QString& path)
        : m_owner(owner), m_path(path), m_thread([this] { run(); })
    {}

    // m_stop is set under the lock so run() cannot miss the wake-up between its check and its
    // wait; join returns only after run() has emptied the queue.
    ~Writer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Callable from any thread. When kMaxQueued entries are waiting, this entry is lost and a
    // failure is reported instead of blocking the caller.
    void append(const CommissioningEntry& entry)
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.size() >= kMaxQueued) {
            addFailureLocked(writeError(m_path, QStringLiteral("too many entries wait for the "
                                                               "disk; an entry was dropped")));
            return;
        }
        m_jobs.push_back(Job{false, entry, QString()});
        m_wake.notify_one();
    }

    // Read requests are not held to kMaxQueued.
    void read(const QString& masterAddress)
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(Job{true, CommissioningEntry{}, masterAddress});
        m_wake.notify_one();
    }

    // Returns once the queue is empty and no round is between being taken and finished. m_busy
    // covers the time the worker works without the lock.
    void waitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

    // Swaps out everything gathered so far and clears m_noticePosted, so the next failure or read
    // posts a new notice. Anything added after the swap waits for that notice.
    void takeNotices(QStringList* failures, QList<ReadResult>* reads)
    {
        std::lock_guard lock(m_mutex);
        failures->swap(m_failures);
        reads->swap(m_reads);
        m_noticePosted = false;
    }

private:
    // Either an entry to write or, when read is true, a read request for masterAddress.
    struct Job
    {
        bool read = false;
        CommissioningEntry entry;
        QString masterAddress;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // Once stop is set the loop keeps running until the queue is empty, so no queued job
            // is lost.
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            // Entries written in one go; a read waits for the entries queued before it.
            QList<CommissioningEntry> batch;
            // The front job decides the round: a read is taken alone, and entries are taken up to
            // the next read or kMaxBatch. Example: a queue of entry, entry, read, entry gives a
            // round of two entries, then the read, then one entry.
            const bool isRead = m_jobs.front().read;
            QString masterAddress;
            if (isRead) {
                masterAddress = m_jobs.front().masterAddress;
                m_jobs.pop_front();
            }
            while (!isRead && !m_jobs.empty() && !m_jobs.front().read && batch.size() < kMaxBatch) {
                batch.append(std::move(m_jobs.front().entry));
                m_jobs.pop_front();
            }
            // The file work runs without the lock so append and read return quickly; m_busy keeps
            // waitIdle from returning meanwhile.
            m_busy = true;
            lock.unlock();

            ReadResult result;
            QString failure;
            if (isRead)
                result.entries =
                    readFile(m_path, masterAddress, &result.skippedLines, &result.error);
            else
                failure = write(batch);

            lock.lock();
            m_busy = false;
            // Every read posts a notice; a write posts one only when it failed.
            if (isRead) {
                m_reads.append(std::move(result));
                postNoticeLocked();
            } else if (!failure.isEmpty()) {
                addFailureLocked(failure);
            }
            // Wakes waitIdle only when nothing is queued; jobs added during the file work are
            // taken in the next round first.
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }

    // Worker thread only. Empty when every entry is in the file.
    QString write(const QList<CommissioningEntry>& batch)
    {
        // With no path, every batch fails with this text, which addFailureLocked keeps only once.
        if (m_path.isEmpty())
            return QStringLiteral("The commissioning log cannot be written: the user's data "
                                  "folder is not known.");
        // One line per entry; encode keeps each line below the bound readFile accepts.
        QByteArray data;
        for (const CommissioningEntry& entry : batch) {
            data += CommissioningLogLine::encode(entry);
            data += '\n';
        }
        // Missing folders are created before the append. The error text comes from the standard
        // library in the local encoding.
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QFileInfo::exists(folder)) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()),
                                                error);
            if (error)
                return writeError(m_path,
                                  QStringLiteral("the folder cannot be created: %1")
                                      .arg(QString::fromLocal8Bit(error.message().c_str())));
        }
        // Checked only before the first write of this Writer. If the file cannot be opened here,
        // nothing is prepended, and the append below reports any problem.
        if (!m_endChecked) {
            // A line left unfinished by an earlier run must not swallow the first new one.
            QFile existing(m_path);
            if (existing.open(QIODevice::ReadOnly) && existing.size() > 0 &&
                existing.seek(existing.size() - 1) && existing.read(1) != "\n")
                data.prepend('\n');
            m_endChecked = true;
        }
        // The file is opened anew for each batch in append mode.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return writeError(m_path, file.errorString());
        // A short write or a failed flush counts as a failure of the whole batch.
        if (file.write(data) != data.size() || !file.flush())
            return writeError(m_path, file.errorString());
        return QString();
    }

    // The caller holds m_mutex. Repeated texts are kept only once.
    void addFailureLocked(const QString& text)
    {
        if (m_failures.size() < kMaxPendingFailures && !m_failures.contains(text))
            m_failures.append(text);
        postNoticeLocked();
    }

    // Keeps at most one notice in flight. postEvent takes ownership of the event, and the toolkit
    // deletes it after delivery.
    void postNoticeLocked()
    {
        if (m_noticePosted)
            return;
        m_noticePosted = true;
        std::lock_guard lock(handoffMutex());
        QCoreApplication::postEvent(m_owner, new NoticeEvent);
    }

    CommissioningLog* const m_owner;
    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Appends and reads in the order they were given.
    std::deque<Job> m_jobs;
    // True while the worker runs a round without the lock.
    bool m_busy = false;
    bool m_stop = false;
    QStringList m_failures;
    QList<ReadResult> m_reads;
    // True from posting a notice until takeNotices, so failures and reads in between share the one
    // event.
    bool m_noticePosted = false;
    bool m_endChecked = false; // worker thread only
    std::thread m_thread;
};

// Empty when the platform reports no writable application data folder.
QString CommissioningLog::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/commissioning-log.jsonl");
}

CommissioningLog::CommissioningLog(const QString& path, QObject* parent)
    : QObject(parent), m_path(path), m_writer(new Writer(this, path))
{}

// Deleting the Writer blocks until every queued job is done.
CommissioningLog::~CommissioningLog()
{
    delete m_writer;
}

QString CommissioningLog::path() const
{
    return m_path;
}

// An entry without a valid time gets the current UTC time. A given time is kept, and encode
// converts it to UTC.
void CommissioningLog::append(const CommissioningEntry& entry)
{
    if (entry.time.isValid()) {
        m_writer->append(entry);
        return;
    }
    CommissioningEntry stamped = entry;
    stamped.time = QDateTime::currentDateTimeUtc();
    m_writer->append(stamped);
}

// Off the log's thread it only waits; the notices then arrive through the posted event.
void CommissioningLog::flush()
{
    m_writer->waitIdle();
    if (QThread::currentThread() == thread())
        deliverNotices();
}

void CommissioningLog::readEntries(const QString& masterAddress)
{
    m_writer->read(masterAddress);
}

// The type check runs under the hand-off lock, pairing with the lock held when the notice was
// posted and when it is destroyed. Any other event goes to QObject::event.
bool CommissioningLog::event(QEvent* e)
{
    {
        std::lock_guard lock(handoffMutex());
        if (e->type() != kNoticeEvent)
            return QObject::event(e);
    }
    deliverNotices();
    return true;
}

// Emits the failures first, then each read result in request order. The writer's lock is not held
// while the signals run.
void CommissioningLog::deliverNotices()
{
    QStringList failures;
    QList<Writer::ReadResult> reads;
    m_writer->takeNotices(&failures, &reads);
    for (const QString& text : failures)
        Q_EMIT failed(text);
    for (const Writer::ReadResult& r : reads)
        Q_EMIT entriesRead(r.entries, r.skippedLines, r.error);
}

// Reads on the calling thread. An empty path is an error. A missing file gives no entries and no
// error. An open, seek or read failure ends with no entries and the reason.
QList<CommissioningEntry> CommissioningLog::readFile(const QString& path,
                                                     const QString& masterAddress,
                                                     int* skippedLines, QString* error)
{
    int skipped = 0;
    QString problem;
    QList<CommissioningEntry> entries;
    const auto finish = [&] {
        if (skippedLines)
            *skippedLines = skipped;
        if (error)
            *error = problem;
        return entries;
    };
    if (path.isEmpty()) {
        problem = QStringLiteral("The commissioning log cannot be read: the user's data folder "
                                 "is not known.");
        return finish();
    }
    QFile file(path);
    if (!file.exists())
        return finish(); // nothing logged yet
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("%1: cannot be read: %2").arg(shownPath, file.errorString());
        return finish();
    }
    // Only the newest part of a large log; the line the bound cuts counts as skipped. The byte
    // before the bound tells whether the first line read is whole.
    const qint64 start = qMax<qint64>(0, file.size() - kMaxReadBytes - 1);
    if (!file.seek(start)) {
        problem = QStringLiteral("%1: cannot be read: %2").arg(shownPath, file.errorString());
        return finish();
    }
    const QByteArray data = file.read(kMaxReadBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        problem = QStringLiteral("%1: cannot be read: %2").arg(shownPath, file.errorString());
        return finish();
    }
    qsizetype pos = 0;
    // Drops the bytes up to the first line end. They count as one skipped line unless the data
    // starts with that line end, which means the byte at start ended the previous line. With no
    // line end at all, the whole data counts as one skipped line.
    if (start > 0) {
        const qsizetype end = data.indexOf('\n');
        if (end != 0)
            ++skipped;
        pos = end < 0 ? data.size() : end + 1;
    }
    // Accepts LF and CRLF line ends. Empty lines are passed over and not counted.
    while (pos < data.size()) {
        qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        qsizetype length = end - pos;
        if (length > 0 && data.at(end - 1) == '\r')
            --length;
        const qsizetype lineStart = pos;
        pos = end + 1;
        if (length == 0)
            continue;
        CommissioningEntry entry;
        // A line over the line bound is not parsed. It counts as skipped, as does any line decode
        // rejects. fromRawData lets decode see the line without a copy.
        if (length > CommissioningLogLine::kMaxLineBytes ||
            !CommissioningLogLine::decode(
                QByteArray::fromRawData(data.constData() + lineStart, length), &entry)) {
            ++skipped;
            continue;
        }
        // An empty masterAddress keeps the entries of every master; otherwise the address must
        // match exactly.
        if (masterAddress.isEmpty() || entry.masterAddress == masterAddress)
            entries.append(std::move(entry));
    }
    return finish();
}
