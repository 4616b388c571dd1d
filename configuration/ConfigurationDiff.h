#pragma once

#include "configuration/ConfigurationChange.h"
#include "configuration/MasterConfiguration.h"

#include <QList>

// Every field in which a file's configuration differs from a master's, in a fixed order:
// master identity, network, then port by port its block fields and its device.
class ConfigurationDiff
{
public:
    static QList<ConfigurationChange> compare(const MasterConfiguration& file,
                                              const MasterConfiguration& master);
};
