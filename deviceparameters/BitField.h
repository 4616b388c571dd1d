#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bit fields of values that travel most significant octet first. Bit 0 is the least
// significant bit of the last octet.
namespace BitField {

// All ones in the low bits (bits 0..64).
quint64 mask(int bits);
// Big-endian number of up to 8 octets.
quint64 toUnsigned(const QByteArray& octets);
// The low octets*8 bits of value, most significant octet first (octets 0..8).
QByteArray fromUnsigned(quint64 value, int octets);
// Bits [bitOffset, bitOffset + bitCount) of data as ceil(bitCount / 8) octets, most
// significant first. Empty when the field does not lie inside data.
QByteArray extract(const QByteArray& data, int bitOffset, int bitCount);
// Puts the low bitCount bits of field (big-endian) at bitOffset; false, data untouched, when
// the field does not lie inside data or field is shorter than the bits.
bool insert(QByteArray& data, int bitOffset, int bitCount, const QByteArray& field);

} // namespace BitField
