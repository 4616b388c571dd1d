/*
 * Checks the request builders byte for byte against expected frames, and checks the small helpers
 * for byte swapping, bit ranges and hex characters. Each builder row wraps a builder in a
 * std::function that takes the output buffer, so builders with extra arguments are bound in
 * lambdas. The expected frames show the layout: 0x68, then a little-endian count of the bytes up
 * to the checksum, then those bytes, then their sum modulo 256, then 0x16.
 */
#include "protocol/uProtocol.h"

#include <QTest>

#include <array>
#include <functional>

using Builder = std::function<int(quint8*)>;
// Registers Builder so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Builder)

class TestUProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builders_data();
    void builders();
    void helpers();
    void myGetBitCases_data();
    void myGetBitCases();
    void isHex();
};

void TestUProtocol::builders_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QByteArray>("frame");

    const auto row = [](const char* name, Builder b, const char* hex) {
        QTest::newRow(name) << b << QByteArray::fromHex(hex);
    };
    // The checksum is the low byte of the counted bytes' sum: 01 + 01 + 00 = 02.
    row("order number", MakeReadOrderNoFrame, "68 03 00 01 01 00 02 16");
    row("hardware version", MakeReadHardwareVerFrame, "68 03 00 01 02 00 03 16");
    row("firmware version", MakeReadFirmwareVerFrame, "68 03 00 01 03 00 04 16");
    row("mac", MakeReadMACFrame, "68 03 00 01 10 00 11 16");
    row("network", MakeReadNetworkFrame, "68 03 00 01 11 00 12 16");
    row("block", MakeReadPortFunctionParametersFrame, "68 03 00 01 00 01 02 16");
    row(
        "identity port 0", [](quint8* b) { return MakeReadSlaveStationInfoFrame(b, 0); },
        "68 03 00 01 00 AB AC 16");
    row(
        "identity port 3", [](quint8* b) { return MakeReadSlaveStationInfoFrame(b, 3); },
        "68 03 00 01 03 AB AF 16");
    row(
        "identity port 6", [](quint8* b) { return MakeReadSlaveStationInfoFrame(b, 6); },
        "68 03 00 01 06 AB B2 16");
    row(
        "identity port 7", [](quint8* b) { return MakeReadSlaveStationInfoFrame(b, 7); },
        "68 03 00 01 07 AB B3 16");
    row(
        "isdu read 0x10 port 2", [](quint8* b) { return MakeReadSingleFrame(b, 2, 0x10, 0); },
        "68 06 00 01 02 A1 10 00 00 B4 16");
    // 01 + 07 + A1 + FF + FF + FF is 0x3A6, so the checksum byte is A6. The index goes out low
    // byte first and the subindex as one byte.
    row(
        "isdu read checksum wraps",
        [](quint8* b) { return MakeReadSingleFrame(b, 7, 0xFFFF, 0xFF); },
        "68 06 00 01 07 A1 FF FF FF A6 16");
    // An index of 0x1FFFF and a subindex of 0x1FF give the same frame as the row above, because
    // only the low 16 and 8 bits are written.
    row(
        "isdu read cuts index and subindex",
        [](quint8* b) { return MakeReadSingleFrame(b, 7, 0x1FFFF, 0x1FF); },
        "68 06 00 01 07 A1 FF FF FF A6 16");
    // The length of 9 is the seven fixed bytes plus two data bytes, and the data count 02 precedes
    // the data.
    row(
        "isdu write two bytes",
        [](quint8* b) {
            const quint8 d[] = {0x12, 0x34};
            return MakeWriteSingleFrame(b, 1, 64, 0, d, 2);
        },
        "68 09 00 05 01 A1 40 00 00 02 12 34 2F 16");
    row(
        "isdu write no data",
        [](quint8* b) { return MakeWriteSingleFrame(b, 3, 64, 0, nullptr, 0); },
        "68 07 00 05 03 A1 40 00 00 00 E9 16");
    // Each 32-bit address is written least significant byte first: 0xC0A80064 becomes 64 00 A8 C0.
    row(
        "network write",
        [](quint8* b) { return MakeWriteNetworkFrame(b, 0xC0A80064, 0xFFFFFF00, 0xC0A80001); },
        "68 0F 00 05 11 00 64 00 A8 C0 00 FF FF FF 01 00 A8 C0 48 16");
    row(
        "mac write",
        [](quint8* b) {
            const quint8 mac[] = {1, 2, 3, 4, 5, 6};
            return MakeWriteMACFrame(b, mac);
        },
        "68 09 00 05 10 00 01 02 03 04 05 06 2A 16");
    // Here the buffer is the last argument. Port 20000 (0x4E20) is written as 20 4E.
    row(
        "registration", [](quint8* b) { return MakeReadIPPortFrame(1, 0xC0A8000A, 20000, b); },
        "68 0A 00 05 20 00 01 0A 00 A8 C0 20 4E 06 16");
    // The envelope adds a 15-byte header. Its little-endian field at offsets 7 and 8 is the inner
    // frame's length plus 6: 0x0E for this 8-byte frame and 0x15 for the 15-byte one below.
    row(
        "order number in envelope",
        [](quint8* b) {
            quint8 frame[8];
            const int n = MakeReadOrderNoFrame(frame);
            return MakeCCLinkUDPFrame(frame, quint32(n), b);
        },
        "50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00 68 03 00 01 01 00 02 16");
    row(
        "registration in envelope",
        [](quint8* b) {
            quint8 frame[15];
            const int n = MakeReadIPPortFrame(1, 0xC0A8000A, 20000, frame);
            return MakeCCLinkUDPFrame(frame, quint32(n), b);
        },
        "50 00 00 FF FF 03 00 15 00 00 00 01 04 01 00 68 0A 00 05 20 00 01 0A 00 A8 C0 20 4E 06 "
        "16");
}

void TestUProtocol::builders()
{
    QFETCH(Builder, build);
    QFETCH(QByteArray, frame);
    // Guard bytes after the frame catch a builder that writes past its returned length.
    std::array<quint8, 64> buf;
    buf.fill(0xEE);
    const int n = build(buf.data());
    // Comparing hex strings makes a mismatch print readable bytes instead of raw data.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf.data()), n).toHex(' '), frame.toHex(' '));
    for (std::size_t i = std::size_t(n); i < buf.size(); ++i)
        QCOMPARE(buf[i], quint8(0xEE));
}

void TestUProtocol::helpers()
{
    QCOMPARE(Swap16(0x1234), quint16(0x3412));
    QCOMPARE(Swap32(0x12345678u), 0x78563412u);

    // The two block-sized writes the main window sends.
    std::array<quint8, 300> buf{};
    const std::array<quint8, 224> block{};
    // 224 data bytes plus 8 framing bytes. The length field 0xE3 = 227 counts the data and the
    // three bytes before it.
    QCOMPARE(MakeWritePortFunctionParametersFrame(buf.data(), block.data(), 224), 232);
    QCOMPARE(buf[1], quint8(0xE3));
    QCOMPARE(buf[2], quint8(0x00));
    QCOMPARE(MakeWritePortFunctionParametersFrame(buf.data(), block.data(), 32), 40);
    QCOMPARE(buf[1], quint8(0x23));
    // Index 39 is the last of the 40 bytes, where the end marker 0x16 must sit.
    QCOMPARE(buf[39], quint8(0x16));
}

void TestUProtocol::myGetBitCases_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<int>("bits");
    // 0xB4 is 1011 0100; bits 2 to 4 inclusive read 101, i.e. 5 once shifted down.
    QTest::newRow("bits 2..4 of B4") << 0xB4 << 2 << 4 << 5;
    QTest::newRow("whole byte") << 0xB4 << 0 << 7 << 0xB4;
    QTest::newRow("n1 > n2") << 0xB4 << 4 << 2 << 0;
    // 0x93 is 1001 0011; bits 6 and 7 give binary 10, i.e. 2.
    QTest::newRow("top pair") << 0x93 << 6 << 7 << 2;
    QTest::newRow("n1 beyond the byte") << 0xFF << 9 << 12 << 0;
}

void TestUProtocol::myGetBitCases()
{
    QFETCH(int, value);
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(int, bits);
    QCOMPARE(int(myGetBit(quint8(value), quint8(n1), quint8(n2))), bits);
}

void TestUProtocol::isHex()
{
    for (QChar c : QStringLiteral("0123456789ABCDEFabcdef"))
        QVERIFY2(IsHex(c), qPrintable(QString(c)));
    // Characters just outside each hex range ('/' and ':' around the digits, '@', '`', 'g' and 'G'
    // around the letters) must all be rejected, as must space, '~', DEL and a non-ASCII letter.
    for (QChar c : QStringLiteral("gG /:@`~\x7f") + QChar(0xE9))
        QVERIFY2(!IsHex(c), qPrintable(QString(c)));
}

QTEST_APPLESS_MAIN(TestUProtocol)
#include "tst_uprotocol.moc"
