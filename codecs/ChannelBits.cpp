/*
 * Maps each channel of a device's one or two positions to a bit of the two 32-bit configuration
 * fields and back. gather() packs the selected box entries into Fields, and entries() unpacks
 * Fields into entries, both through bitOf(). valueOf() and putField() convert a field to and from
 * the little-endian bytes of a reply or a write.
 */
#include "codecs/ChannelBits.h"

#include <algorithm>

// A second position counts only when combined, and position 1 gets the bits it leaves: 30 and 10
// channels combined give channels(2) = 10 and channels(1) = 22.
ChannelBits::ChannelBits(int channels1, int channels2, bool combined)
    : m_combined(combined), m_channels1(0),
      m_channels2(combined ? std::clamp(channels2, 0, kMaxChannels) : 0)
{
    m_channels1 = std::clamp(channels1, 0, kMaxChannels - m_channels2);
}

int ChannelBits::channels(int position) const
{
    if (position == 1)
        return m_channels1;
    if (position == 2)
        return m_channels2;
    return 0;
}

int ChannelBits::bitOf(int position, int channel) const
{
    if (channel < 0 || channel >= channels(position))
        return -1;
    return position == 1 ? m_channels2 + channel : channel;
}

int ChannelBits::inputLength() const
{
    // Rounds up to whole bytes: 22 + 10 channels need 4 bytes, 3 channels need 1.
    return (m_channels1 + m_channels2 + 7) / 8;
}

int ChannelBits::outputLength() const
{
    return m_combined ? inputLength() : 2;
}

ChannelBits::Fields ChannelBits::gather(const QList<int>& entries1,
                                        const QList<int>& entries2) const
{
    Fields fields;
    const QList<int>* entries[2] = {&entries1, &entries2};
    for (int position = 1; position <= 2; ++position) {
        const QList<int>& list = *entries[position - 1];
        // Entries past the position's channels are ignored, and entries other than NC and Output
        // leave both bits clear.
        const int count = std::min<int>(channels(position), int(list.size()));
        for (int n = 0; n < count; ++n) {
            const quint32 mask = quint32(1) << bitOf(position, n);
            if (list.at(n) == kEntryNC)
                fields.inputs |= mask;
            else if (list.at(n) == kEntryOutput)
                fields.outputs |= mask;
        }
    }
    return fields;
}

QList<int> ChannelBits::entries(int position, const Fields& fields) const
{
    QList<int> result;
    for (int n = 0; n < channels(position); ++n) {
        const quint32 mask = quint32(1) << bitOf(position, n);
        if (fields.outputs & mask)
            result.append(kEntryOutput);
        else
            result.append((fields.inputs & mask) ? kEntryNC : 0);
    }
    return result;
}

quint32 ChannelBits::valueOf(const quint8* data, int len)
{
    quint32 value = 0;
    for (int i = 0; i < std::min(len, 4); ++i)
        value |= quint32(data[i]) << (8 * i);
    return value;
}

void ChannelBits::putField(quint32 field, int len, quint8* out)
{
    for (int i = 0; i < std::clamp(len, 0, 4); ++i)
        out[i] = quint8((field >> (8 * i)) & 0xFF);
}
