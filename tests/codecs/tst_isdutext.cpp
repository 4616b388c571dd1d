/*
 * Tests two text parsers. TextToInt() turns a decimal or hexadecimal string into a qint32, and
 * HexTextToBytes() turns hex digits separated by blanks into bytes and reports a HexTextError.
 * Each test takes its cases from a _data table, and failing cases also check what the function
 * leaves in its output argument.
 */
#include "codecs/IsduText.h"

#include <QTest>

class TestIsduText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textToInt_data();
    void textToInt();
    void hexText_data();
    void hexText();
};

void TestIsduText::textToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    // Accepted forms are leading spaces, one optional sign, and a hex prefix of $, x, X, 0x or 0X.
    // The sign comes before the prefix, so "-$10" is -16.
    QTest::newRow("decimal") << "64" << true << 64;
    QTest::newRow("leading blanks") << "  64" << true << 64;
    QTest::newRow("plus") << "+64" << true << 64;
    QTest::newRow("minus") << "-1" << true << -1;
    QTest::newRow("dollar") << "$40" << true << 64;
    QTest::newRow("x") << "x1f" << true << 31;
    QTest::newRow("X") << "X1F" << true << 31;
    QTest::newRow("0x") << "0x40" << true << 64;
    QTest::newRow("0X") << "0XfF" << true << 255;
    QTest::newRow("signed hex") << "-$10" << true << -16;
    QTest::newRow("leading zeros") << "0007" << true << 7;
    // Decimal and hex alike are bounded by the qint32 range, so $80000000 fails just as 2147483648
    // does, while -2147483648 is accepted.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("hex too large") << "$80000000" << false << 0;
    QTest::newRow("very long") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("prefix only") << "0x" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    // Rejected forms include anything after the digits, a tab in place of spaces, a second sign,
    // hex letters without a prefix, and digits outside ASCII such as U+0663.
    QTest::newRow("trailing blank") << "64 " << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("hex digit in decimal") << "6A" << false << 0;
    QTest::newRow("tab") << "\t64" << false << 0;
    QTest::newRow("double sign") << "--1" << false << 0;
    QTest::newRow("non-latin digit") << QString(QChar(0x0663)) << false << 0;
}

void TestIsduText::textToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // 12345 is a sentinel: a failed parse must leave the output untouched.
    qint32 value = 12345;
    QCOMPARE(TextToInt(text, &value), valid);
    if (valid)
        QTEST(int(value), "value");
    else
        QCOMPARE(value, 12345);
}

void TestIsduText::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");

    // Casting the enum to int lets the error column hold plain ints and compare them numerically.
    const int none = int(HexTextError::None);
    const int notHex = int(HexTextError::NotHexadecimal);
    const int odd = int(HexTextError::OddDigitCount);
    // Spaces are dropped wherever they stand, even between the two digits of one byte, and the
    // remaining digits pair up left to right. So "01 2 03" has five digits and fails as odd.
    QTest::newRow("blanks between bytes") << "01 02 0A" << QByteArray::fromHex("01020A") << none;
    QTest::newRow("blank inside a group") << "0102 0a" << QByteArray::fromHex("01020A") << none;
    QTest::newRow("blank inside a byte") << "0 1" << QByteArray::fromHex("01") << none;
    QTest::newRow("all digits") << "0123456789abcdefABCDEF"
                                << QByteArray::fromHex("0123456789ABCDEFABCDEF") << none;
    QTest::newRow("blanks only") << "   " << QByteArray() << none;
    QTest::newRow("odd last digit") << "ABC" << QByteArray() << odd;
    QTest::newRow("one digit") << "A" << QByteArray() << odd;
    QTest::newRow("odd across groups") << "01 2 03" << QByteArray() << odd;
    // A non-hex character wins over an odd count: "hello" has five characters yet reports
    // NotHexadecimal. Only the space counts as a separator, and "0x" is not taken as a prefix.
    QTest::newRow("word") << "hello" << QByteArray() << notHex;
    QTest::newRow("bad first pair") << "0G12" << QByteArray() << notHex;
    QTest::newRow("bad later pair") << "11 2Z 33" << QByteArray() << notHex;
    QTest::newRow("hex prefix") << "0x12" << QByteArray() << notHex;
    QTest::newRow("tab") << "01\t02" << QByteArray() << notHex;
    QTest::newRow("comma") << "01,02" << QByteArray() << notHex;
    QTest::newRow("full-width digit") << QString(QChar(0xFF11)) + "1" << QByteArray() << notHex;
}

void TestIsduText::hexText()
{
    QFETCH(QString, text);
    QFETCH(int, error);
    // Starting from non-empty content shows the output is always replaced: it holds the parsed
    // bytes on success and is emptied on every error row.
    QByteArray bytes("stale");
    QCOMPARE(int(HexTextToBytes(text, &bytes)), error);
    QTEST(bytes, "bytes");
}

QTEST_APPLESS_MAIN(TestIsduText)
#include "tst_isdutext.moc"
