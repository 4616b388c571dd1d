/*
 * Measures timer lateness from inside the timer's own timeout handler. Each tick reads the elapsed
 * clock, subtracts the previous tick's time and the 10 ms interval, and adds one to a 0.1 ms
 * histogram bucket, also keeping the worst case. start() must run first because it clears the
 * histogram and restarts the clock. percentile() and laterThan() only walk the buckets.
 */
#include "tools/engineer/LoopProbe.h"

#include <QFile>

#include <algorithm>

LoopProbe::LoopProbe(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        // Example: ticks 13.46 ms apart give late 3.46 and bucket 34. An early tick is clamped to
        // 0. The first tick is measured from the clock's start.
        const double late = std::max(0.0, double(now - m_lastNs) / 1e6 - kIntervalMs);
        m_lastNs = now;
        ++m_histogram[std::size_t(std::min(late * 10.0, double(kBuckets - 1)))];
        ++m_samples;
        if (late > m_worstMs) {
            m_worstMs = late;
            m_worstAt = double(now) / 1e9;
        }
    });
}

void LoopProbe::start()
{
    m_histogram.fill(0);
    m_samples = 0;
    m_worstMs = 0;
    m_worstAt = 0;
    m_clock.start();
    m_lastNs = 0;
    m_timer.start();
}

void LoopProbe::stop()
{
    m_timer.stop();
}

double LoopProbe::percentile(double share) const
{
    // The rank is zero-based and share 1.0 is clamped to the last sample. With no samples the rank
    // is -1, so bucket 0 returns min(0.1, 0) = 0.
    const qint64 rank = std::min(m_samples - 1, qint64(share * double(m_samples)));
    qint64 seen = 0;
    for (int i = 0; i < kBuckets; ++i) {
        seen += m_histogram[std::size_t(i)];
        if (seen > rank)
            return std::min((i + 1) / 10.0, m_worstMs);
    }
    return m_worstMs;
}

int LoopProbe::laterThan(double ms) const
{
    qint64 n = 0;
    for (int i = std::max(0, int(ms * 10.0)); i < kBuckets; ++i)
        n += m_histogram[std::size_t(i)];
    return int(n);
}

double LoopProbe::residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
