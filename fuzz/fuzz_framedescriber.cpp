// The traffic view's description of any bytes, in both directions and inside a datagram.
#include "traffic/FrameDescriber.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // For either direction the description must be one non-empty line of at most 400 characters.
    for (const auto direction : {TrafficDirection::Sent, TrafficDirection::Received}) {
        const QString text = FrameDescriber::describe(data, size, direction);
        if (text.isEmpty() || text.size() > 400 || text.contains(QLatin1Char('\n')))
            __builtin_trap();
        const FrameDescriber::Summary s = FrameDescriber::classify(data, size);
        // The port a frame is classified under must fit a byte.
        if (s.port > 255)
            __builtin_trap();
    }
    TrafficRecord record;
    // The size's parity picks the transport, so both UDP and TCP descriptions get inputs from one
    // corpus.
    record.transport = size % 2 == 0 ? TrafficTransport::Udp : TrafficTransport::Tcp;
    record.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    if (FrameDescriber::describe(record).isEmpty())
        __builtin_trap();
    return 0;
}
