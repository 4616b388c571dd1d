/*
 * Supplies the default devices on the simulated master's ports and reads the master catalogue to
 * tell which kind of channels a model has.
 */
#include "sim/SimConfig.h"

#include "catalogue/Catalogue.h"

std::array<SimDevice, SimConfig::kPortCount> SimConfig::demoDevices()
{
    // Indices 5 to 7 keep default-constructed SimDevice values, the same value fromDescription
    // gives for "none".
    std::array<SimDevice, kPortCount> devices;
    devices[0] = SimDevice::maker(QStringLiteral("QS0410"));
    devices[0].setInputBits(0x05);
    devices[1] = SimDevice::maker(QStringLiteral("QS1310"));
    devices[1].setOutputBits(0x0001);
    devices[1].setInputBits(0x0002);
    devices[2] = SimDevice::maker(QStringLiteral("QS1310 with QS0410"));
    devices[3] = SimDevice::maker(QStringLiteral("QS1712"));
    devices[4] = SimDevice::foreign(0x0001, QStringLiteral("PS-100 pressure sensor"));
    return devices;
}

QString SimConfig::channelKind(const QString& orderNo)
{
    // The catalogue tables are process-wide; borrow them when the tool's side already has
    // them, and leave things as they were otherwise.
    const bool ownTables = msInfoList == nullptr;
    // Loads the tables only when nobody has them and unloads them again after the lookup.
    if (ownTables)
        InitMasterStationInfo();
    const int index = FindMasterStationIndex(orderNo);
    const QString kind = index >= 0 ? msInfoList->at(index).Func : QStringLiteral("IOLink");
    if (ownTables)
        UnInitMasterStationInfo();
    return kind;
}

int SimConfig::portFunctionBlockLength(const QString& orderNo)
{
    // Example: an order number missing from the catalogue counts as IOLink and gives 224.
    return channelKind(orderNo) == QLatin1String("IOLink") ? 224 : 32;
}
