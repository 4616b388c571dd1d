#pragma once

#include <QString>

// What one port holds, as one identity read and a DeviceStatus read show it.
struct PortStatus
{
    enum class State
    {
        Unknown, // not read, or the read went unanswered
        Empty,
        Present,
        Problem, // a device whose DeviceStatus is not 0
    };
    State state = State::Unknown;
    QString productId;
    int deviceStatus = -1; // ISDU 0x24; -1 when not read or not answered
    QString deviceStatusText;
};
