#pragma once

#include "devicedialog/FrameLayouts.h"

#include <QString>

// How the boxes of a frame are filled: the entry number is the channel setting.
enum class ChoiceKind
{
    None,
    DI,   // "NO Input", "NC Input"
    DO,   // "Output"
    DIDO, // "NO Input", "NC Input", "Output"
};

struct DeviceModel
{
    const char* productId;
    FrameKind frame;
    int channels;
    int ports;
    // "DI", "DO", "DIDO", or empty for a module without channels.
    const char* kind;
    ChoiceKind choices;
};

// The maker's IO-Link modules by product ID (exact, case-sensitive).
class DeviceModelTable
{
public:
    // A module on its own or in front of "with"; null for any other ID.
    static const DeviceModel* findFirst(const QString& productId);
    // Behind "with": the modules above and the extension modules.
    static const DeviceModel* findSecond(const QString& productId);
};
