// The TCP byte stream cut into chunks of sizes the fuzzer chooses, through the reassembly
// buffer into the decoder.
#include "link/uProtocoProcessing.h"
#include "protocol/StreamReassembler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool once = [] {
        CreateSlaveStationInfoList();
        return true;
    }();
    (void)once;
    FuzzedDataProvider in(data, size);
    StreamReassembler reassembler;
    while (in.remaining_bytes() > 0) {
        const std::size_t chunk = in.ConsumeIntegralInRange<std::size_t>(1, 4200);
        const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(chunk);
        reassembler.feed(bytes.data(), bytes.size(),
                         [](const quint8* frame, std::size_t n) { DataReceived(frame, n); });
        if (reassembler.size() > StreamReassembler::kCapacity)
            __builtin_trap();
    }
    return 0;
}
