/*
 * Reads and writes bit fields in big-endian octet arrays, where bit 0 is the least significant bit
 * of the last octet. extract and insert first check with fits that the field lies inside data.
 * They then copy one bit at a time through bitAt and setBitAt, which turn a bit number into an
 * octet and a bit position. extract takes a shortcut with mid when the field starts and ends on
 * octet boundaries.
 */
#include "deviceparameters/BitField.h"

namespace {

bool bitAt(const QByteArray& data, qint64 bit)
{
    // Counts octets from the end: in 3 octets, bit 10 is octet 3-1-1 = 1, bit 2 of it.
    const qint64 octet = data.size() - 1 - bit / 8;
    return (quint8(data.at(octet)) >> (bit % 8)) & 1;
}

void setBitAt(QByteArray& data, qint64 bit, bool on)
{
    const qint64 octet = data.size() - 1 - bit / 8;
    const quint8 m = quint8(1u << (bit % 8));
    quint8 value = quint8(data.at(octet));
    value = on ? quint8(value | m) : quint8(value & ~m);
    data[octet] = char(value);
}

bool fits(const QByteArray& data, int bitOffset, int bitCount)
{
    return bitOffset >= 0 && bitCount >= 0 &&
           qint64(bitOffset) + bitCount <= qint64(data.size()) * 8;
}

} // namespace

namespace BitField {

quint64 mask(int bits)
{
    if (bits <= 0)
        return 0;
    // Shifting a 64-bit value by 64 is undefined, so 64 and more give all ones directly.
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

quint64 toUnsigned(const QByteArray& octets)
{
    quint64 value = 0;
    // Only the last 8 octets count: with 10 octets the loop starts at index 2 and drops the two
    // high octets.
    const qsizetype first = octets.size() > 8 ? octets.size() - 8 : 0;
    for (qsizetype i = first; i < octets.size(); ++i)
        value = (value << 8) | quint8(octets.at(i));
    return value;
}

QByteArray fromUnsigned(quint64 value, int octets)
{
    // The length is clamped to 0..8; value 0x1234 with 3 octets gives 00 12 34.
    QByteArray out(qBound(0, octets, 8), '\0');
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        out[i] = char(value & 0xFF);
        value >>= 8;
    }
    return out;
}

QByteArray extract(const QByteArray& data, int bitOffset, int bitCount)
{
    if (!fits(data, bitOffset, bitCount))
        return {};
    QByteArray field((bitCount + 7) / 8, '\0');
    if (bitOffset % 8 == 0 && bitCount % 8 == 0) {
        // With offset 8 and count 16 in 4 octets, start is 4-3 = 1, so octets 1 and 2 are
        // returned.
        const qsizetype start = data.size() - (bitOffset + bitCount) / 8;
        return data.mid(start, bitCount / 8);
    }
    // Field bit i comes from data bit offset+i, so the result is right-aligned and the unused high
    // bits of its first octet stay zero.
    for (int i = 0; i < bitCount; ++i)
        setBitAt(field, i, bitAt(data, qint64(bitOffset) + i));
    return field;
}

bool insert(QByteArray& data, int bitOffset, int bitCount, const QByteArray& field)
{
    // field must supply at least bitCount bits; only its low bitCount bits are used.
    if (!fits(data, bitOffset, bitCount) || qint64(field.size()) * 8 < bitCount)
        return false;
    for (int i = 0; i < bitCount; ++i)
        setBitAt(data, qint64(bitOffset) + i, bitAt(field, i));
    return true;
}

} // namespace BitField
