#pragma once

#include "configuration/MasterConfiguration.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes a configuration in the file format ConfigurationReader reads.
class ConfigurationWriter
{
public:
    // A configuration read from a master as a file can hold it. A cycle-time byte with the
    // reserved time base, which the reader refuses since a write would send it, is saved as 0
    // (automatic), and the raw block that holds it is left out; each such port adds a note.
    static MasterConfiguration storable(const MasterConfiguration& read, QStringList* notes);
    static QByteArray toJson(const MasterConfiguration& configuration);
    // Written to a temporary file beside path and renamed over it, so that a failed write
    // leaves an earlier file untouched. False with *error set when anything fails.
    static bool writeFile(const QString& path, const MasterConfiguration& configuration,
                          QString* error);
};
