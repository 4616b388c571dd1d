#pragma once

#include <QString>
#include <QtGlobal>

// One field that differs between a configuration file and a master. A null value text means
// that side does not have the item (no network settings read, no device, a parameter the other
// side does not list).
struct ConfigurationChange
{
    // In the order a safe apply writes them, except Master, which is never written.
    enum class Section
    {
        Master,
        Block,
        Device,
        PinConfiguration,
        Parameter,
        Network,
    };

    Section section = Section::Master;
    // 0..7, or -1 for the master as a whole.
    int port = -1;
    // The item's name in the file, relative to the port: "validation.deviceId",
    // "device.parameters[64.0]", "device" (a device on one side only, shown as its vendor and
    // product ID), or for the master "master.orderNumber", "network.ip".
    QString field;
    QString fileValue;
    QString masterValue;
    // For Parameter: the address and the parameter's name.
    quint16 index = 0;
    quint8 subindex = 0;
    QString name;

    bool operator==(const ConfigurationChange&) const = default;
};
