#pragma once

#include "traffic/FrameDescriber.h"
#include "traffic/TrafficRecord.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <deque>
#include <mutex>
#include <optional>

// The last frames sent and received, oldest dropped first: at most capacity records and at
// most byteBudget bytes of frames (a flood of large datagrams would otherwise hold a hundred
// thousand of them). append() may be called from any thread; it stamps each record with its
// sequence number and its time since the log started.
class TrafficLog
{
public:
    static constexpr qsizetype kDefaultCapacity = 100000;
    static constexpr qsizetype kDefaultByteBudget = 16 * 1024 * 1024;

    struct Filter
    {
        std::optional<FrameDescriber::Kind> kind;
        int port = -1; // -1: any port
        // In the meaning (with its drop), the peer (with its port) or the hex, any case;
        // empty: any.
        QString text;

        bool matches(const TrafficRecord& record) const;
    };

    explicit TrafficLog(qsizetype capacity = kDefaultCapacity,
                        qsizetype byteBudget = kDefaultByteBudget);

    void append(TrafficRecord record);
    // Oldest first.
    QList<TrafficRecord> records() const;
    // Records with a sequence number above the given one, oldest first.
    QList<TrafficRecord> recordsAfter(quint64 sequence) const;
    QList<TrafficRecord> filtered(const Filter& filter) const;
    // Forgets every record and starts the clock again.
    void clear();

    qsizetype size() const;
    qsizetype capacity() const { return m_capacity; }
    qsizetype byteBudget() const { return m_byteBudget; }
    // Records dropped to make room since the last clear.
    quint64 overwritten() const;
    // Wall-clock time of the start, microseconds since 1970 (UTC).
    qint64 startEpochUs() const;

private:
    template <class Keep> QList<TrafficRecord> collect(Keep keep) const;

    const qsizetype m_capacity;
    const qsizetype m_byteBudget;
    mutable std::mutex m_mutex;
    std::deque<TrafficRecord> m_ring; // oldest first
    qsizetype m_bytes = 0;
    quint64 m_nextSequence = 1;
    quint64 m_overwritten = 0;
    QElapsedTimer m_clock;
    qint64 m_startEpochUs = 0;
};
