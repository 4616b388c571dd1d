/*
 * Checks the device-text codec in both directions. DecodeDeviceText reads bytes as UTF-8 when the
 * whole buffer is well-formed UTF-8; otherwise it reads the whole buffer as Windows-1252, with the
 * code page's unassigned bytes becoming the C1 control of the same number. EncodeDeviceText
 * reports the encoding it chose and fills the output. It uses Windows-1252 when the text fits the
 * code page, UTF-8 otherwise, and None with empty output for text it refuses, such as a zero
 * character or a lone surrogate. The encode test decodes every encodable result again, so each
 * such row must survive a round trip.
 */
#include "protocol/DeviceText.h"

#include <QTest>

class TestDeviceText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
};

// A row with any ill-formed UTF-8 (overlong forms, surrogates, code points past U+10FFFF or a cut
// sequence) expects the whole input as Windows-1252, never a partial decode. For example, C3 BC FC
// gives three 1252 characters, although its first two bytes alone would be valid UTF-8.
void TestDeviceText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("SN-0042") << "SN-0042";
    QTest::newRow("utf-8 two bytes") << QByteArray("M\xC3\xBCller") << "M\u00fcller";
    QTest::newRow("utf-8 three bytes") << QByteArray("\xE2\x82\xAC 5") << "\u20ac 5";
    QTest::newRow("utf-8 four bytes") << QByteArray("\xF0\x9F\x94\xA7") << "\U0001F527";
    QTest::newRow("utf-8 byte order mark kept") << QByteArray("\xEF\xBB\xBFx") << "\ufeffx";
    QTest::newRow("1252 letter") << QByteArray("M\xFCller") << "M\u00fcller";
    QTest::newRow("1252 euro, quotes, dash")
        << QByteArray("\x80\x93\x94\x96") << "\u20ac\u201c\u201d\u2013";
    QTest::newRow("1252 last of 0x80-0x9F") << QByteArray("\x9F") << "\u0178";
    QTest::newRow("1252 free byte 81") << QByteArray("\x81") << "\u0081";
    QTest::newRow("1252 free byte 9D") << QByteArray("\x9D") << "\u009d";
    QTest::newRow("one stray byte makes all 1252")
        << QByteArray("\xC3\xBC\xFC") << "\u00c3\u00bc\u00fc";
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\u00c0\u00af";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << "\u00ed\u00a0\u20ac";
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << "\u00f4\u0090\u20ac\u20ac";
    QTest::newRow("cut sequence") << QByteArray("ab\xE2\x82") << "ab\u00e2\u201a";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestDeviceText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeDeviceText(bytes.constData(), bytes.size()), text);
}

void TestDeviceText::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    const int w = int(DeviceTextEncoding::Windows1252);
    const int u = int(DeviceTextEncoding::Utf8);
    const int none = int(DeviceTextEncoding::None);

    QTest::newRow("ascii") << "SN01" << w << QByteArray("SN01");
    QTest::newRow("letter of the code page") << "M\u00fcller" << w << QByteArray("M\xFCller");
    QTest::newRow("euro and quotes") << "\u20ac\u201e" << w << QByteArray("\x80\x84");
    QTest::newRow("free byte 8D") << "\u008d" << w << QByteArray("\x8D");
    QTest::newRow("greek") << "\u03a9-1" << u << QByteArray("\xCE\xA9-1");
    // U+0080 has no Windows-1252 byte, because 0x80 is the euro there, so this text has to go out
    // as UTF-8.
    QTest::newRow("C1 control without a byte") << "\u0080" << u << QByteArray("\xC2\x80");
    // Text that fits the code page still goes out as UTF-8 when its 1252 bytes, here C3 A9, would
    // themselves decode as valid UTF-8. Otherwise the decoder would return different text and the
    // round trip below would fail.
    QTest::newRow("1252 bytes that read as utf-8")
        << "\u00c3\u00a9" << u << QByteArray("\xC3\x83\xC2\xA9");
    QTest::newRow("four-byte character") << "\U0001F527" << u << QByteArray("\xF0\x9F\x94\xA7");
    QTest::newRow("zero") << QString(QChar(0)) << none << QByteArray();
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << none << QByteArray();
}

void TestDeviceText::encode()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(QByteArray, bytes);
    // out starts non-empty, so the None rows prove the encoder empties it rather than leaving old
    // bytes behind.
    QByteArray out = "stale";
    QCOMPARE(int(EncodeDeviceText(text, &out)), encoding);
    // Compared as spaced hex, so a failure prints readable bytes instead of raw characters.
    QCOMPARE(out.toHex(' '), bytes.toHex(' '));
    if (encoding != int(DeviceTextEncoding::None))
        QCOMPARE(DecodeDeviceText(out.constData(), out.size()), text);
}

QTEST_APPLESS_MAIN(TestDeviceText)
#include "tst_devicetext.moc"
