/*
 * Formats a change's port, field and values for the dialogs.
 */
#include "configuration/ChangeText.h"

namespace ChangeText {

QString port(int port)
{
    return port < 0 ? QStringLiteral("Master") : QStringLiteral("Port %1").arg(port);
}

QString field(const ConfigurationChange& change)
{
    if (change.name.isEmpty())
        return change.field;
    return change.field + QStringLiteral(" (") + change.name + QLatin1Char(')');
}

QString value(const QString& text)
{
    // Only a null text becomes (none); an empty one stays blank.
    return text.isNull() ? QStringLiteral("(none)") : text;
}

} // namespace ChangeText
