/*
 * Checks ValueCodec, which turns parameter octets into text and text back into octets for a given
 * DataType, and BitField, the bit-level helper the record and array layouts rely on. Data-driven
 * decode and encode tables give one row per type and input, and typeOf builds each DataType from a
 * short code; an encode row with empty octets expects a refusal whose reason contains the given
 * words. roundTripEdges encodes the codec's own minimum and maximum for a spread of integer widths
 * and decodes them back. The record and array tests use packed layouts whose items are addressed
 * by subindex and bit offset, and choicesAndRanges covers named values together with allowed
 * ranges.
 */
#include "deviceparameters/BitField.h"
#include "deviceparameters/ValueCodec.h"

#include <QtTest>

namespace {

// "u12", "i64", "f32", "s8", "a8" (US-ASCII string), "o3", "o0", "b", "t", "ts".
DataType typeOf(const QString& form)
{
    // The width follows the letter, or the two letters of "ts"; forms without digits, such as "b"
    // or "t", give 0, which the branches for those kinds do not use, and "o0" gives an octet
    // string of length 0.
    const int n = form.mid(form.startsWith(QLatin1String("ts")) ? 2 : 1).toInt();
    // An unknown letter falls through to a default-constructed DataType.
    switch (form.at(0).toLatin1()) {
    case 'u':
        return DataType::unsignedInteger(n);
    case 'i':
        return DataType::signedInteger(n);
    case 'f':
        return DataType::float32();
    case 's':
        return DataType::string(n);
    case 'a':
        return DataType::string(n, DataType::Encoding::Ascii);
    case 'o':
        return DataType::octetString(n);
    case 'b':
        return DataType::boolean();
    case 't': {
        DataType t;
        // Time and TimeSpan are set by kind alone, with no width.
        t.kind = form == QLatin1String("t") ? DataType::Kind::Time : DataType::Kind::TimeSpan;
        return t;
    }
    }
    return {};
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A 24-bit record: flag at bit 0, a 7-bit number at bits 1..7, a signed 12-bit number at bits
// 8..19 and a 4-bit number at 20..23.
DataType sampleRecord()
{
    // bitLength 24 makes the record three octets; bit offsets count from the least significant bit
    // of the last octet.
    DataType r;
    r.kind = DataType::Kind::Record;
    r.bitLength = 24;
    const auto item = [&r](quint8 sub, int offset, DataType t) {
        RecordItem i;
        i.subindex = sub;
        i.bitOffset = offset;
        // Each item holds its type through a shared pointer to a const copy of the passed
        // DataType.
        i.type = std::make_shared<const DataType>(t);
        // The names item1 to item4 are what the whole-record text shows as name=value pairs.
        i.name = QStringLiteral("item%1").arg(sub);
        r.items.append(i);
    };
    item(1, 0, DataType::boolean());
    item(2, 1, DataType::unsignedInteger(7));
    item(3, 8, DataType::signedInteger(12));
    item(4, 20, DataType::unsignedInteger(4));
    return r;
}

} // namespace

class TestValueCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeValues_data();
    void decodeValues();
    void encodeValues_data();
    void encodeValues();
    void roundTripEdges_data();
    void roundTripEdges();
    void recordItems();
    void recordItemReplace();
    void arrayElements();
    void choicesAndRanges();
    void bitFieldBounds();
};

void TestValueCodec::decodeValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("u1 one") << "u1" << hex("01") << true << "1";
    // Bits above the declared width are masked off, so FF read as u1 gives 1 instead of being
    // refused.
    QTest::newRow("u1 ignores unused bits") << "u1" << hex("FF") << true << "1";
    QTest::newRow("u7 max") << "u7" << hex("7F") << true << "127";
    QTest::newRow("u8") << "u8" << hex("C8") << true << "200";
    QTest::newRow("u16 msb first") << "u16" << hex("1234") << true << "4660";
    QTest::newRow("u32") << "u32" << hex("FFFFFFFF") << true << "4294967295";
    QTest::newRow("u64 max") << "u64" << hex("FFFFFFFFFFFFFFFF") << true << "18446744073709551615";
    // A 7-bit signed value takes bit 6 as its sign: 40 is -64 and 3F is 63.
    QTest::newRow("i7 min") << "i7" << hex("40") << true << "-64";
    QTest::newRow("i7 max") << "i7" << hex("3F") << true << "63";
    QTest::newRow("i8 -1") << "i8" << hex("FF") << true << "-1";
    QTest::newRow("i16 min") << "i16" << hex("8000") << true << "-32768";
    QTest::newRow("i32 min") << "i32" << hex("80000000") << true << "-2147483648";
    QTest::newRow("i64 min") << "i64" << hex("8000000000000000") << true << "-9223372036854775808";
    QTest::newRow("i64 max") << "i64" << hex("7FFFFFFFFFFFFFFF") << true << "9223372036854775807";
    // An answer must fill exactly the octets of its type; one octet too few or too many is an
    // error, with no truncation or padding.
    QTest::newRow("u16 short answer") << "u16" << hex("12") << false << "";
    QTest::newRow("u16 long answer") << "u16" << hex("123456") << false << "";
    QTest::newRow("f32 1.5") << "f32" << hex("3FC00000") << true << "1.5";
    QTest::newRow("f32 -2") << "f32" << hex("C0000000") << true << "-2";
    // Booleans accept only FF and 00; 01 is refused.
    QTest::newRow("bool true") << "b" << hex("FF") << true << "true";
    QTest::newRow("bool false") << "b" << hex("00") << true << "false";
    QTest::newRow("bool other") << "b" << hex("01") << false << "";
    // Strings may be shorter than their maximum, and trailing NUL octets are cut, but more octets
    // than the maximum are refused.
    QTest::newRow("string shorter") << "s8" << QByteArray("abc") << true << "abc";
    QTest::newRow("string padded") << "s8" << QByteArray("abc\0\0", 5) << true << "abc";
    QTest::newRow("string utf8") << "s8"
                                 << QByteArray("\xC2\xB0"
                                               "C")
                                 << true
                                 << QString::fromUtf8("\xC2\xB0"
                                                      "C");
    QTest::newRow("string too long") << "s2" << QByteArray("abc") << false << "";
    // Octet strings are shown as spaced uppercase hex; o0 takes any length, while o3 needs exactly
    // three octets.
    QTest::newRow("octets") << "o3" << hex("0A1B2C") << true << "0A 1B 2C";
    QTest::newRow("octets wrong length") << "o3" << hex("0A1B") << false << "";
    QTest::newRow("octets any length") << "o0" << hex("0102030405") << true << "01 02 03 04 05";
    // Time values are eight octets, and the low four are a binary fraction of a second: 80000000
    // is one half, giving .500 here and 1.5 s for the timespan row, whose whole part is 1.
    QTest::newRow("time 1984") << "t" << hex("9DFF440080000000") << true
                               << "1984-01-01T00:00:00.500Z";
    // All-zero seconds are read as a moment in 2036, after the wrap, and not as a date before
    // 1984.
    QTest::newRow("time after 2036 wrap")
        << "t" << hex("0000000000000000") << true << "2036-02-07T06:28:16.000Z";
    QTest::newRow("timespan 1.5 s") << "ts" << hex("0000000180000000") << true << "1.500000 s";
}

void TestValueCodec::decodeValues()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, octets);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    // On failure, the only requirement is a non-empty error; the text is not compared.
    const DecodedValue d = ValueCodec::decode(typeOf(type), octets);
    QCOMPARE(d.ok, ok);
    if (ok)
        QCOMPARE(d.text, text);
    else
        QVERIFY(!d.error.isEmpty());
}

void TestValueCodec::encodeValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("octets"); // empty: refused
    QTest::addColumn<QString>("reason");

    QTest::newRow("u1 1") << "u1"
                          << "1" << hex("01") << "";
    QTest::newRow("u1 2 refused") << "u1"
                                  << "2" << QByteArray() << "above 1";
    QTest::newRow("u7 127") << "u7"
                            << "127" << hex("7F") << "";
    // Limits come from the bit width: u7 tops out at 127, and the reason names the bound that was
    // crossed.
    QTest::newRow("u7 128 refused") << "u7"
                                    << "128" << QByteArray() << "above 127";
    // Hex input with a 0x prefix is accepted, and a 12-bit value still takes two whole octets,
    // 0ABC.
    QTest::newRow("u12 hex") << "u12"
                             << "0xABC" << hex("0ABC") << "";
    QTest::newRow("u16 negative") << "u16"
                                  << "-1" << QByteArray() << "negative";
    QTest::newRow("u32 max") << "u32"
                             << "4294967295" << hex("FFFFFFFF") << "";
    QTest::newRow("u64 max") << "u64"
                             << "18446744073709551615" << hex("FFFFFFFFFFFFFFFF") << "";
    // One past the u64 maximum cannot be parsed at all, so the reason is the parse failure and not
    // a range bound.
    QTest::newRow("u64 overflow") << "u64"
                                  << "18446744073709551616" << QByteArray() << "not a whole number";
    QTest::newRow("i7 -64") << "i7"
                            << "-64" << hex("40") << "";
    // For i7 the range is -64 to 63, and the reason quotes both ends.
    QTest::newRow("i7 -65 refused") << "i7"
                                    << "-65" << QByteArray() << "outside -64 to 63";
    QTest::newRow("i8 -1") << "i8"
                           << "-1" << hex("FF") << "";
    QTest::newRow("i16 -32768") << "i16"
                                << "-32768" << hex("8000") << "";
    QTest::newRow("i64 min") << "i64"
                             << "-9223372036854775808" << hex("8000000000000000") << "";
    QTest::newRow("text not a number") << "u8"
                                       << "ten" << QByteArray() << "not a whole number";
    QTest::newRow("f32") << "f32"
                         << "1.5" << hex("3FC00000") << "";
    QTest::newRow("f32 nan refused") << "f32"
                                     << "nan" << QByteArray() << "not a number";
    // 1e39 lies beyond the largest 32-bit float, so it is refused.
    QTest::newRow("f32 too large") << "f32"
                                   << "1e39" << QByteArray() << "32-bit float";
    QTest::newRow("bool") << "b"
                          << "true" << hex("FF") << "";
    QTest::newRow("bool other") << "b"
                                << "maybe" << QByteArray() << "neither";
    QTest::newRow("string 32 fits") << "s32" << QString(32, u'x') << QByteArray(32, 'x') << "";
    QTest::newRow("string 33 refused")
        << "s32" << QString(33, u'x') << QByteArray() << "at most 32";
    // The string limit counts encoded octets, not characters: the degree sign takes two UTF-8
    // octets and C one more, three in all against a limit of 2.
    QTest::newRow("utf8 counts octets") << "s2"
                                        << QString::fromUtf8("\xC2\xB0"
                                                             "C")
                                        << QByteArray() << "3 octets";
    // The Ascii encoding refuses anything outside US-ASCII, such as ä.
    QTest::newRow("ascii refuses umlaut")
        << "a8" << QString::fromUtf8("\xC3\xA4") << QByteArray() << "US-ASCII";
    // Hex input may mix case and contain spaces, but it must come to exactly the declared length.
    QTest::newRow("octets") << "o2"
                            << "0a 1B" << hex("0A1B") << "";
    QTest::newRow("octets wrong length") << "o2"
                                         << "0A" << QByteArray() << "exactly 2";
    QTest::newRow("octets not hex") << "o2"
                                    << "0G12" << QByteArray() << "hexadecimal";
    QTest::newRow("time") << "t"
                          << "1984-01-01T00:00:00.500Z" << hex("9DFF440080000000") << "";
    // Times before 1984 cannot be encoded, and the reason states the allowed span.
    QTest::newRow("time before 1984") << "t"
                                      << "1970-01-01T00:00:00Z" << QByteArray() << "between 1984";
    QTest::newRow("timespan") << "ts"
                              << "1.5 s" << hex("0000000180000000") << "";
}

void TestValueCodec::encodeValues()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, octets);
    QFETCH(QString, reason);
    const EncodedValue e = ValueCodec::encode(typeOf(type), text);
    // The expected octets also carry the verdict: an empty array means the codec must refuse.
    QCOMPARE(e.ok, !octets.isEmpty());
    if (e.ok)
        QCOMPARE(e.octets, octets);
    else
        QVERIFY2(e.reason.contains(reason), qPrintable(e.reason));
}

void TestValueCodec::roundTripEdges_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    // The widths sit on both sides of the 8, 16, 32 and 64 bit octet boundaries.
    for (int bits : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64}) {
        const DataType u = DataType::unsignedInteger(bits);
        const DataType i = DataType::signedInteger(bits);
        // Row texts come from the codec's own minimum and maximum, so the test checks that encode
        // accepts exactly the limits those functions report.
        QTest::addRow("u%d max", bits) << QStringLiteral("u%1").arg(bits)
                                       << QString::number(ValueCodec::maximum(u).toULongLong());
        QTest::addRow("i%d min", bits) << QStringLiteral("i%1").arg(bits)
                                       << QString::number(ValueCodec::minimum(i).toLongLong());
        QTest::addRow("i%d max", bits) << QStringLiteral("i%1").arg(bits)
                                       << QString::number(ValueCodec::maximum(i).toLongLong());
    }
}

void TestValueCodec::roundTripEdges()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    const DataType t = typeOf(type);
    const EncodedValue e = ValueCodec::encode(t, text);
    QVERIFY2(e.ok, qPrintable(e.reason));
    // The encoded length is rounded up to whole octets: 9 bits give (9 + 7) / 8 = 2, and 33 bits
    // give 5.
    QCOMPARE(e.octets.size(), (t.bitLength + 7) / 8);
    // Decoding must give back the very text that was encoded, so no digits are lost at the limits.
    QCOMPARE(ValueCodec::decode(t, e.octets).text, text);
}

void TestValueCodec::recordItems()
{
    const DataType r = sampleRecord();
    // bits 23..0: 1010 | 1111 1111 1110 (-2) | 0000 011 (3) | 1 (on)
    const QByteArray octets = hex("AFFE07");
    // Item 1 is compared as a QVariant bool; the other items are compared by their text.
    QCOMPARE(ValueCodec::decodeItem(r, octets, 1).value, QVariant(true));
    QCOMPARE(ValueCodec::decodeItem(r, octets, 2).text, QStringLiteral("3"));
    QCOMPARE(ValueCodec::decodeItem(r, octets, 3).text, QStringLiteral("-2"));
    QCOMPARE(ValueCodec::decodeItem(r, octets, 4).text, QStringLiteral("10"));
    // The record has no subindex 5, so decoding it is refused.
    QVERIFY(!ValueCodec::decodeItem(r, octets, 5).ok);
    const DecodedValue whole = ValueCodec::decode(r, octets);
    QVERIFY(whole.ok);
    // The whole-record text joins name=value pairs with semicolons, in item order.
    QCOMPARE(whole.text, QStringLiteral("item1=true; item2=3; item3=-2; item4=10"));
    // Two octets are refused for a 24-bit record.
    QVERIFY(!ValueCodec::decode(r, hex("AFFE")).ok);
}

void TestValueCodec::recordItemReplace()
{
    const DataType r = sampleRecord();
    const QByteArray octets = hex("AFFE07");
    // -2048 in 12 bits is 800 hex, so bits 8..19 change from FFE to 800 while the other items stay
    // as they were: AFFE07 becomes A80007.
    EncodedValue e = ValueCodec::replaceItem(r, octets, 3, QStringLiteral("-2048"));
    QVERIFY2(e.ok, qPrintable(e.reason));
    QCOMPARE(e.octets, hex("A80007"));
    // Each call starts again from the original octets; writing false clears only bit 0, so the
    // last octet goes from 07 to 06.
    e = ValueCodec::replaceItem(r, octets, 1, QStringLiteral("false"));
    QCOMPARE(e.octets, hex("AFFE06"));
    // Item 4 has four bits, so 16 is above its maximum of 15.
    e = ValueCodec::replaceItem(r, octets, 4, QStringLiteral("16"));
    QVERIFY(!e.ok);
    QVERIFY(e.reason.contains(QLatin1String("above 15")));
    // The input must have the full record length; separately, encodeItem gives -2 on its own as
    // FFE, right-aligned in two octets as 0FFE.
    QVERIFY(!ValueCodec::replaceItem(r, hex("AFFE"), 1, QStringLiteral("true")).ok);
    // Written by subindex, an item travels on its own, in its own bits.
    QCOMPARE(ValueCodec::encodeItem(r, 3, QStringLiteral("-2")).octets, hex("0FFE"));
}

void TestValueCodec::arrayElements()
{
    DataType a;
    a.kind = DataType::Kind::Array;
    a.count = 3;
    // Three 4-bit elements use 12 bits, which round up to two octets.
    a.element = std::make_shared<const DataType>(DataType::unsignedInteger(4));
    QCOMPARE(a.octetLength(), 2);
    // Element 1 sits at the most significant end.
    const QByteArray octets = hex("0123");
    // In 0123 the top 4 bits are unused, and the next three nibbles are elements 1, 2 and 3.
    QCOMPARE(ValueCodec::decode(a, octets).text, QStringLiteral("[1, 2, 3]"));
    // Replacing element 1 with 15 changes only its nibble, so 0123 becomes 0F23.
    QCOMPARE(ValueCodec::replaceItem(a, octets, 1, QStringLiteral("15")).octets, hex("0F23"));
    // Elements are numbered from 1 to count, so both 0 and 4 are refused.
    QVERIFY(!ValueCodec::decodeItem(a, octets, 4).ok);
    QVERIFY(!ValueCodec::decodeItem(a, octets, 0).ok);
}

void TestValueCodec::choicesAndRanges()
{
    DataType t = DataType::unsignedInteger(16);
    t.singleValues = {{QVariant::fromValue<qulonglong>(0), QStringLiteral("off")},
                      {QVariant::fromValue<qulonglong>(5000), QStringLiteral("fast")}};
    t.valueRanges = {
        {QVariant::fromValue<qulonglong>(10), QVariant::fromValue<qulonglong>(2000), QString()}};
    // FAST matches the name "fast" regardless of case and encodes 5000 as 1388 hex, even though
    // 5000 lies outside the range.
    QCOMPARE(ValueCodec::encode(t, QStringLiteral("FAST")).octets, hex("1388"));
    // 2000, the upper end of the range, is included and encodes as 07D0.
    QCOMPARE(ValueCodec::encode(t, QStringLiteral("2000")).octets, hex("07D0"));
    const EncodedValue refused = ValueCodec::encode(t, QStringLiteral("3000"));
    QVERIFY(!refused.ok);
    // The reason lists the single values first, then the ranges.
    QCOMPARE(refused.reason, QStringLiteral("3000 is not allowed; allowed: 0, 5000, 10 to 2000"));
    // A named value decodes to its name with the number in parentheses.
    QCOMPARE(ValueCodec::decode(t, hex("1388")).text, QStringLiteral("fast (5000)"));

    DataType s = DataType::signedInteger(8);
    // Signed ranges are compared as signed numbers: -10 is the lower end and is allowed, while -11
    // is not.
    s.valueRanges = {
        {QVariant::fromValue<qlonglong>(-10), QVariant::fromValue<qlonglong>(10), QString()}};
    QVERIFY(ValueCodec::encode(s, QStringLiteral("-10")).ok);
    QVERIFY(!ValueCodec::encode(s, QStringLiteral("-11")).ok);
}

void TestValueCodec::bitFieldBounds()
{
    // mask(n) sets the low n bits; 0 and 64 are the edges where shifting 1 by the full width would
    // be undefined in C++.
    QCOMPARE(BitField::mask(0), quint64(0));
    QCOMPARE(BitField::mask(64), ~quint64(0));
    QCOMPARE(BitField::mask(63), ~quint64(0) >> 1);
    const QByteArray data = hex("A5");
    // A field must fit inside the data: with one octet, bits 4..8 overrun the end, a negative
    // offset is refused, and a huge length reads nothing.
    QVERIFY(BitField::extract(data, 4, 5).isEmpty());
    QVERIFY(BitField::extract(data, -1, 2).isEmpty());
    QVERIFY(BitField::extract(data, 0, 2147483647).isEmpty());
    // A5 is 1010 0101; the 3 bits from bit 5 upwards are 101, returned right-aligned as 05.
    QCOMPARE(BitField::extract(data, 5, 3), hex("05"));
    QByteArray target = data;
    // Bits 6..9 do not fit in one octet, so insert fails and leaves the target unchanged.
    QVERIFY(!BitField::insert(target, 6, 4, hex("0F")));
    QCOMPARE(target, data);
}

QTEST_GUILESS_MAIN(TestValueCodec)
#include "tst_valuecodec.moc"
