/*
 * Exercises TrafficLog as a ring of records bounded by count and optionally by total bytes. Each
 * append takes the next sequence number, the oldest records are pushed out first and counted by
 * overwritten(), and records() and recordsAfter() return the oldest first. filtered() selects by
 * frame kind, port and text, and append must hold up when called from several threads at once.
 * tcpRecord wraps a frame as a received TCP record, and sequences() reduces a result to its
 * sequence numbers so expectations read as short lists.
 */
#include "tests/support/TestFrames.h"
#include "traffic/TrafficLog.h"

#include <QTest>

#include <thread>
#include <vector>

namespace {

// The peer defaults to 127.0.0.2. The filter test passes another address so it can find the record
// by its peer text.
TrafficRecord tcpRecord(const QByteArray& frame, quint32 peer = 0x7F000002)
{
    TrafficRecord r;
    r.transport = TrafficTransport::Tcp;
    r.direction = TrafficDirection::Received;
    r.peerAddress = peer;
    r.bytes = frame;
    return r;
}

QList<quint64> sequences(const QList<TrafficRecord>& records)
{
    QList<quint64> out;
    for (const TrafficRecord& r : records)
        out << r.sequence;
    return out;
}

} // namespace

class TestTrafficLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oldestGoFirst();
    void boundedInBytes_data();
    void boundedInBytes();
    void recordsAfter_data();
    void recordsAfter();
    void filters_data();
    void filters();
    void appendsFromManyThreads();
};

void TestTrafficLog::oldestGoFirst()
{
    // Capacity 3 with five appends (sequences 1 to 5) pushes out the first two, keeping 3, 4 and
    // 5, and the oldest kept record's bytes are char(2).
    TrafficLog log(3);
    for (int i = 0; i < 5; ++i)
        log.append(tcpRecord(QByteArray(1, char(i))));
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.overwritten(), quint64(2));
    const QList<TrafficRecord> records = log.records();
    QCOMPARE(sequences(records), (QList<quint64>{3, 4, 5}));
    QCOMPARE(records.first().bytes, QByteArray(1, char(2)));
    QVERIFY(records[0].timeUs <= records[2].timeUs);

    // clear() empties the log and resets the overwritten count, but sequences carry on: the next
    // one is 6, not 1.
    log.clear();
    QCOMPARE(log.size(), 0);
    QCOMPARE(log.overwritten(), quint64(0));
    log.append(tcpRecord("x"));
    QCOMPARE(log.records().first().sequence, quint64(6));
}

void TestTrafficLog::boundedInBytes_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<quint64>>("kept");

    // Budget 100 bytes, room for 10 records.
    QTest::newRow("within the budget") << QList<int>{40, 40, 20} << QList<quint64>{1, 2, 3};
    // 40 + 40 + 21 = 101 bytes is over the budget, so the oldest record goes.
    QTest::newRow("one byte over") << QList<int>{40, 40, 21} << QList<quint64>{2, 3};
    // 10 + 10 + 10 + 90 = 120 bytes: dropping the first two leaves 100 bytes, which fits.
    QTest::newRow("a large one pushes out several")
        << QList<int>{10, 10, 10, 90} << QList<quint64>{3, 4};
    // A 500-byte record pushes out everything before it but is kept itself.
    QTest::newRow("larger than the budget stays alone") << QList<int>{10, 500} << QList<quint64>{2};
}

// Large datagrams are dropped by their size before the count is reached.
void TestTrafficLog::boundedInBytes()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<quint64>, kept);
    TrafficLog log(10, 100);
    for (int size : sizes)
        log.append(tcpRecord(QByteArray(size, 'x')));
    QCOMPARE(sequences(log.records()), kept);
    // Every record pushed out counts as overwritten, whichever limit pushed it.
    QCOMPARE(log.overwritten(), quint64(sizes.size() - kept.size()));
    // Asking after the oldest kept record returns all the others.
    QCOMPARE(sequences(log.recordsAfter(kept.first())), kept.mid(1));
}

void TestTrafficLog::recordsAfter_data()
{
    QTest::addColumn<quint64>("after");
    QTest::addColumn<QList<quint64>>("expected");
    // Capacity 4 after 6 appends holds 3..6.
    QTest::newRow("before the oldest") << quint64(0) << QList<quint64>{3, 4, 5, 6};
    // Asking after a sequence that was already pushed out returns everything still held.
    QTest::newRow("dropped one") << quint64(2) << QList<quint64>{3, 4, 5, 6};
    QTest::newRow("middle") << quint64(4) << QList<quint64>{5, 6};
    // Asking after the newest, or after a sequence never given out, returns nothing.
    QTest::newRow("newest") << quint64(6) << QList<quint64>{};
    QTest::newRow("beyond") << quint64(99) << QList<quint64>{};
}

void TestTrafficLog::recordsAfter()
{
    QFETCH(quint64, after);
    TrafficLog log(4);
    for (int i = 0; i < 6; ++i)
        log.append(tcpRecord("x"));
    QTEST(sequences(log.recordsAfter(after)), "expected");
}

void TestTrafficLog::filters_data()
{
    QTest::addColumn<int>("kind"); // -1: any
    // -1 is passed straight into Filter::port, and the "all" row shows that it matches any port.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<quint64>>("expected");
    QTest::newRow("all") << -1 << -1 << QString() << QList<quint64>{1, 2, 3, 4, 5};
    QTest::newRow("isdu") << int(FrameDescriber::Kind::Isdu) << -1 << QString()
                          << QList<quint64>{2, 3};
    QTest::newRow("port 3") << -1 << 3 << QString() << QList<quint64>{3, 4};
    QTest::newRow("isdu on port 3")
        << int(FrameDescriber::Kind::Isdu) << 3 << QString() << QList<quint64>{3};
    // Lower-case text finds the upper-case "QMPL10" in record 1.
    QTest::newRow("text any case") << -1 << -1 << "qmpl" << QList<quint64>{1};
    // The text is also matched against the frame bytes written as spaced hex.
    QTest::newRow("hex") << -1 << -1 << "68 06 00 01 03" << QList<quint64>{3};
    // Record 5's peer 0x7F000009 is found by its dotted form.
    QTest::newRow("peer") << -1 << -1 << "127.0.0.9" << QList<quint64>{5};
    QTest::newRow("drop reason") << -1 << -1 << "foreign" << QList<quint64>{5};
    // The two-byte datagram is no valid frame, so it is classified Malformed.
    QTest::newRow("not a frame") << int(FrameDescriber::Kind::Malformed) << -1 << QString()
                                 << QList<quint64>{5};
}

void TestTrafficLog::filters()
{
    QFETCH(int, kind);
    QFETCH(int, port);
    QFETCH(QString, text);
    TrafficLog log;
    log.append(tcpRecord(testFrame(1, 1, 0, "QMPL10")));
    log.append(tcpRecord(testFrame(1, 2, 0xA1, QByteArray::fromHex("10000000"))));
    log.append(tcpRecord(testFrame(1, 3, 0xA1, QByteArray::fromHex("100000"))));
    log.append(tcpRecord(testFrame(1, 3, 0xAB, QByteArray(1, '\0'))));
    TrafficRecord foreign = tcpRecord(QByteArray::fromHex("0102"), 0x7F000009);
    foreign.dropped = true;
    foreign.dropReason = "foreign source, not the master's address";
    log.append(foreign);

    TrafficLog::Filter filter;
    if (kind >= 0)
        filter.kind = FrameDescriber::Kind(kind);
    filter.port = port;
    filter.text = text;
    QTEST(sequences(log.filtered(filter)), "expected");
}

// The link's two workers and the GUI thread append at once; no record is lost or doubled.
void TestTrafficLog::appendsFromManyThreads()
{
    // 4 threads × 5000 appends = 20000 into capacity 1000, so 19000 records are overwritten.
    TrafficLog log(1000);
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kEach; ++i)
                log.append(tcpRecord(QByteArray(1, char(t))));
        });
    }
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(log.size(), 1000);
    QCOMPARE(log.overwritten(), quint64(kThreads * kEach - 1000));
    const QList<TrafficRecord> records = log.records();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // The kept sequences must run 19001 to 20000 without gaps, showing no number was lost or
        // given twice. The times must also never go backwards in sequence order.
        QCOMPARE(records[i].sequence, quint64(kThreads * kEach - 1000 + 1 + i));
        QVERIFY(i == 0 || records[i].timeUs >= records[i - 1].timeUs);
    }
}

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
