#pragma once

#include "deviceparameters/ParameterVariable.h"

#include <QByteArray>
#include <QString>

// The live state of one row of the parameter list: a whole variable (subindex 0) or one item
// of a record variable.
struct ParameterEntry
{
    enum class State
    {
        Unread,
        Pending,
        Read,
        Failed,
        NoValue,
    };

    ParameterVariable variable;
    // 0 for the whole variable; the item's subindex for a record item.
    quint8 subindex = 0;
    // Row of the whole variable for an item row; -1 for a whole variable.
    int parent = -1;
    State state = State::Unread;
    // The octets last read (whole variable rows only).
    QByteArray octets;
    QString valueText;
    // Why the last request failed or the last write was refused.
    QString error;
    // Set when a read-back differed from what was written.
    QString mismatch;

    QString name() const;
    // The type of this row: the variable's, or the record item's.
    const DataType* type() const;
    const RecordItem* item() const;
    bool writable() const;
    static QString stateText(State state);
};
