#pragma once

#include "configuration/MasterConfiguration.h"

#include <QStringList>

#include <array>

// What a whole read of a master found: its configuration, plus what writing it back needs
// that a configuration file does not keep.
struct MasterReading
{
    MasterConfiguration configuration;
    // Data bytes of each port's pin-configuration fields as its device answered them; a write
    // sends the same number of bytes. 0 where the field was not read.
    std::array<int, MasterConfiguration::kPortCount> inputBytes{};
    std::array<int, MasterConfiguration::kPortCount> outputBytes{};
    // Vendor and device ID of each port's device (Direct Parameter Page 1); 0 when unknown.
    std::array<quint16, MasterConfiguration::kPortCount> vendorIds{};
    std::array<quint32, MasterConfiguration::kPortCount> deviceIds{};
    // What could not be read and was left out, for the user.
    QStringList notes;
};
