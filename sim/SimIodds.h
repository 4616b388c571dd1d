#pragma once

#include "deviceparameters/IoddDocument.h"

// The IODDs written for the simulated devices, built into the simulated master, so that its
// devices answer their own parameters with the IODD's default values.
namespace SimIodds {

// The IODD of a device, or nullptr when none was written for it.
const IoddDocument* forDevice(quint16 vendorId, quint32 deviceId);

} // namespace SimIodds
