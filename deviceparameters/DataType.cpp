/*
 * Factory functions build a DataType, setting only the fields their kind uses while the others
 * keep their defaults. octetLength gives the size of a value on its own, and packedBits gives its
 * size inside a record or an array. The two differ for Boolean, which is one octet alone and one
 * bit packed, and for integers and records, whose packed size is their exact bit length. typeName,
 * item and choiceName describe a type or search its items and choices.
 */
#include "deviceparameters/DataType.h"

DataType DataType::boolean()
{
    DataType t;
    t.kind = Kind::Boolean;
    return t;
}

DataType DataType::unsignedInteger(int bits)
{
    DataType t;
    t.kind = Kind::UInteger;
    t.bitLength = bits;
    return t;
}

DataType DataType::signedInteger(int bits)
{
    DataType t;
    t.kind = Kind::Integer;
    t.bitLength = bits;
    return t;
}

DataType DataType::float32()
{
    DataType t;
    t.kind = Kind::Float32;
    return t;
}

DataType DataType::string(int length, Encoding encoding)
{
    DataType t;
    t.kind = Kind::String;
    t.fixedLength = length;
    t.encoding = encoding;
    return t;
}

DataType DataType::octetString(int length)
{
    DataType t;
    t.kind = Kind::OctetString;
    t.fixedLength = length;
    return t;
}

bool DataType::isNumeric() const
{
    return kind == Kind::UInteger || kind == Kind::Integer || kind == Kind::Float32;
}

int DataType::octetLength() const
{
    switch (kind) {
    case Kind::Boolean:
        return 1;
    case Kind::UInteger:
    case Kind::Integer:
    case Kind::Record:
        // Rounds up to whole octets: UIntegerT(12) travels in 2 octets.
        return (bitLength + 7) / 8;
    case Kind::Float32:
        return 4;
    case Kind::String:
    case Kind::OctetString:
        return fixedLength;
    case Kind::Time:
    case Kind::TimeSpan:
        return 8;
    case Kind::Array:
        // Elements are packed by packedBits: 10 booleans take 10 bits, so 2 octets, and 3
        // UIntegerT(12) take 36 bits, so 5 octets. qint64 keeps count times bits from overflowing
        // int. Without an element the length is 0.
        return element ? int((qint64(count) * element->packedBits() + 7) / 8) : 0;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

int DataType::packedBits() const
{
    switch (kind) {
    case Kind::Boolean:
        return 1;
    case Kind::UInteger:
    case Kind::Integer:
    case Kind::Record:
        return bitLength;
    default:
        // Every other kind packs as whole octets, so Float32 takes 32 bits.
        return octetLength() * 8;
    }
}

QString DataType::typeName() const
{
    switch (kind) {
    case Kind::Boolean:
        return QStringLiteral("BooleanT");
    case Kind::UInteger:
        return QStringLiteral("UIntegerT(%1)").arg(bitLength);
    case Kind::Integer:
        return QStringLiteral("IntegerT(%1)").arg(bitLength);
    case Kind::Float32:
        return QStringLiteral("Float32T");
    case Kind::String:
        return QStringLiteral("StringT(%1)").arg(fixedLength);
    case Kind::OctetString:
        return QStringLiteral("OctetStringT(%1)").arg(fixedLength);
    case Kind::Time:
        return QStringLiteral("TimeT");
    case Kind::TimeSpan:
        return QStringLiteral("TimeSpanT");
    case Kind::Record:
        return QStringLiteral("RecordT(%1)").arg(bitLength);
    case Kind::Array:
        // The element's name is built recursively; an array without an element shows "?".
        return QStringLiteral("ArrayT(%1 x %2)")
            .arg(count)
            .arg(element ? element->typeName() : QStringLiteral("?"));
    }
    return {};
}

const RecordItem* DataType::item(int subindex) const
{
    // The first item with the subindex is returned; a later duplicate is never found.
    for (const RecordItem& i : items) {
        if (i.subindex == subindex)
            return &i;
    }
    return nullptr;
}

QString DataType::choiceName(const QVariant& value) const
{
    for (const SingleValue& choice : singleValues) {
        // The first equal choice wins; an empty text means no choice matched.
        if (choice.value == value)
            return choice.name;
    }
    return {};
}
