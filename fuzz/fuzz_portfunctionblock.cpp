// The port-function block as the main window takes it from the link (any announced length,
// any bytes) and as it builds it from the edits (any typed text).
#include "codecs/PortFunctionBlock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Announced lengths run from -16 to 300, so negative lengths reach fromBytes along with large
    // ones.
    const int len = in.ConsumeIntegralInRange(-16, 300);
    const std::string typed = in.ConsumeRandomLengthString(64);
    const int byteCount = in.ConsumeIntegralInRange(-2, 6);
    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    // The buffer starts zeroed and takes at most its own size from the input, so bytes not
    // supplied read as 0.
    quint8 raw[PortFunctionBlock::kMaxLength] = {};
    if (!bytes.empty())
        std::memcpy(raw, bytes.data(), std::min<std::size_t>(bytes.size(), sizeof raw));

    const PortFunctionBlock block = PortFunctionBlock::fromBytes(raw, len);
    // Every code in every field must be between 0 and 3 whatever the bytes held.
    for (const auto& field : block.codes) {
        for (int code : field) {
            if (code < 0 || code > 3)
                __builtin_trap();
        }
    }
    for (const PortFunctionBlock::PortEntry& e : block.entries) {
        // With entries, a vendor ID must be 4 characters and a device ID 6; a serial number is
        // never longer than kSerialLength.
        if (block.hasEntries && (e.vendorId.size() != 4 || e.deviceId.size() != 6))
            __builtin_trap();
        if (e.serialNumber.size() > PortFunctionBlock::kSerialLength)
            __builtin_trap();
    }
    // What the pages show is written back unchanged.
    const QByteArray written = block.toBytes();
    // Written bytes are 224 long with entries and 32 without; reading them and writing again must
    // give the same bytes.
    if (written.size() != (block.hasEntries ? 224 : 32))
        __builtin_trap();
    const auto* w = reinterpret_cast<const quint8*>(written.constData());
    if (PortFunctionBlock::fromBytes(w, int(written.size())).toBytes() != written)
        __builtin_trap();

    // Edits hold whatever was typed or pasted.
    const QString text = QString::fromLatin1(typed.data(), qsizetype(typed.size()));
    const quint32 value = PortFunctionBlock::hexPairsValue(text, byteCount);
    // For a byteCount of 0 to 3 the value must fit that many bytes: with 2 it stays below 0x10000,
    // and with 0 it must be 0.
    if (byteCount >= 0 && byteCount < 4 && (value >> (8 * byteCount)) != 0)
        __builtin_trap();
    // A copy is filled with raw typed text in every entry and len as validation mode and first
    // code, values out of range, yet it must still write 224 bytes.
    PortFunctionBlock edited = block;
    edited.hasEntries = true;
    for (PortFunctionBlock::PortEntry& e : edited.entries) {
        e.vendorId = text;
        e.deviceId = text;
        e.serialNumber = text;
        e.validationMode = len;
    }
    edited.codes[0][0] = len;
    if (edited.toBytes().size() != 224)
        __builtin_trap();
    return 0;
}
