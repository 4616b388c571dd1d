#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>

// Measures how late the GUI thread's event loop runs a 10 ms timer, and the process's resident
// memory. Lateness is kept in a fixed histogram (0.1 ms steps up to 2 s) so that a long run
// does not grow the process it measures.
class LoopProbe : public QObject
{
public:
    explicit LoopProbe(QObject* parent = nullptr);

    void start();
    void stop();
    // Lateness in ms at the given share (0..1) of the samples taken since start.
    double percentile(double share) const;
    double worst() const { return m_worstMs; }
    // When (seconds after start) the worst sample ended.
    double worstAt() const { return m_worstAt; }
    int samples() const { return int(m_samples); }
    int laterThan(double ms) const;

    // VmRSS of /proc/self/status in MB; -1 when unreadable.
    static double residentMB();

private:
    static constexpr int kIntervalMs = 10;
    static constexpr int kBuckets = 20000; // the last one holds everything from 2 s on

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    std::array<quint32, kBuckets> m_histogram{};
    qint64 m_samples = 0;
    double m_worstMs = 0;
    double m_worstAt = 0;
};
