#pragma once

#include "traffic/TrafficRecord.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

// Device frames in words, for the traffic view and the frame trace. Pure and bounded: any
// bytes give one short line, long data is cut short with its size.
class FrameDescriber
{
public:
    enum class Kind
    {
        Registration,
        OrderNo,
        HardwareVersion,
        FirmwareVersion,
        Mac,
        Network,
        PortFunctionBlock,
        Isdu,
        Identity,
        Unknown,   // a well-formed frame of no kind the tool knows
        Malformed, // fails the frame check
    };

    struct Summary
    {
        Kind kind = Kind::Malformed;
        int port = -1; // ISDU and identity frames: the port index as on the wire and in the
                       // windows (0..7); -1 for the others
    };

    // Hex pairs shown before the data is cut short.
    static constexpr int kMaxHexBytes = 32;
    // Characters of a text shown before it is cut short.
    static constexpr int kMaxTextChars = 64;

    static Summary classify(const quint8* frame, std::size_t len);
    static QString describe(const quint8* frame, std::size_t len, TrafficDirection direction);
    // The device frame of a record: inside the SLMP envelope for UDP, else the bytes.
    static QString describe(const TrafficRecord& record);
    static Summary classify(const TrafficRecord& record);
    static QString kindName(Kind kind);
};
