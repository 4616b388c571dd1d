// Every response decoder on any frame that passes the frame check.
#include "protocol/ResponseDecoder.h"

#include <cstddef>
#include <cstdint>

// Only frames that pass CheckFrame go on, so each decoder sees input the frame check already
// accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckFrame(data, size))
        return 0;
    const DecodedResponse r = DecodeResponse(data, size);
    // A port-function block must be no longer than kPortFunctionStoreLen and must end within the
    // input.
    if (r.kind == DecodedResponse::Kind::PortFunctionBlock &&
        (r.block.size > kPortFunctionStoreLen || r.block.data + r.block.size > data + size))
        __builtin_trap();
    IsduReadResult isdu;
    // The ISDU data length plus ten must not exceed the frame's size.
    if (DecodeIsduRead(data, size, &isdu) && std::size_t(10 + isdu.len) > size)
        __builtin_trap();
    IdentityRecord identity;
    if (DecodeIdentity(data, size, &identity) &&
        (identity.SerialNumber.size() > 16 || identity.AppSpecific.size() > 32 ||
         (identity.hasIdentity && size < 18)))
        __builtin_trap();
    (void)DecodeFrameText(data, size);
    return 0;
}
