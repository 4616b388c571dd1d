// A datagram from the network: envelope acceptance, frame check, decoding and storing.
#include "link/uProtocoProcessing.h"
#include "protocol/ResponseDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        CreateSlaveStationInfoList();
        return true;
    }();
    (void)once;
    const ByteView frame = AcceptDatagram(data, size);
    if (frame.data != nullptr)
        DataReceived(frame.data, frame.size);
    return 0;
}
