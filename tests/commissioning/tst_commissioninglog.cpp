/*
 * Tests CommissioningLog, which appends CommissioningEntry records to a JSON-lines file and reads
 * them back. Appends are queued: flush() and the destructor wait for them, readEntries() answers
 * through the entriesRead signal, and write problems arrive through the failed signal. The static
 * readFile() reads a file directly, counts lines it cannot use as skipped, and returns an error
 * text for a path it cannot read. Each test works in its own temporary folder.
 */
#include "commissioning/CommissioningLog.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Entry = CommissioningEntry;

// Texts that a line format gets wrong first: line breaks, quotes, backslashes, control
// characters, characters outside Latin-1 and outside the BMP.
const QStringList kTexts = {
    QStringLiteral("plain"),
    QStringLiteral("two\nlines\r\nand a tab\t"),
    QStringLiteral("\"quoted\" \\ back\\slash {\"json\":1}"),
    QStringLiteral("\u0001\u001F control"),
    QStringLiteral("Дат\u0447ик 温度 \U0001F527"),
    QString(),
};

// Builds a distinct, reproducible entry for each i. Times differ by 7 ms per step, the enum fields
// cycle with i, and the text fields rotate through kTexts so that every awkward text reaches every
// text field.
Entry entry(int i, const QString& master = QStringLiteral("127.0.0.2"))
{
    Entry e;
    e.time = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0).addMSecs(i * 7 + 1), Qt::UTC);
    e.masterAddress = master;
    e.orderNumber = QStringLiteral("QMPL10-8IOL");
    // i % 9 - 1 gives ports -1 through 7. entry(1) has port 0, which the damaged-line test relies
    // on.
    e.port = i % 9 - 1;
    e.what = kTexts.at(i % kTexts.size()) + QString::number(i);
    e.origin = i % 2 ? QStringLiteral("Write") : QStringLiteral("Apply");
    e.oldValue = kTexts.at((i + 1) % kTexts.size());
    e.newValue = kTexts.at((i + 2) % kTexts.size());
    e.acknowledgement = Entry::Acknowledgement(i % 3);
    e.readBack = Entry::ReadBack(i % 4);
    e.readBackValue = kTexts.at((i + 3) % kTexts.size());
    return e;
}

// Reads the whole file with an empty master string. A read error is only printed, so callers judge
// the result by the entries and the skipped count.
QList<Entry> readAll(const QString& path, int* skipped)
{
    QString error;
    const QList<Entry> entries = CommissioningLog::readFile(path, QString(), skipped, &error);
    if (!error.isEmpty())
        qWarning() << error;
    return entries;
}

} // namespace

class tst_CommissioningLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode points QStandardPaths at a test location, so defaultPath() never touches the
    // user's real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void defaultPathIsInTheDataFolder();
    void appendsKeepOrderAndEveryField();
    void readEntriesFiltersByMaster();
    void damagedLinesAreSkippedAndCounted();
    void onlyTheNewestPartOfALargeLogIsRead();
    void unwritableFolderReportsFailure();
};

void tst_CommissioningLog::defaultPathIsInTheDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(!folder.isEmpty());
    QCOMPARE(CommissioningLog::defaultPath(), folder + QStringLiteral("/commissioning-log.jsonl"));
}

void tst_CommissioningLog::appendsKeepOrderAndEveryField()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder does not exist yet.
    const QString path = dir.filePath(QStringLiteral("data/sub/log.jsonl"));
    QList<Entry> written;
    {
        // The log creates the missing folders on its first write; the failed spy checks that
        // nothing went wrong.
        CommissioningLog log(path);
        QSignalSpy failures(&log, &CommissioningLog::failed);
        for (int i = 0; i < 3000; ++i) {
            written.append(entry(i));
            log.append(written.last());
        }
        // An entry without a time is stamped when written, so it reads back with a valid time.
        Entry unstamped = entry(3000);
        unstamped.time = QDateTime();
        log.append(unstamped);
        // flush() waits until the queued appends are written, so readFile() sees all 3001 lines.
        log.flush();
        QCOMPARE(failures.count(), 0);
        int skipped = -1;
        const QList<Entry> read = readAll(path, &skipped);
        QCOMPARE(skipped, 0);
        QCOMPARE(read.size(), written.size() + 1);
        QVERIFY(read.last().time.isValid());
        QCOMPARE(read.first(), written.first());
        // Comparing whole entries checks every field, including the control characters, quotes and
        // characters outside the BMP from kTexts.
        QCOMPARE(read.mid(0, written.size()), written);
    }
    // A second log on the same file appends after the earlier entries.
    {
        CommissioningLog log(path);
        log.append(entry(5));
    } // the destructor waits for the queued append
    int skipped = -1;
    const QList<Entry> read = readAll(path, &skipped);
    QCOMPARE(skipped, 0);
    QCOMPARE(read.size(), written.size() + 2);
    QCOMPARE(read.last(), entry(5));
}

void tst_CommissioningLog::readEntriesFiltersByMaster()
{
    QTemporaryDir dir;
    CommissioningLog log(dir.filePath(QStringLiteral("log.jsonl")));
    QList<Entry> ofFirst;
    for (int i = 0; i < 20; ++i) {
        // Every third entry (i = 0, 3, ..., 18, seven in all) belongs to the first master.
        const bool first = i % 3 == 0;
        const Entry e = entry(i, first ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.0.3"));
        if (first)
            ofFirst.append(e);
        log.append(e);
    }
    // Queued behind the appends, so it sees all of them.
    QSignalSpy spy(&log, &CommissioningLog::entriesRead);
    log.readEntries(QStringLiteral("127.0.0.2"));
    // entriesRead carries the entries, the skipped count and an error text, as arguments 0, 1 and
    // 2.
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.first().at(0).value<QList<Entry>>(), ofFirst);
    QCOMPARE(spy.first().at(1).toInt(), 0);
    QCOMPARE(spy.first().at(2).toString(), QString());

    // Without an argument the entries of every master are read. This second emission is spy.at(1).
    log.readEntries();
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(1).at(0).value<QList<Entry>>().size(), 20);
}

void tst_CommissioningLog::damagedLinesAreSkippedAndCounted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.jsonl"));
    QByteArray good;
    {
        CommissioningLog log(path);
        log.append(entry(1));
        log.flush();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // trimmed() drops the line break, so the damaged variants and the rewritten file set their
        // own line ends.
        good = file.readAll().trimmed();
    }
    // Each damaged line fails a different check. In order: not JSON, not an object, cut short,
    // port 8 (beyond the ports entry() produces), a fractional port, an unknown acknowledgement,
    // an unreadable time, and a what field that is not text.
    const QByteArrayList damaged = {
        "not json",
        "[1,2,3]",
        good.left(good.size() / 2),
        QByteArray(good).replace("\"port\":0", "\"port\":8"),
        QByteArray(good).replace("\"port\":0", "\"port\":0.5"),
        QByteArray(good).replace("\"acknowledgement\":\"", "\"acknowledgement\":\"x"),
        QByteArray(good).replace("2024-05-01T", "yesterday "),
        QByteArray(good).replace("\"what\":\"", "\"what\":1,\"x\":\""),
        // Whole and valid but for its length.
        "{" + QByteArray(70 * 1024, ' ') + good.mid(1),
    };
    // This guards the replace() calls: without a match, those rows would equal the good line and
    // would be read rather than skipped.
    QVERIFY(good.contains("\"port\":0"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file mixes LF and CRLF line ends and contains an empty line. Good lines are read with
    // either ending.
    file.write(good + "\n\n");
    for (const QByteArray& line : damaged)
        file.write(line + "\r\n");
    file.write(good + "\r\n");
    // A line an earlier run left unfinished.
    file.write(good.left(20));
    file.close();
    {
        // Appending after the unfinished line must not join entry(2) onto it, since entry(2) is
        // expected to read back whole.
        CommissioningLog log(path);
        log.append(entry(2));
    }
    int skipped = -1;
    const QList<Entry> read = readAll(path, &skipped);
    // Nine damaged lines plus one more are counted, and only the two good lines and entry(2) come
    // back.
    QCOMPARE(skipped, damaged.size() + 1);
    QCOMPARE(read, (QList<Entry>{entry(1), entry(1), entry(2)}));
}

void tst_CommissioningLog::onlyTheNewestPartOfALargeLogIsRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.jsonl"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line longer than the read bound: its start is never read.
    const QByteArray block(1024 * 1024, 'x');
    // 33 blocks of 1 MiB make a single 33 MiB line before the first newline.
    for (int i = 0; i < 33; ++i)
        file.write(block);
    file.write("\n");
    file.close();
    {
        CommissioningLog log(path);
        for (int i = 0; i < 3; ++i)
            log.append(entry(i));
    }
    int skipped = -1;
    const QList<Entry> read = readAll(path, &skipped);
    // The tail of the oversized line that falls within the read bound counts as one skipped line,
    // and the three entries after it read normally.
    QCOMPARE(skipped, 1);
    QCOMPARE(read, (QList<Entry>{entry(0), entry(1), entry(2)}));
}

void tst_CommissioningLog::unwritableFolderReportsFailure()
{
    QTemporaryDir dir;
    // A file where the folder should be: no user, not even root, can create it.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + QStringLiteral("/sub/log.jsonl");

    CommissioningLog log(path);
    QSignalSpy failures(&log, &CommissioningLog::failed);
    log.append(entry(1));
    // failed is emitted only after the queued append runs, so the test waits for it instead of
    // counting at once.
    QVERIFY(failures.wait(10000));
    const QString text = failures.first().first().toString();
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("folder cannot be created")), qPrintable(text));

    // A missing file is an empty log, not an error; a folder in its place is an error.
    int skipped = -1;
    QString error;
    QVERIFY(CommissioningLog::readFile(path, QString(), &skipped, &error).isEmpty());
    QCOMPARE(error, QString());
    // Passing the temporary folder itself as the file gives no entries and an error text.
    QVERIFY(CommissioningLog::readFile(dir.path(), QString(), &skipped, &error).isEmpty());
    QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
}

// QTEST_GUILESS_MAIN provides the QCoreApplication event loop that QSignalSpy::wait() needs.
QTEST_GUILESS_MAIN(tst_CommissioningLog)
#include "tst_commissioninglog.moc"
