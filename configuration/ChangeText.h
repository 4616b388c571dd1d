#pragma once

#include "configuration/ConfigurationChange.h"

#include <QString>

// How the configuration dialogs name a change's port, field and values.
namespace ChangeText {

// "Master" for -1, otherwise "Port N" with the number the windows use (0-7).
QString port(int port);
// The field's name in the file, with a parameter's name after it when known.
QString field(const ConfigurationChange& change);
// A side without the item shows as "(none)".
QString value(const QString& text);

} // namespace ChangeText
