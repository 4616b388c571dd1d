/*
 * Shows TrafficLog records as a six-column table filled in batches. On each timer tick,
 * takeNewRecords asks the log for the records after the last sequence seen and passes them to
 * appendBatch. appendBatch gives each record a time through rowOf, keeps the ones the filter
 * accepts, and trims the batch and the existing rows to the log's capacity and byte budget,
 * removing the oldest rows first. data() derives cell texts only when a view asks for them.
 */
#include "traffic/TrafficItemModel.h"

#include "traffic/FrameDescriber.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHostAddress>

TrafficItemModel::TrafficItemModel(std::shared_ptr<TrafficLog> log, QObject* parent)
    : QAbstractTableModel(parent), m_log(std::move(log))
{
    m_timer.setInterval(kDefaultBatchIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TrafficItemModel::takeNewRecords);
}

int TrafficItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invalid root index has rows and columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrafficItemModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TrafficItemModel::directionText(const TrafficRecord& record)
{
    return record.direction == TrafficDirection::Sent ? QStringLiteral("sent")
                                                      : QStringLiteral("received");
}

QString TrafficItemModel::peerText(const TrafficRecord& record)
{
    return QStringLiteral("%1:%2")
        .arg(QHostAddress(record.peerAddress).toString())
        .arg(record.peerPort);
}

QString TrafficItemModel::meaningText(const TrafficRecord& record)
{
    const QString words = FrameDescriber::describe(record);
    if (!record.dropped)
        return words;
    return QStringLiteral("dropped (%1): %2")
        .arg(QLatin1String(record.dropReason != nullptr ? record.dropReason : "no reason"), words);
}

QVariant TrafficItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    const TrafficRecord& r = row.record;
    // Dropped rows are red in every column, because this check comes before the column switch.
    if (role == Qt::ForegroundRole && r.dropped)
        return QBrush(QColor(0xB0, 0x00, 0x00));
    if (role == Qt::TextAlignmentRole && index.column() == Time)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Tooltips return the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Time:
        return QString::number(row.timeMs);
    case Direction:
        return directionText(r);
    case Transport:
        return r.transport == TrafficTransport::Udp ? QStringLiteral("UDP") : QStringLiteral("TCP");
    case Peer:
        return peerText(r);
    case Meaning:
        return meaningText(r);
    case Hex:
        return QString::fromLatin1(r.bytes.toHex(' ').toUpper());
    default:
        return {};
    }
}

QVariant TrafficItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return QStringLiteral("Time (ms)");
    case Direction:
        return QStringLiteral("Direction");
    case Transport:
        return QStringLiteral("Transport");
    case Peer:
        return QStringLiteral("Peer");
    case Meaning:
        return QStringLiteral("Meaning");
    case Hex:
        return QStringLiteral("Hex");
    default:
        return {};
    }
}

void TrafficItemModel::start()
{
    m_timer.start();
}

void TrafficItemModel::stop()
{
    m_timer.stop();
}

TrafficItemModel::Row TrafficItemModel::rowOf(const TrafficRecord& record)
{
    // A connect sends its registration until the master acknowledges it; the first one is the
    // connect's moment.
    const FrameDescriber::Kind kind = FrameDescriber::classify(record).kind;
    // Dropped registrations leave the origin alone. A sent one starts a connect only if none is
    // pending, and a received one ends it, so the next sent registration sets a new origin. Until
    // the first one, times count from the log's start.
    if (kind == FrameDescriber::Kind::Registration && !record.dropped) {
        if (record.direction == TrafficDirection::Sent && !m_registering) {
            m_registering = true;
            m_originUs = record.timeUs;
        } else if (record.direction == TrafficDirection::Received) {
            m_registering = false;
        }
    }
    // Integer division truncates, so a record 2,999 µs after the origin shows 2.
    return Row{record, (record.timeUs - m_originUs) / 1000};
}

void TrafficItemModel::appendBatch(const QList<TrafficRecord>& records)
{
    if (records.isEmpty())
        return;
    // This is taken from the last record before filtering, so rejected records are not fetched
    // again. rowOf also runs for every record, so the origin follows the unfiltered traffic.
    m_lastSequence = records.last().sequence;
    std::vector<Row> rows;
    rows.reserve(std::size_t(records.size()));
    for (const TrafficRecord& r : records) {
        Row row = rowOf(r);
        if (m_filter.matches(r))
            rows.push_back(std::move(row));
    }
    if (rows.empty())
        return;
    // Bounded as the log is, in rows and in bytes.
    const std::size_t capacity = std::size_t(m_log->capacity());
    const qsizetype budget = m_log->byteBudget();
    qsizetype incoming = 0;
    std::size_t keepFrom = rows.size();
    // This walks back from the newest row and keeps rows while their count is below capacity and
    // their bytes fit the budget. For example, capacity 3 with five accepted rows stops at
    // keepFrom 2, which keeps the last three.
    while (keepFrom > 0 && rows.size() - keepFrom < capacity &&
           incoming + rows[keepFrom - 1].record.bytes.size() <= budget) {
        incoming += rows[keepFrom - 1].record.bytes.size();
        --keepFrom;
    }
    if (keepFrom == rows.size())
        --keepFrom; // the newest row stays, however large
    rows.erase(rows.begin(), rows.begin() + std::ptrdiff_t(keepFrom));
    incoming = 0;
    for (const Row& row : rows)
        incoming += row.record.bytes.size();
    std::size_t excess = 0;
    qsizetype bytes = m_bytes + incoming;
    // Then the oldest existing rows go until old and new rows fit together; excess never goes past
    // the existing rows, so the new rows are never touched here.
    while (excess < m_rows.size() &&
           (m_rows.size() - excess + rows.size() > capacity || bytes > budget)) {
        bytes -= m_rows[excess].record.bytes.size();
        ++excess;
    }
    m_bytes = bytes;
    if (excess > 0) {
        beginRemoveRows(QModelIndex(), 0, int(excess) - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(excess));
        endRemoveRows();
    }
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    for (Row& row : rows)
        m_rows.push_back(std::move(row));
    endInsertRows();
}

void TrafficItemModel::takeNewRecords()
{
    appendBatch(m_log->recordsAfter(m_lastSequence));
}

void TrafficItemModel::setFilter(const TrafficLog::Filter& filter)
{
    m_filter = filter;
    // Stopped (paused), the table shows nothing newer than it did.
    const quint64 shownUpTo = m_lastSequence;
    const bool running = isRunning();
    beginResetModel();
    m_rows.clear();
    m_bytes = 0;
    m_lastSequence = 0;
    m_originUs = 0;
    m_registering = false;
    endResetModel();
    // Sequences start at 1, so 0 asks for everything the log holds.
    QList<TrafficRecord> records = m_log->recordsAfter(0);
    if (!running) {
        while (!records.isEmpty() && records.last().sequence > shownUpTo)
            records.removeLast();
    }
    appendBatch(records);
    if (!running)
        m_lastSequence = shownUpTo;
}

void TrafficItemModel::clear()
{
    // m_lastSequence is kept, because the log's sequence numbers keep rising across clear and the
    // next batch still takes only newer records.
    m_log->clear();
    beginResetModel();
    m_rows.clear();
    m_bytes = 0;
    m_originUs = 0;
    m_registering = false;
    endResetModel();
}

QString TrafficItemModel::rowText(int row) const
{
    QStringList columns;
    // Uses each cell's DisplayRole text, so a copied line matches the table.
    for (int c = 0; c < ColumnCount; ++c)
        columns << data(index(row, c)).toString();
    return columns.join(QLatin1Char('\t'));
}
