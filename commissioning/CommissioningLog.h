#pragma once

#include "commissioning/CommissioningEntry.h"

#include <QList>
#include <QObject>
#include <QString>

// The commissioning log: every write the tool sends, appended as one line each to a file in
// the user's data folder. Appends return at once; the file work runs on a worker thread in the
// order the entries were given, so the GUI never waits for the disk.
class CommissioningLog : public QObject
{
    Q_OBJECT
public:
    // The log in the user's data folder.
    static QString defaultPath();

    explicit CommissioningLog(const QString& path = defaultPath(), QObject* parent = nullptr);
    ~CommissioningLog() override; // waits for queued appends

    QString path() const;

    // Queues the entry for the file; failed() reports a write that went wrong.
    void append(const CommissioningEntry& entry);
    // Blocks until every queued entry is written (tests and shutdown only). On the log's own
    // thread it then emits the notices that were waiting.
    void flush();

    // Reads the entries of the file, oldest first, off the GUI thread; the result comes back by
    // entriesRead(). Only entries of masterAddress when it is not empty. Damaged lines are
    // skipped and counted; reading is bounded in size.
    void readEntries(const QString& masterAddress = QString());

    // Same as readEntries, synchronously, for worker threads and command-line programs.
    static QList<CommissioningEntry> readFile(const QString& path, const QString& masterAddress,
                                              int* skippedLines, QString* error);

Q_SIGNALS:
    void failed(const QString& text);
    void entriesRead(const QList<CommissioningEntry>& entries, int skippedLines,
                     const QString& error);

protected:
    bool event(QEvent* e) override;

private:
    class Writer;
    void deliverNotices();

    QString m_path;
    Writer* m_writer;
};
