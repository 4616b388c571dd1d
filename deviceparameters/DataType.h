#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

struct DataType;

// A choice of a type: the value as the type holds it (qlonglong, qulonglong, double or bool)
// and its name.
struct SingleValue
{
    QVariant value;
    QString name;
};

// An allowed interval, both ends included.
struct ValueRange
{
    QVariant lower;
    QVariant upper;
    QString name;
};

// One item of a record. Bit offsets count from the least significant end of the record.
struct RecordItem
{
    quint8 subindex = 0;
    int bitOffset = 0;
    std::shared_ptr<const DataType> type;
    QString name;
    QString description;
    QString defaultValue;
    // Empty: the variable's access rights.
    QString accessRights;
};

// An IO-Link data type as an IODD describes it. Values travel most significant octet first.
struct DataType
{
    enum class Kind
    {
        Boolean,
        UInteger,
        Integer,
        Float32,
        String,
        OctetString,
        Time,
        TimeSpan,
        Record,
        Array,
    };
    enum class Encoding
    {
        Utf8,
        Ascii,
    };

    static constexpr int kMaxBitLength = 64;
    // An ISDU answer carries at most 255 octets; larger types cannot be read at all.
    static constexpr int kMaxOctets = 255;

    Kind kind = Kind::OctetString;
    // UInteger, Integer: 1..64. Record: the whole record.
    int bitLength = 0;
    // String, OctetString: octets. For a String the longest text; shorter ones are valid.
    int fixedLength = 0;
    Encoding encoding = Encoding::Utf8;
    QList<SingleValue> singleValues;
    QList<ValueRange> valueRanges;
    QList<RecordItem> items;                 // Record
    std::shared_ptr<const DataType> element; // Array
    int count = 0;                           // Array
    bool subindexAccessSupported = true;     // Record, Array

    static DataType boolean();
    static DataType unsignedInteger(int bits);
    static DataType signedInteger(int bits);
    static DataType float32();
    static DataType string(int length, Encoding encoding = Encoding::Utf8);
    static DataType octetString(int length);

    bool isNumeric() const;
    // Octets of the whole value as it travels on its own.
    int octetLength() const;
    // Bits the value takes inside a record or an array.
    int packedBits() const;
    // "UIntegerT(12)", "StringT(32)", "RecordT(24)" ...
    QString typeName() const;
    const RecordItem* item(int subindex) const;
    // The name of a single value equal to value, or an empty text.
    QString choiceName(const QVariant& value) const;
};
