// The pin-configuration bit fields: any channel counts, box selections and reply bytes.
#include "codecs/ChannelBits.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Up to 40 selections, each from -2 to 4, so unknown and negative entries reach gather along with
// the known ones.
QList<int> selections(FuzzedDataProvider& in)
{
    QList<int> list;
    const int n = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < n; ++i)
        list.append(in.ConsumeIntegralInRange(-2, 4));
    return list;
}

// Only NC and Output are expected to survive gather and entries; every other selection, negative
// ones included, must come back as 0.
int shownEntry(int selected)
{
    return selected == ChannelBits::kEntryNC || selected == ChannelBits::kEntryOutput ? selected
                                                                                      : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // Any int, negative or huge, reaches the constructor as a channel count.
    const int channels1 = in.ConsumeIntegral<int>();
    const int channels2 = in.ConsumeIntegral<int>();
    const ChannelBits bits(channels1, channels2, in.ConsumeBool());

    quint32 used = 0;
    // Every channel of both positions must own a bit from 0 to 31 that no other channel has; used
    // collects them for the field check below.
    for (int position = 1; position <= 2; ++position) {
        for (int n = 0; n < bits.channels(position); ++n) {
            const int bit = bits.bitOf(position, n);
            if (bit < 0 || bit > 31 || (used & (quint32(1) << bit)) != 0)
                __builtin_trap();
            used |= quint32(1) << bit;
        }
        // A channel just outside either end, -1 or the count, must give -1.
        if (bits.bitOf(position, -1) != -1 || bits.bitOf(position, bits.channels(position)) != -1)
            __builtin_trap();
    }
    if (bits.inputLength() < 0 || bits.inputLength() > 4 || bits.outputLength() < 0 ||
        bits.outputLength() > 4)
        __builtin_trap();

    // Boxes to fields and back show what was selected.
    const QList<int> entries1 = selections(in);
    const QList<int> entries2 = selections(in);
    const ChannelBits::Fields fields = bits.gather(entries1, entries2);
    // No bit may be both input and output, and no bit may lie outside those assigned to channels.
    if ((fields.inputs & fields.outputs) != 0 || ((fields.inputs | fields.outputs) & ~used) != 0)
        __builtin_trap();
    const QList<int>* chosen[2] = {&entries1, &entries2};
    for (int position = 1; position <= 2; ++position) {
        const QList<int> shown = bits.entries(position, fields);
        if (shown.size() != bits.channels(position))
            __builtin_trap();
        // Only boxes that exist and were chosen are compared: selections past the channel count
        // are dropped, and boxes without a selection are not checked.
        const int n = std::min<int>(bits.channels(position), int(chosen[position - 1]->size()));
        for (int i = 0; i < n; ++i) {
            if (shown.at(i) != shownEntry(chosen[position - 1]->at(i)))
                __builtin_trap();
        }
    }

    // A reply of any length, and the field written back from its value.
    const std::vector<std::uint8_t> reply = in.ConsumeRemainingBytes<std::uint8_t>();
    // The reply length is capped at 255; the value is written into at most 4 bytes, and reading
    // those back must give the same value.
    const int len = int(std::min<std::size_t>(reply.size(), 255));
    const quint32 value = ChannelBits::valueOf(reply.data(), len);
    quint8 out[4] = {};
    ChannelBits::putField(value, len, out);
    if (ChannelBits::valueOf(out, std::min(len, 4)) != value)
        __builtin_trap();
    return 0;
}
