// Decoded responses as the windows use them: the block into the port pages, an ISDU reply into
// the data field and the pin configuration, a device identity into the device model choice.
#include "codecs/ChannelBits.h"
#include "codecs/IsduText.h"
#include "codecs/PortFunctionBlock.h"
#include "devicedialog/DeviceModelTable.h"
#include "protocol/ResponseDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckFrame(data, size))
        return 0;
    const DecodedResponse r = DecodeResponse(data, size);
    if (r.kind == DecodedResponse::Kind::PortFunctionBlock) {
        quint8 store[kPortFunctionStoreLen] = {};
        std::memcpy(store, r.block.data, r.block.size);
        const PortFunctionBlock block = PortFunctionBlock::fromBytes(store, int(r.block.size));
        (void)block.toBytes();
    }
    IsduReadResult isdu;
    if (DecodeIsduRead(data, size, &isdu)) {
        const QString shown = BytestoHexString(isdu.data.data(), isdu.len);
        if (shown.size() != 2 * isdu.len)
            __builtin_trap();
        (void)ChannelBits::valueOf(isdu.data.data(), isdu.len);
    }
    IdentityRecord identity;
    if (r.kind == DecodedResponse::Kind::Identity && DecodeIdentity(data, size, &identity)) {
        const DeviceModel* model1 = DeviceModelTable::findFirst(identity.ProductID);
        const DeviceModel* model2 = DeviceModelTable::findSecond(identity.ProductID);
        const ChannelBits bits(model1 ? model1->channels : 0, model2 ? model2->channels : 0,
                               model2 != nullptr);
        if (bits.channels(1) + bits.channels(2) > ChannelBits::kMaxChannels)
            __builtin_trap();
    }
    return 0;
}
