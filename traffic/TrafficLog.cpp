/*
 * Keeps records in a bounded log that is locked by one mutex. append stamps and stores each record
 * and evicts the oldest, while the readers copy records out under the same lock, so callers work
 * on their own lists. Filter::matches runs on such copies and builds the same texts that the table
 * shows.
 */
#include "traffic/TrafficLog.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString ipv4Text(quint32 v)
{
    // The address is in host form, so the top byte comes first: 0xC0A80001 gives 192.168.0.1.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v >> 24)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

} // namespace

bool TrafficLog::Filter::matches(const TrafficRecord& record) const
{
    // Classification is skipped when neither kind nor port is set, and text matching comes after
    // these checks.
    if (kind.has_value() || port >= 0) {
        const FrameDescriber::Summary summary = FrameDescriber::classify(record);
        if (kind.has_value() && summary.kind != *kind)
            return false;
        if (port >= 0 && summary.port != port)
            return false;
    }
    if (text.isEmpty())
        return true;
    // The meaning and the peer as the traffic window shows them.
    QString meaning = FrameDescriber::describe(record);
    if (record.dropped)
        meaning =
            QStringLiteral("dropped (%1): %2")
                .arg(QLatin1String(record.dropReason != nullptr ? record.dropReason : "no reason"),
                     meaning);
    if (meaning.contains(text, Qt::CaseInsensitive))
        return true;
    // The peer text is compared case-sensitively; only the meaning and the hex ignore case.
    if (QStringLiteral("%1:%2")
            .arg(ipv4Text(record.peerAddress))
            .arg(record.peerPort)
            .contains(text))
        return true;
    // toHex gives lowercase pairs separated by spaces, and the case-insensitive match lets "AB CD"
    // find them.
    const QByteArray hex = record.bytes.toHex(' ');
    return QLatin1String(hex).contains(text, Qt::CaseInsensitive);
}

TrafficLog::TrafficLog(qsizetype capacity, qsizetype byteBudget)
    : m_capacity(std::max<qsizetype>(capacity, 1)), m_byteBudget(std::max<qsizetype>(byteBudget, 1))
{
    clear();
}

void TrafficLog::append(TrafficRecord record)
{
    std::lock_guard lock(m_mutex);
    // Sequences start at 1 and clear() does not reset them, so they keep rising for the whole life
    // of the log.
    record.sequence = m_nextSequence++;
    record.timeUs = m_clock.nsecsElapsed() / 1000;
    m_bytes += record.bytes.size();
    m_ring.push_back(std::move(record));
    // The newest record stays, however large.
    while (m_ring.size() > 1 && (qsizetype(m_ring.size()) > m_capacity || m_bytes > m_byteBudget)) {
        m_bytes -= m_ring.front().bytes.size();
        m_ring.pop_front();
        ++m_overwritten;
    }
}

template <class Keep> QList<TrafficRecord> TrafficLog::collect(Keep keep) const
{
    std::lock_guard lock(m_mutex);
    QList<TrafficRecord> out;
    for (const TrafficRecord& r : m_ring) {
        if (keep(r))
            out.append(r);
    }
    return out;
}

QList<TrafficRecord> TrafficLog::records() const
{
    return collect([](const TrafficRecord&) { return true; });
}

QList<TrafficRecord> TrafficLog::recordsAfter(quint64 sequence) const
{
    std::lock_guard lock(m_mutex);
    QList<TrafficRecord> out;
    const std::size_t n = m_ring.size();
    if (n == 0)
        return out;
    // Sequence numbers follow each other without gaps from the oldest record on.
    const quint64 oldest = m_ring.front().sequence;
    // With oldest 100 and 50 records held (100..149), sequence 120 skips 21 and returns 121..149;
    // 149 or more skips all; anything below 100 returns everything.
    const std::size_t skip =
        sequence < oldest ? 0 : std::size_t(std::min<quint64>(sequence - oldest + 1, n));
    out.reserve(qsizetype(n - skip));
    for (std::size_t i = skip; i < n; ++i)
        out.append(m_ring[i]);
    return out;
}

QList<TrafficRecord> TrafficLog::filtered(const Filter& filter) const
{
    // Copied out first: describing every record must not hold up the link's threads.
    const QList<TrafficRecord> all = records();
    QList<TrafficRecord> out;
    for (const TrafficRecord& r : all) {
        if (filter.matches(r))
            out.append(r);
    }
    return out;
}

void TrafficLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_ring.clear();
    m_bytes = 0;
    m_overwritten = 0;
    m_clock.start();
    m_startEpochUs = QDateTime::currentMSecsSinceEpoch() * 1000;
}

qsizetype TrafficLog::size() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_ring.size());
}

quint64 TrafficLog::overwritten() const
{
    std::lock_guard lock(m_mutex);
    return m_overwritten;
}

qint64 TrafficLog::startEpochUs() const
{
    std::lock_guard lock(m_mutex);
    return m_startEpochUs;
}
