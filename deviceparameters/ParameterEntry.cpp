/*
 * Resolves one parameter row either to its whole variable or to a record item. item() is null for
 * whole-variable rows, and name, type and writable then fall back to the variable.
 */
#include "deviceparameters/ParameterEntry.h"

const RecordItem* ParameterEntry::item() const
{
    // Subindex 0 means the whole variable; without a type no item can be looked up.
    if (subindex == 0 || !variable.type)
        return nullptr;
    return variable.type->item(subindex);
}

QString ParameterEntry::name() const
{
    const RecordItem* i = item();
    if (i == nullptr)
        return variable.name;
    // An unnamed item is shown as, for example, "Subindex 3".
    return i->name.isEmpty() ? QStringLiteral("Subindex %1").arg(subindex) : i->name;
}

const DataType* ParameterEntry::type() const
{
    if (const RecordItem* i = item())
        return i->type.get();
    return variable.type.get();
}

bool ParameterEntry::writable() const
{
    // An item is writable only when its variable is writable and the item is not restricted to
    // "ro".
    if (!variable.writable())
        return false;
    const RecordItem* i = item();
    return i == nullptr || i->accessRights != QLatin1String("ro");
}

QString ParameterEntry::stateText(State state)
{
    switch (state) {
    case State::Unread:
        return QStringLiteral("unread");
    case State::Pending:
        return QStringLiteral("pending");
    case State::Read:
        return QStringLiteral("read");
    case State::Failed:
        return QStringLiteral("failed");
    case State::NoValue:
        return QStringLiteral("no value");
    }
    return {};
}
