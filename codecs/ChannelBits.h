#pragma once

#include <QList>
#include <QtGlobal>

// Where the channels of a device's one or two positions sit in its two 32-bit configuration
// fields (normally closed inputs, outputs). With two positions the second one comes first:
// its channel N is bit N, and channel N of the first position follows at bit channels(2) + N.
// Channels that would need bit 32 or above take no part.
class ChannelBits
{
public:
    static constexpr int kMaxChannels = 32;
    // Box entries: 0 "NO Input" (or "Output" in an output-only list), 1 "NC Input", 2 "Output".
    static constexpr int kEntryNC = 1;
    static constexpr int kEntryOutput = 2;

    struct Fields
    {
        quint32 inputs = 0;
        quint32 outputs = 0;
    };

    ChannelBits(int channels1, int channels2, bool combined);

    bool combined() const { return m_combined; }
    // Channels of position 1 or 2 that take part.
    int channels(int position) const;
    // Bit of channel N of a position; -1 when the channel takes no part.
    int bitOf(int position, int channel) const;

    // Data bytes of the two writes: a single position writes its input field by channel count
    // and a two-byte output field; two positions write both fields by their total count.
    int inputLength() const;
    int outputLength() const;

    // entries1/entries2: the selected entry of each box of the position (-1: none).
    Fields gather(const QList<int>& entries1, const QList<int>& entries2) const;
    // The entry each channel of the position shows for the two fields; an output bit wins.
    QList<int> entries(int position, const Fields& fields) const;

    // Little-endian value of a reply; bytes past the fourth cannot change 32 bits.
    static quint32 valueOf(const quint8* data, int len);
    // The low len bytes (at most four) of field, least significant first.
    static void putField(quint32 field, int len, quint8* out);

private:
    bool m_combined;
    int m_channels1;
    int m_channels2;
};
