#pragma once

#include "configuration/MasterConfiguration.h"

#include <QByteArray>
#include <QString>

// Writes a configuration in the file format ConfigurationReader reads.
class ConfigurationWriter
{
public:
    static QByteArray toJson(const MasterConfiguration& configuration);
    // Written to a temporary file beside path and renamed over it, so that a failed write
    // leaves an earlier file untouched. False with *error set when anything fails.
    static bool writeFile(const QString& path, const MasterConfiguration& configuration,
                          QString* error);
};
