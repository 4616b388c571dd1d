#pragma once

#include "traffic/TrafficLog.h"
#include "traffic/TrafficRecord.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <deque>
#include <memory>

// The rows of a TrafficLog that pass a filter, as a table. New records are taken from the log
// in one batch per tick of a timer, never one by one, and the rows are bounded like the log:
// the oldest go first. Texts are made only for the rows a view asks for.
class TrafficItemModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Time,
        Direction,
        Transport,
        Peer,
        Meaning,
        Hex,
        ColumnCount
    };

    static constexpr int kDefaultBatchIntervalMs = 100;

    explicit TrafficItemModel(std::shared_ptr<TrafficLog> log, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Takes new records on every tick while running.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    void setBatchInterval(int ms) { m_timer.setInterval(ms); }

    // Rows are rebuilt from what the log holds now; while stopped, up to the newest shown.
    void setFilter(const TrafficLog::Filter& filter);
    const TrafficLog::Filter& filter() const { return m_filter; }
    // Empties the log and the table.
    void clear();
    // Takes what arrived since the last batch now.
    void takeNewRecords();

    const TrafficRecord& record(int row) const { return m_rows[std::size_t(row)].record; }
    // The row as one line of tab-separated columns.
    QString rowText(int row) const;

    static QString directionText(const TrafficRecord& record);
    static QString peerText(const TrafficRecord& record);
    static QString meaningText(const TrafficRecord& record);

private:
    struct Row
    {
        TrafficRecord record;
        qint64 timeMs = 0; // since the connect that preceded it
    };

    void appendBatch(const QList<TrafficRecord>& records);
    Row rowOf(const TrafficRecord& record);

    std::shared_ptr<TrafficLog> m_log;
    TrafficLog::Filter m_filter;
    std::deque<Row> m_rows;
    qsizetype m_bytes = 0; // of the rows' frames
    quint64 m_lastSequence = 0;
    // Times count from the first registration of a connect.
    qint64 m_originUs = 0;
    bool m_registering = false;
    QTimer m_timer;
};
