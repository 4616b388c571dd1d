#pragma once

#include "codecs/ChannelBits.h"

class TFrameSlave;

// The channel configuration of the frames on the "Visual  settings" page: boxes to bit
// fields and back. A position without a frame, and a box its frame lacks, take no part.
class PinConfiguration
{
public:
    static constexpr quint16 kInputIndex = 0x40;
    static constexpr quint16 kOutputIndex = 0x41;

    // frame1 and frame2 are the frames of position 1 and 2 (either may be null).
    PinConfiguration(const ChannelBits& bits, TFrameSlave* frame1, TFrameSlave* frame2);

    const ChannelBits& bits() const { return m_bits; }
    ChannelBits::Fields gather() const;
    // Selects in every taking-part box the entry of its bits; an entry the box's list lacks
    // leaves the box without a selection.
    void show(const ChannelBits::Fields& fields) const;

private:
    TFrameSlave* frameOf(int position) const;

    ChannelBits m_bits;
    TFrameSlave* m_frame1;
    TFrameSlave* m_frame2;
};
