/*
 * Shows the flat entry list of a ParameterModel as a three-level tree: groups at the top, whole
 * variables under their group, and record items under their variable. An index's internalId
 * records its parent: 0 for a group row, g+1 for an entry in group g, and kEntryBase plus the
 * variable's row for an item. rebuild derives the groups, each entry's position under its parent,
 * and each variable's children. It reruns inside a model reset on entriesReset, and entryChanged
 * becomes dataChanged. Value edits go to ParameterModel::write, and a refusal is emitted as
 * writeRefused.
 */
#include "deviceparameters/ParameterItemModel.h"

#include "deviceparameters/ParameterModel.h"
#include "deviceparameters/ValueCodec.h"

#include <QStringList>

ParameterItemModel::ParameterItemModel(ParameterModel* parameters, QObject* parent)
    : QAbstractItemModel(parent), m_parameters(parameters)
{
    rebuild();
    connect(parameters, &ParameterModel::entriesReset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(parameters, &ParameterModel::entryChanged, this, &ParameterItemModel::onEntryChanged);
}

// Groups appear in the order of first use. Entries 0 (group A), 1 (item of 0), 2 (group B), 3
// (group A) give A=[0,3], B=[2] and children of 0=[1]; position of 3 is 1.
void ParameterItemModel::rebuild()
{
    m_groups.clear();
    const int n = m_parameters->count();
    m_position.assign(std::size_t(n), 0);
    m_groupOf.assign(std::size_t(n), -1);
    m_children.assign(std::size_t(n), {});
    for (int row = 0; row < n; ++row) {
        const ParameterEntry& e = m_parameters->entry(row);
        if (e.parent >= 0) {
            m_position[std::size_t(row)] = int(m_children[std::size_t(e.parent)].size());
            m_children[std::size_t(e.parent)].append(row);
            continue;
        }
        // Variables with no group are gathered under "Other".
        const QString group =
            e.variable.group.isEmpty() ? QStringLiteral("Other") : e.variable.group;
        int g = 0;
        while (g < m_groups.size() && m_groups.at(g).name != group)
            ++g;
        if (g == m_groups.size())
            m_groups.append({group, {}});
        m_groupOf[std::size_t(row)] = g;
        m_position[std::size_t(row)] = int(m_groups[g].rows.size());
        m_groups[g].rows.append(row);
    }
}

void ParameterItemModel::onEntryChanged(int row)
{
    // Rows unknown to the current layout give an invalid index and no signal.
    const QModelIndex first = indexOfEntry(row, 0);
    if (first.isValid())
        Q_EMIT dataChanged(first, indexOfEntry(row, ColumnCount - 1));
}

QModelIndex ParameterItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // Top-level rows are groups and carry id 0.
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() == 0) {
        if (parent.row() >= m_groups.size() || row >= m_groups.at(parent.row()).rows.size())
            return {};
        // The id of an entry under a group is the group row plus 1, so it never collides with the
        // 0 of a group.
        return createIndex(row, column, quintptr(parent.row()) + 1);
    }
    // Under an entry, only whole variables have children (their record items).
    const int whole = entryRow(parent);
    if (whole < 0 || row >= m_children[std::size_t(whole)].size())
        return {};
    return createIndex(row, column, kEntryBase + quintptr(whole));
}

QModelIndex ParameterItemModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Ids below kEntryBase belong to entries in a group, whose parent is the group row id-1.
    if (child.internalId() < kEntryBase)
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    const int whole = int(child.internalId() - kEntryBase);
    const int g = m_groupOf[std::size_t(whole)];
    // An item's parent is its variable, found again through the variable's group and position.
    return createIndex(m_position[std::size_t(whole)], 0, quintptr(g) + 1);
}

int ParameterItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 has children, as tree views expect.
    if (parent.column() != 0)
        return 0;
    if (parent.internalId() == 0)
        return int(m_groups.at(parent.row()).rows.size());
    // Record items have no children.
    if (parent.internalId() >= kEntryBase)
        return 0;
    const int whole = entryRow(parent);
    return whole < 0 ? 0 : int(m_children[std::size_t(whole)].size());
}

int ParameterItemModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// Gives -1 for group rows and for rows outside the current layout.
int ParameterItemModel::entryRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return -1;
    if (index.internalId() < kEntryBase) {
        const Group& g = m_groups.at(int(index.internalId() - 1));
        return index.row() < g.rows.size() ? g.rows.at(index.row()) : -1;
    }
    const QList<int>& items = m_children[std::size_t(index.internalId() - kEntryBase)];
    return index.row() < items.size() ? items.at(index.row()) : -1;
}

const ParameterEntry* ParameterItemModel::entry(const QModelIndex& index) const
{
    const int row = entryRow(index);
    return row < 0 ? nullptr : &m_parameters->entry(row);
}

// The reverse of entryRow: m_position gives the row under the parent, and the parent's kind
// chooses the id.
QModelIndex ParameterItemModel::indexOfEntry(int row, int column) const
{
    if (row < 0 || row >= int(m_position.size()))
        return {};
    const ParameterEntry& e = m_parameters->entry(row);
    if (e.parent >= 0)
        return createIndex(m_position[std::size_t(row)], column, kEntryBase + quintptr(e.parent));
    return createIndex(m_position[std::size_t(row)], column,
                       quintptr(m_groupOf[std::size_t(row)]) + 1);
}

QString ParameterItemModel::stateText(const ParameterEntry& e) const
{
    QString text = ParameterEntry::stateText(e.state);
    // A failed request shows "failed: reason". An error on any other state is a refused write:
    // "read; not written: reason".
    if (!e.error.isEmpty())
        text += (e.state == ParameterEntry::State::Failed ? QStringLiteral(": ")
                                                          : QStringLiteral("; not written: ")) +
                e.error;
    if (!e.mismatch.isEmpty())
        text += QStringLiteral("; ") + e.mismatch;
    return text;
}

QString ParameterItemModel::toolTip(const ParameterEntry& e) const
{
    QStringList lines;
    // Description and default belong to the variable, so item rows leave them out, but they do
    // show the variable's access.
    if (!e.variable.description.isEmpty() && e.parent < 0)
        lines << e.variable.description;
    const DataType* type = e.type();
    if (type != nullptr) {
        lines << QStringLiteral("%1, %2").arg(type->typeName(),
                                              ParameterVariable::accessText(e.variable.access));
        if (type->kind == DataType::Kind::UInteger || type->kind == DataType::Kind::Integer) {
            lines << QStringLiteral("%1 to %2")
                         .arg(ValueCodec::minimum(*type).toString(),
                              ValueCodec::maximum(*type).toString());
        }
        for (const ValueRange& r : type->valueRanges)
            lines << QStringLiteral("allowed %1 to %2").arg(r.lower.toString(), r.upper.toString());
        for (const SingleValue& s : type->singleValues)
            lines << QStringLiteral("%1 = %2").arg(s.value.toString(), s.name);
    }
    if (!e.variable.defaultValue.isEmpty() && e.parent < 0)
        lines << QStringLiteral("default %1").arg(e.variable.defaultValue);
    return lines.join(QLatin1Char('\n'));
}

QVariant ParameterItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Group rows only show their name in the Name column.
    if (index.internalId() == 0) {
        if (role == Qt::DisplayRole && index.column() == NameColumn)
            return m_groups.at(index.row()).name;
        if (role == EntryRowRole)
            return -1;
        return {};
    }
    const int row = entryRow(index);
    if (row < 0)
        return {};
    const ParameterEntry& e = m_parameters->entry(row);
    if (role == EntryRowRole)
        return row;
    if (role == Qt::ToolTipRole)
        return toolTip(e);
    // Editors get the raw valueText even when the shown value is "no value".
    if (role == Qt::EditRole && index.column() == ValueColumn)
        return e.valueText;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        return e.name();
    case ValueColumn:
        return e.state == ParameterEntry::State::NoValue ? QStringLiteral("no value") : e.valueText;
    case UnitColumn:
        return e.variable.unit;
    case StateColumn:
        return stateText(e);
    case IndexColumn:
        // Item rows show the index and subindex, for example "0x40 / 2".
        return e.parent >= 0
                   ? QStringLiteral("0x%1 / %2")
                         .arg(QString::number(e.variable.index, 16).toUpper())
                         .arg(e.subindex)
                   : QStringLiteral("0x%1").arg(QString::number(e.variable.index, 16).toUpper());
    }
    return {};
}

bool ParameterItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = entryRow(index);
    if (row < 0 || role != Qt::EditRole || index.column() != ValueColumn)
        return false;
    // An empty refusal means ParameterModel accepted the write.
    const QString refusal = m_parameters->write(row, value.toString());
    if (!refusal.isEmpty()) {
        Q_EMIT writeRefused(row, refusal);
        return false;
    }
    return true;
}

Qt::ItemFlags ParameterItemModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    const ParameterEntry* e = entry(index);
    if (e != nullptr && index.column() == ValueColumn && e->writable()) {
        const DataType* type = e->type();
        // Records and arrays are edited through their item rows, not as a whole.
        if (type && type->kind != DataType::Kind::Record && type->kind != DataType::Kind::Array)
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant ParameterItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles follow the column order Name, Value, Unit, State, Index.
    static const char* const titles[ColumnCount] = {"Name", "Value", "Unit", "State", "Index"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section])
                                                 : QVariant();
}
