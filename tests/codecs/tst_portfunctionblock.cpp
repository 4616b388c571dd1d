/*
 * Tests PortFunctionBlock, which encodes per-port pin codes and eight 24-byte port entries into a
 * byte block and decodes them back. The block starts with 32 bytes: packed two-bit codes in bytes
 * 0..7, then zeros. When hasEntries is set the eight entries follow, for 224 bytes in all.
 * Encoding cases compare the exact bytes from toBytes(), and decoding cases feed fromBytes() a
 * buffer and a length. Several tests make the round trip to show how text fields come back
 * normalised.
 */
#include "codecs/PortFunctionBlock.h"

#include <QTest>

namespace {

using Block = PortFunctionBlock;

// The entry for a port starts at byte 32 + 24 * port, so port 7 ends at byte 224, the full block
// length.
QByteArray entryOf(const QByteArray& block, int port)
{
    return block.mid(32 + 24 * port, 24);
}

} // namespace

class TestPortFunctionBlock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workedExampleEncodes();
    void workedExampleDecodes();
    void identifiers_data();
    void identifiers();
    void serialNumbers_data();
    void serialNumbers();
    void fieldsKeepToTheirBits();
    void lengthsOfReceivedBlocks_data();
    void lengthsOfReceivedBlocks();
    void hexString();
};

void TestPortFunctionBlock::workedExampleEncodes()
{
    Block b;
    // Each code takes two bits, port 0 lowest. Codes 3, 0, 1, 2 pack into byte 0 as binary 10 01
    // 00 11 = 0x93, and ports 4..7 fill byte 1. Both safe-state fields filled with 2 become 0xAA
    // in bytes 4..7.
    b.codes[Block::Pin4Function] = {3, 0, 1, 2, 0, 0, 0, 0};
    b.codes[Block::Pin4SafeState].fill(2);
    b.codes[Block::Pin2SafeState].fill(2);
    b.hasEntries = true;
    b.entries[0] = {0x44, 1, QStringLiteral("1234"), QStringLiteral("ABCDEF"),
                    QStringLiteral("SN01")};

    const QByteArray bytes = b.toBytes();
    QCOMPARE(bytes.size(), 224);
    QCOMPARE(bytes.left(8), QByteArray::fromHex("93000000AAAAAAAA"));
    QCOMPARE(bytes.mid(8, 24), QByteArray(24, '\0'));
    // An entry holds the cycle time, the validation mode, the vendor id in 2 bytes and the device
    // id in 3, both least significant byte first (0x1234 is sent as 34 12). The serial number
    // follows, padded with zeros to 17 bytes.
    QCOMPARE(entryOf(bytes, 0),
             QByteArray::fromHex("44013412EFCDAB534E3031") + QByteArray(13, '\0'));
    // Without entries only the first 32 bytes are produced.
    b.hasEntries = false;
    QCOMPARE(b.toBytes().size(), 32);
}

void TestPortFunctionBlock::workedExampleDecodes()
{
    QByteArray raw(224, '\0');
    raw[0] = char(0x93);
    // Entry 2 starts at byte 32 + 48 = 80, and entries 0 and 1 stay all zero.
    raw.replace(32 + 24 * 2, 11, QByteArray::fromHex("44013412EFCDAB534E3031"));

    const Block b = Block::fromBytes(reinterpret_cast<const quint8*>(raw.constData()), 224);
    QVERIFY(b.hasEntries);
    QCOMPARE(b.codes[Block::Pin4Function][0], 3);
    QCOMPARE(b.codes[Block::Pin4Function][1], 0);
    QCOMPARE(b.codes[Block::Pin4Function][2], 1);
    QCOMPARE(b.codes[Block::Pin4Function][3], 2);
    const Block::PortEntry& e = b.entries[2];
    QCOMPARE(e.cycleTime, quint8(0x44));
    QCOMPARE(e.validationMode, 1);
    QCOMPARE(e.vendorId, QStringLiteral("1234"));
    QCOMPARE(e.deviceId, QStringLiteral("ABCDEF"));
    QCOMPARE(e.serialNumber, QStringLiteral("SN01"));
    // All-zero id bytes decode to digit strings of full width, not to empty text.
    QCOMPARE(b.entries[0].vendorId, QStringLiteral("0000"));
    QCOMPARE(b.entries[0].deviceId, QStringLiteral("000000"));
}

void TestPortFunctionBlock::identifiers_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("bytes"); // entry bytes 2..6
    QTest::addColumn<QString>("vendorBack");
    QTest::addColumn<QString>("deviceBack");

    // Ids are read as hex digit pairs from the left, stopping at the first non-hex pair or when
    // the field is full. They are padded with zeros on the right and stored least significant byte
    // first, so "12" becomes 1200, sent as 00 12. Read back, they come out upper case and full
    // width.
    QTest::newRow("full") << "1234"
                          << "ABCDEF" << QByteArray::fromHex("3412EFCDAB") << "1234"
                          << "ABCDEF";
    QTest::newRow("lower case") << "ab12"
                                << "c0ffee" << QByteArray::fromHex("12ABEEFFC0") << "AB12"
                                << "C0FFEE";
    QTest::newRow("short, left aligned") << "12"
                                         << "ABCD" << QByteArray::fromHex("001200CDAB") << "1200"
                                         << "ABCD00";
    // A trailing single digit cannot form a pair and is dropped, so "123" encodes exactly like
    // "12".
    QTest::newRow("odd digit ignored") << "123"
                                       << "ABCDE" << QByteArray::fromHex("001200CDAB") << "1200"
                                       << "ABCD00";
    QTest::newRow("empty") << ""
                           << "" << QByteArray(5, '\0') << "0000"
                           << "000000";
    // In "zz1234" the very first pair is not hex, so the whole device id stays zero.
    QTest::newRow("non-hex pair stops") << "12zz"
                                        << "zz1234" << QByteArray::fromHex("0012000000") << "1200"
                                        << "000000";
    QTest::newRow("extra digits ignored")
        << "123456"
        << "12345678" << QByteArray::fromHex("3412563412") << "1234"
        << "123456";
}

void TestPortFunctionBlock::identifiers()
{
    QFETCH(QString, vendor);
    QFETCH(QString, device);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, vendorBack);
    QFETCH(QString, deviceBack);

    Block b;
    b.hasEntries = true;
    b.entries[5].vendorId = vendor;
    b.entries[5].deviceId = device;
    const QByteArray block = b.toBytes();
    QCOMPARE(entryOf(block, 5).mid(2, 5), bytes);

    const Block back = Block::fromBytes(reinterpret_cast<const quint8*>(block.constData()), 224);
    QCOMPARE(back.entries[5].vendorId, vendorBack);
    QCOMPARE(back.entries[5].deviceId, deviceBack);
}

void TestPortFunctionBlock::serialNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // entry bytes 7..23
    QTest::addColumn<QString>("back");
    QTest::addColumn<bool>("fits");

    // The serial number field is 17 bytes and holds at most 16 text bytes. In every row its last
    // byte is zero.
    QTest::newRow("short") << "SN01" << QByteArray("SN01") + QByteArray(13, '\0') << "SN01" << true;
    QTest::newRow("16 characters, no terminator")
        << "0123456789ABCDEF" << QByteArray("0123456789ABCDEF") + QByteArray(1, '\0')
        << "0123456789ABCDEF" << true;
    // Longer text that Windows-1252 can hold is cut to 16 characters and still counts as fitting.
    QTest::newRow("20 characters cut to 16")
        << "ABCDEFGHIJKLMNOPQRST" << QByteArray("ABCDEFGHIJKLMNOP") + QByteArray(1, '\0')
        << "ABCDEFGHIJKLMNOP" << true;
    QTest::newRow("windows-1252") << QStringLiteral("M\u00fcller \u20ac")
                                  << QByteArray("M\xfcller \x80") + QByteArray(9, '\0')
                                  << QStringLiteral("M\u00fcller \u20ac") << true;
    // Text that Windows-1252 cannot hold is sent as UTF-8 and reads back unchanged.
    QTest::newRow("greek goes as utf-8")
        << QStringLiteral("\u03a9-1") << QByteArray("\xCE\xA9-1") + QByteArray(13, '\0')
        << QStringLiteral("\u03a9-1") << true;
    // Even text that Windows-1252 can hold goes as UTF-8 when its Windows-1252 bytes (C3 A9) would
    // form valid UTF-8 themselves. Its own UTF-8 bytes (C3 83 C2 A9) then read back as the
    // original text.
    QTest::newRow("1252 bytes that read as utf-8 go as utf-8")
        << QStringLiteral("\u00c3\u00a9") << QByteArray("\xC3\x83\xC2\xA9") + QByteArray(13, '\0')
        << QStringLiteral("\u00c3\u00a9") << true;
    QTest::newRow("utf-8 of 16 bytes")
        << QString(8, QChar(0x3A9)) << QByteArray("\xCE\xA9").repeated(8) + QByteArray(1, '\0')
        << QString(8, QChar(0x3A9)) << true;
    // UTF-8 longer than 16 bytes is not cut: serialBytes() returns false and the field stays
    // empty. The same happens for text that contains a NUL character.
    QTest::newRow("utf-8 of 18 bytes does not fit")
        << QString(9, QChar(0x3A9)) << QByteArray(17, '\0') << "" << false;
    QTest::newRow("zero does not fit") << QStringLiteral("A") + QChar(0) + QStringLiteral("B")
                                       << QByteArray(17, '\0') << "" << false;
    QTest::newRow("empty") << "" << QByteArray(17, '\0') << "" << true;
}

void TestPortFunctionBlock::serialNumbers()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, back);
    QFETCH(bool, fits);

    QByteArray serial;
    // Only the flag returned by serialBytes() is checked; the bytes compared below come from
    // toBytes().
    QCOMPARE(Block::serialBytes(text, &serial), fits);
    Block b;
    b.hasEntries = true;
    b.entries[7].serialNumber = text;
    const QByteArray block = b.toBytes();
    QCOMPARE(entryOf(block, 7).mid(7), bytes);
    const Block decoded = Block::fromBytes(reinterpret_cast<const quint8*>(block.constData()), 224);
    QCOMPARE(decoded.entries[7].serialNumber, back);
}

void TestPortFunctionBlock::fieldsKeepToTheirBits()
{
    Block b;
    // Setting -1 everywhere checks that negative codes go out as zero bits rather than spilling
    // into neighbouring ports.
    for (auto& field : b.codes)
        field.fill(-1);
    b.codes[Block::Pin2Function][5] = 7; // no list is that long; only the two bits go out
    b.codes[Block::Pin4SafeState][3] = 1;
    b.hasEntries = true;
    b.entries[1].validationMode = -1;
    b.entries[2].validationMode = 2;
    b.entries[3].cycleTime = 0x88;

    const QByteArray bytes = b.toBytes();
    // Pin2Function[5] lands in byte 3 (ports 4..7 of bytes 2..3) at bits 2..3, and 7 keeps its low
    // bits 11, giving 0x0C. Pin4SafeState[3] lands in byte 4 at bits 6..7, giving 0x40. So the
    // fields occupy bytes 0-1, 2-3, 4-5 and 6-7 in the order Pin4Function, Pin2Function,
    // Pin4SafeState, Pin2SafeState.
    QCOMPARE(bytes.left(8), QByteArray::fromHex("0000000C40000000"));
    // A validation mode of -1 is written as 0, while a mode of 2 and a cycle time of 0x88 go out
    // unchanged.
    QCOMPARE(quint8(entryOf(bytes, 1)[1]), quint8(0));
    QCOMPARE(quint8(entryOf(bytes, 2)[1]), quint8(2));
    QCOMPARE(quint8(entryOf(bytes, 3)[0]), quint8(0x88));
}

void TestPortFunctionBlock::lengthsOfReceivedBlocks_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("hasEntries");
    QTest::addColumn<QString>("serial7"); // from a buffer whose every byte is 'A'

    // Entries are decoded only when more than 32 bytes arrive, and bytes not received read as
    // zero. So with 33 bytes, entry 7 (which starts at byte 200) has an empty serial number.
    QTest::newRow("empty") << 0 << false << "";
    QTest::newRow("32: no entries") << 32 << false << "";
    QTest::newRow("33: rest reads as zero") << 33 << true << "";
    // Entry 7 filled with 'A' bytes yields only 16 characters, because at most 16 serial bytes are
    // read.
    QTest::newRow("224") << 224 << true << "AAAAAAAAAAAAAAAA";
    // The length is capped at 256, so the 256-byte buffer is never read past even when a larger
    // length is passed. A negative length acts like an empty buffer.
    QTest::newRow("beyond 256 is cut") << 100000 << true << "AAAAAAAAAAAAAAAA";
    QTest::newRow("negative") << -5 << false << "";
}

void TestPortFunctionBlock::lengthsOfReceivedBlocks()
{
    QFETCH(int, length);
    QFETCH(bool, hasEntries);
    QFETCH(QString, serial7);

    const QByteArray raw(256, 'A');
    const Block b = Block::fromBytes(reinterpret_cast<const quint8*>(raw.constData()), length);
    QCOMPARE(b.hasEntries, hasEntries);
    QCOMPARE(b.entries[7].serialNumber, serial7);
    // 0x41 has low bits 01, so port 0 of Pin4Function decodes as 1. With no bytes received there
    // is no code to check.
    if (length > 0)
        QCOMPARE(b.codes[Block::Pin4Function][0], 1); // 'A' = 0x41
}

void TestPortFunctionBlock::hexString()
{
    const quint8 bytes[] = {0x00, 0x0b, 0x7d, 0xff};
    // Each byte becomes two upper-case hex digits with no separator, and zero bytes give an empty
    // string.
    QCOMPARE(Block::BytestoHexString(bytes, 4), QStringLiteral("000B7DFF"));
    QCOMPARE(Block::BytestoHexString(bytes, 0), QString());
}

QTEST_GUILESS_MAIN(TestPortFunctionBlock)
#include "tst_portfunctionblock.moc"
