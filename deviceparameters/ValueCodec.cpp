/*
 * Converts between the octets of an ISDU value and a typed value with display text, and from
 * entered text back to octets, driven by a DataType. decode checks the length of fixed-size kinds
 * and dispatches by kind; records and arrays are decoded item by item through slotOf and
 * BitField::extract. encode parses text, checks it against bit length, choices and ranges, and
 * refuses records and arrays as a whole. Those are written with replaceItem, which needs the
 * current whole value and puts one packed field into it.
 */
#include "deviceparameters/ValueCodec.h"

#include "deviceparameters/BitField.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <bit>
#include <cmath>
#include <limits>

namespace {

using Kind = DataType::Kind;

// Seconds between 1900-01-01 and 1970-01-01; TimeT counts from 1900 and wraps in 2036.
constexpr qint64 kSeconds1900To1970 = 2208988800LL;
constexpr quint32 kTimeEraStart = 0x9DFF4400; // 1984-01-01
// TimeSpan values and Time fractions count units of 1/2^32 second.
constexpr double kTwoTo32 = 4294967296.0;

DecodedValue failed(const QString& error)
{
    DecodedValue d;
    d.error = error;
    return d;
}

DecodedValue decoded(const QVariant& value, const QString& text)
{
    DecodedValue d;
    d.ok = true;
    d.value = value;
    d.text = text;
    return d;
}

EncodedValue refused(const QString& reason)
{
    EncodedValue e;
    e.reason = reason;
    return e;
}

EncodedValue encoded(const QByteArray& octets)
{
    EncodedValue e;
    e.ok = true;
    e.octets = octets;
    return e;
}

// "1 octet" for one, "3 octets" for three.
QString octetCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 octet") : QStringLiteral("%1 octets").arg(n);
}

// Puts a matching choice name first, e.g. "locked (true)" for a flag whose true value is named
// locked.
QString withChoice(const DataType& type, const QVariant& value, const QString& text)
{
    const QString name = type.choiceName(value);
    return name.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(name, text);
}

// Text follows the stored variant type; doubles keep 7 significant digits.
QString numberText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 7);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

// Both unsigned compares as unsigned, any double compares as double, and all else as signed
// 64-bit; a ULongLong choice of 3 against a LongLong value of 3 takes the signed path and compares
// equal.
int compareNumbers(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::ULongLong && b.typeId() == QMetaType::ULongLong) {
        const quint64 x = a.toULongLong(), y = b.toULongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const qint64 x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Empty when the value is allowed by the type's choices and ranges.
QString constraintProblem(const DataType& type, const QVariant& value)
{
    if (type.singleValues.isEmpty() && type.valueRanges.isEmpty())
        return {};
    // The first matching choice or range allows the value; if none matches, every choice and range
    // is listed, e.g. "7 is not allowed; allowed: 0, 1, 10 to 20".
    QStringList allowed;
    for (const SingleValue& choice : type.singleValues) {
        if (compareNumbers(choice.value, value) == 0)
            return {};
        allowed.append(numberText(choice.value));
    }
    for (const ValueRange& range : type.valueRanges) {
        if (compareNumbers(range.lower, value) <= 0 && compareNumbers(value, range.upper) <= 0)
            return {};
        allowed.append(
            QStringLiteral("%1 to %2").arg(numberText(range.lower), numberText(range.upper)));
    }
    return QStringLiteral("%1 is not allowed; allowed: %2")
        .arg(numberText(value), allowed.join(QStringLiteral(", ")));
}

DecodedValue decodeNumber(const DataType& type, const QByteArray& octets)
{
    const quint64 raw = BitField::toUnsigned(octets) & BitField::mask(type.bitLength);
    if (type.kind == Kind::UInteger) {
        const QVariant value = QVariant::fromValue<qulonglong>(raw);
        return decoded(value, withChoice(type, value, QString::number(raw)));
    }
    quint64 bits = raw;
    // Below 64 bits a set top bit is extended through the bits outside the mask, so an 8-bit 0xFE
    // reads as -2; at 64 bits the raw bits are taken as they are.
    if (type.bitLength < 64 && (raw >> (type.bitLength - 1)) & 1)
        bits |= ~BitField::mask(type.bitLength);
    const qint64 signedValue = std::bit_cast<qint64>(bits);
    const QVariant value = QVariant::fromValue<qlonglong>(signedValue);
    return decoded(value, withChoice(type, value, QString::number(signedValue)));
}

DecodedValue decodeText(const DataType& type, const QByteArray& octets)
{
    // Only a text longer than its fixed length fails; a shorter one is accepted.
    if (type.fixedLength > 0 && octets.size() > type.fixedLength)
        return failed(QStringLiteral("%1 for a text of at most %2")
                          .arg(octetCount(octets.size()), octetCount(type.fixedLength)));
    // The text ends at the first NUL, so "AB" followed by two zero octets reads as "AB".
    const qsizetype end = octets.indexOf('\0');
    const QByteArray used = end < 0 ? octets : octets.left(end);
    const QString text = type.encoding == DataType::Encoding::Ascii ? QString::fromLatin1(used)
                                                                    : QString::fromUtf8(used);
    return decoded(text, text);
}

DecodedValue decodeTime(const QByteArray& octets)
{
    qint64 seconds = qint64(BitField::toUnsigned(octets.left(4)));
    // Seconds below the era start are taken as lying after the 32-bit counter wrapped, so they
    // move 2^32 seconds on.
    if (seconds < kTimeEraStart)
        seconds += qint64(1) << 32;
    const quint64 fraction = BitField::toUnsigned(octets.mid(4, 4));
    // The four-octet fraction times 1000, shifted right by 32, gives milliseconds, e.g. 0x80000000
    // gives 500 ms; the product stays below 2^42.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds - kSeconds1900To1970, Qt::UTC)
                               .addMSecs(qint64(fraction * 1000 >> 32));
    return decoded(time, time.toString(Qt::ISODateWithMs));
}

DecodedValue decodeTimeSpan(const QByteArray& octets)
{
    // A fixed-point count of 1/2^32 seconds, e.g. 0x0000000180000000 gives "1.500000 s".
    const double seconds = double(BitField::toUnsigned(octets)) / kTwoTo32;
    return decoded(seconds, QStringLiteral("%1 s").arg(QString::number(seconds, 'f', 6)));
}

// One packed record item or array element.
DecodedValue decodePacked(const DataType& type, const QByteArray& field)
{
    // A packed boolean is tested for any nonzero bit, unlike a whole boolean, which must be 00 or
    // FF.
    if (type.kind == Kind::Boolean) {
        const bool on = BitField::toUnsigned(field) != 0;
        return decoded(on, withChoice(type, on, numberText(on)));
    }
    return ValueCodec::decode(type, field);
}

// A slot with a null type means the subindex does not exist.
struct Slot
{
    const DataType* type = nullptr;
    int bitOffset = 0;
    QString name;
};

Slot slotOf(const DataType& type, int subindex)
{
    if (type.kind == Kind::Record) {
        if (const RecordItem* item = type.item(subindex); item && item->type)
            return {item->type.get(), item->bitOffset, item->name};
    } else if (type.kind == Kind::Array && type.element && subindex >= 1 &&
               subindex <= type.count) {
        const int bits = type.element->packedBits();
        // Array element 1 takes the highest bits: with 4 elements of 8 bits, subindex 1 sits at
        // offset 24 and subindex 4 at offset 0.
        return {type.element.get(), (type.count - subindex) * bits, QString::number(subindex)};
    }
    return {};
}

DecodedValue decodeComposite(const DataType& type, const QByteArray& octets)
{
    QVariantList values;
    QStringList texts;
    const bool record = type.kind == Kind::Record;
    const int n = record ? int(type.items.size()) : type.count;
    for (int i = 0; i < n; ++i) {
        const int subindex = record ? type.items.at(i).subindex : i + 1;
        const DecodedValue item = ValueCodec::decodeItem(type, octets, subindex);
        // The first item that fails ends the whole decode, with its subindex put in front of the
        // error.
        if (!item.ok)
            return failed(QStringLiteral("item %1: %2").arg(subindex).arg(item.error));
        values.append(item.value);
        // Record text reads "name=value" joined by "; ", using the subindex for an unnamed item;
        // arrays read "[a, b]".
        texts.append(record ? QStringLiteral("%1=%2").arg(type.items.at(i).name.isEmpty()
                                                              ? QString::number(subindex)
                                                              : type.items.at(i).name,
                                                          item.text)
                            : item.text);
    }
    const QString text = record ? texts.join(QStringLiteral("; "))
                                : QStringLiteral("[%1]").arg(texts.join(QStringLiteral(", ")));
    return decoded(values, text);
}

// A "0x" prefix in either case means hexadecimal, so "0x1F" gives 31; otherwise the text is
// decimal.
bool parseUnsigned(const QString& text, quint64* value)
{
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = text.mid(2).toULongLong(&ok, 16);
    else
        *value = text.toULongLong(&ok, 10);
    return ok;
}

EncodedValue encodeInteger(const DataType& type, const QString& text)
{
    QVariant value;
    const QString trimmed = text.trimmed();
    // Choice names match without regard to case; when several match, the last one wins.
    for (const SingleValue& choice : type.singleValues) {
        if (choice.name.compare(trimmed, Qt::CaseInsensitive) == 0)
            value = choice.value;
    }
    const quint64 mask = BitField::mask(type.bitLength);
    if (!value.isValid() && type.kind == Kind::UInteger) {
        quint64 v = 0;
        // Checked before parsing so the message says the number is negative rather than not a
        // whole number.
        if (trimmed.startsWith(QLatin1Char('-')))
            return refused(QStringLiteral("%1 must not be negative").arg(trimmed));
        if (!parseUnsigned(trimmed, &v))
            return refused(QStringLiteral("\"%1\" is not a whole number").arg(trimmed));
        if (v > mask)
            return refused(
                QStringLiteral("%1 is above %2, the largest value of %3 bits")
                    .arg(trimmed, QString::number(mask), QString::number(type.bitLength)));
        value = QVariant::fromValue<qulonglong>(v);
    } else if (!value.isValid()) {
        bool ok = false;
        // Signed input is decimal only; a "0x" prefix is refused.
        const qint64 v = trimmed.toLongLong(&ok, 10);
        if (!ok)
            return refused(QStringLiteral("\"%1\" is not a whole number").arg(trimmed));
        const qlonglong low = ValueCodec::minimum(type).toLongLong();
        const qlonglong high = ValueCodec::maximum(type).toLongLong();
        // The limits follow the bit length, e.g. -128 to 127 for 8 bits.
        if (v < low || v > high)
            return refused(QStringLiteral("%1 is outside %2 to %3, the range of %4 bits")
                               .arg(trimmed)
                               .arg(low)
                               .arg(high)
                               .arg(type.bitLength));
        value = QVariant::fromValue<qlonglong>(v);
    }
    // A value picked by choice name still goes through the choice and range check.
    if (const QString problem = constraintProblem(type, value); !problem.isEmpty())
        return refused(problem);
    // Signed values are masked in two's complement, so -2 in 8 bits becomes FE, laid out in the
    // type's octet length.
    const quint64 raw = type.kind == Kind::UInteger ? value.toULongLong()
                                                    : std::bit_cast<quint64>(value.toLongLong());
    return encoded(BitField::fromUnsigned(raw & mask, type.octetLength()));
}

EncodedValue encodeFloat(const DataType& type, const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Infinity and NaN are refused, as is anything that fails to parse.
    if (!ok || !std::isfinite(v))
        return refused(QStringLiteral("\"%1\" is not a number").arg(text.trimmed()));
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        return refused(QStringLiteral("%1 does not fit a 32-bit float").arg(text.trimmed()));
    const float f = float(v);
    // The constraint check sees the value after rounding to float, the value actually sent.
    if (const QString problem = constraintProblem(type, double(f)); !problem.isEmpty())
        return refused(problem);
    return encoded(BitField::fromUnsigned(std::bit_cast<quint32>(f), 4));
}

EncodedValue encodeBoolean(const DataType& type, const QString& text)
{
    const QString t = text.trimmed();
    // Choice names come first; a whole boolean is written as FF or 00.
    for (const SingleValue& choice : type.singleValues) {
        if (choice.name.compare(t, Qt::CaseInsensitive) == 0)
            return encoded(QByteArray(1, choice.value.toBool() ? char(0xFF) : '\0'));
    }
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return encoded(QByteArray(1, char(0xFF)));
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return encoded(QByteArray(1, '\0'));
    return refused(QStringLiteral("\"%1\" is neither true nor false").arg(t));
}

EncodedValue encodeString(const DataType& type, const QString& text)
{
    QByteArray octets;
    if (type.encoding == DataType::Encoding::Ascii) {
        // Only printable characters 0x20 to 0x7E pass.
        for (QChar ch : text) {
            if (ch.unicode() > 0x7E || ch.unicode() < 0x20)
                return refused(
                    QStringLiteral("\"%1\" is not a US-ASCII character").arg(QString(ch)));
        }
        octets = text.toLatin1();
    } else {
        octets = text.toUtf8();
    }
    // The limit counts encoded octets, so in UTF-8 "é" takes 2.
    if (type.fixedLength > 0 && octets.size() > type.fixedLength)
        return refused(QStringLiteral("the text takes %1, at most %2 fit")
                           .arg(octetCount(octets.size()), octetCount(type.fixedLength)));
    return encoded(octets);
}

EncodedValue encodeOctets(const DataType& type, const QString& text)
{
    // A "0x" prefix and spaces are allowed, so "0x01 ab" gives 01 AB. Unlike a string, a
    // fixed-length octet string must have exactly that length.
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    digits.remove(QLatin1Char(' '));
    if (digits.size() % 2 != 0)
        return refused(QStringLiteral("hexadecimal octets need an even number of digits"));
    for (QChar ch : digits) {
        if (!ch.isDigit() && !QStringLiteral("abcdefABCDEF").contains(ch))
            return refused(QStringLiteral("\"%1\" is not a hexadecimal digit").arg(QString(ch)));
    }
    const QByteArray octets = QByteArray::fromHex(digits.toLatin1());
    if (type.fixedLength > 0 && octets.size() != type.fixedLength)
        return refused(QStringLiteral("%1 given, exactly %2 needed")
                           .arg(octetCount(octets.size()), octetCount(type.fixedLength)));
    return encoded(octets);
}

EncodedValue encodeTime(const QString& text)
{
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return refused(QStringLiteral("\"%1\" is not a date and time like 2024-05-01T12:00:00")
                           .arg(text.trimmed()));
    // A text without an offset is taken as UTC; setTimeZone keeps the date and time as entered.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 seconds = ms / 1000 + kSeconds1900To1970;
    // Only the 2^32 seconds from the era start are accepted, the same window decodeTime maps back
    // to, so a written time reads back the same.
    if (seconds < kTimeEraStart || seconds >= (qint64(1) << 32) + kTimeEraStart)
        return refused(QStringLiteral("the time must lie between 1984 and 2120"));
    // Milliseconds become units of 2^-32 s, e.g. 500 ms gives 0x80000000.
    const quint64 fraction = (quint64(ms % 1000) << 32) / 1000;
    return encoded(BitField::fromUnsigned(quint32(seconds), 4) +
                   BitField::fromUnsigned(fraction, 4));
}

EncodedValue encodeTimeSpan(const QString& text)
{
    QString t = text.trimmed();
    // A trailing "s" is optional: "1.5 s" gives 1.5, written as 0x0000000180000000 in eight
    // octets.
    if (t.endsWith(QLatin1Char('s')))
        t.chop(1);
    bool ok = false;
    const double seconds = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds >= kTwoTo32)
        return refused(QStringLiteral("\"%1\" is not a number of seconds from 0 to 4294967295")
                           .arg(text.trimmed()));
    return encoded(BitField::fromUnsigned(quint64(std::llround(seconds * kTwoTo32)), 8));
}

// Inside a record or array a boolean is one bit of 1 or 0 rather than FF, and a string shorter
// than its slot is padded with NUL octets to its fixed length.
EncodedValue encodePacked(const DataType& type, const QString& text)
{
    EncodedValue e = ValueCodec::encode(type, text);
    if (e.ok && type.kind == Kind::Boolean)
        e.octets = QByteArray(1, e.octets.at(0) ? '\1' : '\0');
    // A text shorter than its slot is padded after its last character.
    if (e.ok && type.kind == Kind::String && e.octets.size() < type.fixedLength)
        e.octets.append(QByteArray(type.fixedLength - e.octets.size(), '\0'));
    return e;
}

} // namespace

namespace ValueCodec {

// Upper case with spaces, e.g. "01 AB".
QString hex(const QByteArray& octets)
{
    return QString::fromLatin1(octets.toHex(' ').toUpper());
}

// The smallest value for the bit length: 0 for unsigned, -128 for 8 bits, the qint64 minimum from
// 64 bits up.
QVariant minimum(const DataType& type)
{
    if (type.kind == Kind::UInteger)
        return QVariant::fromValue<qulonglong>(0);
    if (type.bitLength >= 64)
        return QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::min());
    return QVariant::fromValue<qlonglong>(-(qint64(1) << (type.bitLength - 1)));
}

// Unsigned gives the full mask, e.g. 255 for 8 bits; signed gives the mask of one bit fewer, e.g.
// 127.
QVariant maximum(const DataType& type)
{
    if (type.kind == Kind::UInteger)
        return QVariant::fromValue<qulonglong>(BitField::mask(type.bitLength));
    return QVariant::fromValue<qlonglong>(qint64(BitField::mask(type.bitLength - 1)));
}

DecodedValue decode(const DataType& type, const QByteArray& octets)
{
    const int expected = type.octetLength();
    // All kinds except strings and octet strings of length 0 need exactly the type's octet length;
    // records and arrays included.
    const bool fixed =
        type.kind != Kind::String && !(type.kind == Kind::OctetString && type.fixedLength == 0);
    if (fixed && octets.size() != expected)
        return failed(QStringLiteral("%1 for %2, which takes %3")
                          .arg(octetCount(octets.size()), type.typeName(), octetCount(expected)));
    switch (type.kind) {
    case Kind::Boolean: {
        const quint8 raw = quint8(octets.at(0));
        if (raw != 0x00 && raw != 0xFF)
            return failed(QStringLiteral("%1 is not a boolean (00 or FF)").arg(hex(octets)));
        return decoded(raw != 0, withChoice(type, raw != 0, numberText(raw != 0)));
    }
    case Kind::UInteger:
    case Kind::Integer:
        // Checked before decodeNumber, which shifts by bitLength - 1.
        if (type.bitLength < 1 || type.bitLength > DataType::kMaxBitLength)
            return failed(QStringLiteral("bit length %1 is not 1 to 64").arg(type.bitLength));
        return decodeNumber(type, octets);
    case Kind::Float32: {
        const float f = std::bit_cast<float>(quint32(BitField::toUnsigned(octets)));
        return decoded(double(f), withChoice(type, double(f), numberText(double(f))));
    }
    case Kind::String:
        return decodeText(type, octets);
    case Kind::OctetString:
        return decoded(octets, hex(octets));
    case Kind::Time:
        return decodeTime(octets);
    case Kind::TimeSpan:
        return decodeTimeSpan(octets);
    case Kind::Record:
    case Kind::Array:
        return decodeComposite(type, octets);
    }
    return failed(QStringLiteral("unknown type"));
}

DecodedValue decodeItem(const DataType& type, const QByteArray& whole, int subindex)
{
    const Slot slot = slotOf(type, subindex);
    // The type name and the subindex go into the failure text.
    if (slot.type == nullptr)
        return failed(QStringLiteral("%1 has no subindex %2").arg(type.typeName()).arg(subindex));
    const QByteArray field = BitField::extract(whole, slot.bitOffset, slot.type->packedBits());
    // An empty field for a slot of nonzero width means the slot lies beyond the octets given.
    if (field.isEmpty() && slot.type->packedBits() > 0)
        return failed(QStringLiteral("subindex %1 lies outside the %2")
                          .arg(subindex)
                          .arg(octetCount(whole.size())));
    return decodePacked(*slot.type, field);
}

EncodedValue encode(const DataType& type, const QString& text)
{
    switch (type.kind) {
    case Kind::Boolean:
        return encodeBoolean(type, text);
    case Kind::UInteger:
    case Kind::Integer:
        if (type.bitLength < 1 || type.bitLength > DataType::kMaxBitLength)
            return refused(QStringLiteral("bit length %1 is not 1 to 64").arg(type.bitLength));
        return encodeInteger(type, text);
    case Kind::Float32:
        return encodeFloat(type, text);
    case Kind::String:
        return encodeString(type, text);
    case Kind::OctetString:
        return encodeOctets(type, text);
    case Kind::Time:
        return encodeTime(text);
    case Kind::TimeSpan:
        return encodeTimeSpan(text);
    case Kind::Record:
    case Kind::Array:
        // Records and arrays are refused here; replaceItem writes one item into the current value.
        return refused(QStringLiteral("a %1 is written item by item").arg(type.typeName()));
    }
    return refused(QStringLiteral("unknown type"));
}

// Encodes the item as a value of its own, not packed: a boolean gives FF and a string keeps its
// length, unlike replaceItem.
EncodedValue encodeItem(const DataType& type, int subindex, const QString& text)
{
    const Slot slot = slotOf(type, subindex);
    if (slot.type == nullptr)
        return refused(QStringLiteral("%1 has no subindex %2").arg(type.typeName()).arg(subindex));
    return encode(*slot.type, text);
}

EncodedValue replaceItem(const DataType& type, const QByteArray& whole, int subindex,
                         const QString& text)
{
    const Slot slot = slotOf(type, subindex);
    if (slot.type == nullptr)
        return refused(QStringLiteral("%1 has no subindex %2").arg(type.typeName()).arg(subindex));
    // The whole value must have its full length, i.e. have been read, since the other items keep
    // their current bits.
    if (whole.size() != type.octetLength())
        return refused(QStringLiteral("the current value must be read first"));
    EncodedValue field = encodePacked(*slot.type, text);
    if (!field.ok)
        return field;
    // Works on a copy, so the value passed in stays as read. For DeviceAccessLocks, "locked" for
    // subindex 2 becomes 1 and goes in at bit offset 1, leaving the other flags as they were.
    QByteArray result = whole;
    if (!BitField::insert(result, slot.bitOffset, slot.type->packedBits(), field.octets))
        return refused(QStringLiteral("subindex %1 lies outside the value").arg(subindex));
    return encoded(result);
}

} // namespace ValueCodec
