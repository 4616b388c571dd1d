#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <vector>

class ParameterModel;
struct ParameterEntry;

// The parameter list as a tree for views: groups (the IODD's menus or the standard groups),
// their variables, and the items of record variables. Editing the value column asks the
// parameter model for a checked write.
class ParameterItemModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column
    {
        NameColumn,
        ValueColumn,
        UnitColumn,
        StateColumn,
        IndexColumn,
        ColumnCount
    };
    // Row of the entry in the parameter model; -1 for a group.
    static constexpr int EntryRowRole = Qt::UserRole + 1;

    explicit ParameterItemModel(ParameterModel* parameters, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Row of the entry an index shows; -1 for a group or an invalid index.
    int entryRow(const QModelIndex& index) const;
    const ParameterEntry* entry(const QModelIndex& index) const;
    // The index of an entry row in the given column.
    QModelIndex indexOfEntry(int entryRow, int column = NameColumn) const;

Q_SIGNALS:
    // A write typed into the value column was refused before anything was sent.
    void writeRefused(int entryRow, const QString& reason);

private:
    void rebuild();
    void onEntryChanged(int row);
    QString stateText(const ParameterEntry& e) const;
    QString toolTip(const ParameterEntry& e) const;

    struct Group
    {
        QString name;
        QList<int> rows;
    };
    static constexpr quintptr kEntryBase = quintptr(1) << 20;

    ParameterModel* m_parameters;
    QList<Group> m_groups;
    // Per entry row: its position under its parent, and its group (whole rows only).
    std::vector<int> m_position;
    std::vector<int> m_groupOf;
    std::vector<QList<int>> m_children;
};
