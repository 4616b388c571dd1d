/*
 * Moves channel selections between the drop-down boxes of up to two device frames and the packed
 * bit fields of ChannelBits. gather reads each position's boxes in channel order and lets
 * ChannelBits pack the two lists, while show asks ChannelBits for each position's entries and
 * selects them. Positions are mapped to frames by frameOf.
 */
#include "devicedialog/PinConfiguration.h"

#include "devicedialog/TFrameSlave.h"

#include <QComboBox>

PinConfiguration::PinConfiguration(const ChannelBits& bits, TFrameSlave* frame1,
                                   TFrameSlave* frame2)
    : m_bits(bits), m_frame1(frame1), m_frame2(frame2)
{}

TFrameSlave* PinConfiguration::frameOf(int position) const
{
    // Any position other than 1 is treated as position 2.
    return position == 1 ? m_frame1 : m_frame2;
}

ChannelBits::Fields PinConfiguration::gather() const
{
    QList<int> entries[2];
    for (int position = 1; position <= 2; ++position) {
        const TFrameSlave* frame = frameOf(position);
        for (int n = 0; n < m_bits.channels(position); ++n) {
            const QComboBox* box = frame != nullptr ? frame->box(n) : nullptr;
            // A missing frame or box gives -1, the same value an unselected box reports, so both
            // are packed alike.
            entries[position - 1].append(box != nullptr ? box->currentIndex() : -1);
        }
    }
    // The first list always holds position 1's entries and the second holds position 2's.
    return m_bits.gather(entries[0], entries[1]);
}

void PinConfiguration::show(const ChannelBits::Fields& fields) const
{
    // The second position first, as its channels come first in the fields.
    for (int position = 2; position >= 1; --position) {
        const TFrameSlave* frame = frameOf(position);
        if (frame == nullptr)
            continue;
        const QList<int> entries = m_bits.entries(position, fields);
        for (int n = 0; n < int(entries.size()); ++n) {
            QComboBox* box = frame->box(n);
            if (box == nullptr)
                continue;
            // An entry past the end of the box's list selects -1, so the box shows no selection
            // rather than a wrong one.
            box->setCurrentIndex(entries.at(n) < box->count() ? entries.at(n) : -1);
        }
    }
}
