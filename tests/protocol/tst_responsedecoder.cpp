/*
 * Feeds hand-built response frames to the response decoder. AcceptDatagram returns the inner frame
 * only when the datagram's size agrees exactly with its header. CheckFrame checks start, end,
 * length field and size but not the checksum. DecodeResponse classifies a frame by control,
 * address and function, while DecodeIsduRead and DecodeIdentity parse two payload formats into
 * result structs. frame() wraps a data field through the shared testFrame helper. identityFrame
 * builds a complete identity record, which several tests reuse or cut back to its data field and
 * vary.
 */
#include "protocol/ResponseDecoder.h"
#include "tests/support/TestFrames.h"

#include <QTest>

namespace {

// Views a QByteArray's storage as unsigned bytes for the decoder's pointer-and-length interface;
// the pointer is only good while the array is alive and unmodified.
const quint8* bytes(const QByteArray& a)
{
    return reinterpret_cast<const quint8*>(a.constData());
}

// A response frame around the given data field; checksum computed unless told.
QByteArray frame(quint8 control, quint8 address, quint8 function, const QByteArray& data,
                 int checksum = -1)
{
    return testFrame(control, address, function, data, checksum);
}

// Offsets are given from the start of the whole frame, and the data field begins 6 bytes in, hence
// each offset less 6. Byte 0 of the data is the state, and data bytes 8 and 9 carry the vendor ID
// bytes 0B 7D, which DecodeIdentity shows as "0B7D". Other tests recover the 513-byte data field
// with mid(6, 513).
QByteArray identityFrame(quint8 port, quint8 state)
{
    QByteArray data(513, '\0');
    data[0] = char(state);
    data[14 - 6] = char(0x0B);
    data[15 - 6] = char(0x7D);
    const auto put = [&](int offset, const QByteArray& text) {
        data.replace(offset - 6, text.size(), text);
    };
    put(23, "VYRK Electronics");
    put(87, "IO-Link devices");
    put(151, "Module");
    put(215, "QS0410");
    put(279, "8 DI");
    put(343, "SN0123456789ABCD"); // all 16 bytes used: no terminating zero
    put(359, "HW1");
    put(423, "FW2");
    // The last text fills the data field exactly: 487 - 6 + 32 = 513.
    put(487, QByteArray(32, 'T'));
    // The identity answer uses control 0x01 and function 0xAB, with the port carried in the
    // address byte.
    return frame(0x01, port, 0xAB, data);
}

} // namespace

class TestResponseDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datagram_data();
    void datagram();
    void frameCheck_data();
    void frameCheck();
    void kinds_data();
    void kinds();
    void network();
    void block();
    void isdu_data();
    void isdu();
    void identity();
    void identityLengths_data();
    void identityLengths();
    void identityTexts_data();
    void identityTexts();
};

// head is a 15-byte datagram header and order a complete 8-byte frame. Each rejected row expects
// an empty result.
void TestResponseDecoder::datagram_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QByteArray>("frame");
    const QByteArray head = QByteArray::fromHex("50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00");
    const QByteArray order = QByteArray::fromHex("68 03 00 01 01 00 02 16");
    QTest::newRow("accepted") << head + order << order;
    QTest::newRow("one byte more") << head + order + QByteArray(1, '\0') << QByteArray();
    QTest::newRow("one byte less") << head + order.left(7) << QByteArray();
    QByteArray wrong = head + order;
    wrong[3] = char(0xFE);
    QTest::newRow("50 00 00 FE") << wrong << QByteArray();
    QTest::newRow("header only") << head.left(14) << QByteArray();
    // A declared length that would not even cover the header is refused too, although 12 bytes are
    // present.
    QTest::newRow("length below the header")
        << QByteArray::fromHex("50 00 00 FF FF 03 00 03 00 00 00 01") << QByteArray();
}

void TestResponseDecoder::datagram()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QByteArray, frame);
    // The view's data and size are copied into a QByteArray, so a rejected datagram's zero-size
    // view compares equal to the empty expected frame.
    const ByteView v = AcceptDatagram(bytes(datagram), std::size_t(datagram.size()));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(v.data), qsizetype(v.size)), frame);
}

// CheckFrame ignores the checksum byte, as the second row shows, and keeps frames below 4096
// bytes. 4087 data bytes plus the 8 bytes frame() adds give 4095, which passes; one more byte
// gives 4096, which fails.
void TestResponseDecoder::frameCheck_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    const QByteArray order = QByteArray::fromHex("68 03 00 01 01 00 02 16");
    QTest::newRow("good") << order << true;
    QTest::newRow("wrong checksum still good")
        << QByteArray::fromHex("68 03 00 01 01 00 99 16") << true;
    QTest::newRow("wrong start") << QByteArray::fromHex("69 03 00 01 01 00 02 16") << false;
    QTest::newRow("wrong end") << QByteArray::fromHex("68 03 00 01 01 00 02 17") << false;
    QTest::newRow("length field too small")
        << QByteArray::fromHex("68 02 00 01 01 00 02 16") << false;
    QTest::newRow("too short") << QByteArray::fromHex("68 00 00 16 16") << false;
    QTest::newRow("4096 bytes") << frame(1, 1, 0, QByteArray(4088, 'x')) << false;
    QTest::newRow("4095 bytes") << frame(1, 1, 0, QByteArray(4087, 'x')) << true;
}

void TestResponseDecoder::frameCheck()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    QCOMPARE(CheckFrame(bytes(frame), std::size_t(frame.size())), ok);
}

// Text items stop at the first zero byte and read the rest as Latin-1, so a zero first byte gives
// an empty string; identity texts in identityTexts are read as UTF-8 or Windows-1252 instead. MAC
// data is shown as six colon-separated hex pairs, padded with zeros when short. Control 1 rows are
// read answers and control 5 rows write acknowledgements. Any address, function or control the
// decoder does not know gives Ignored with empty text, including a write acknowledgement for a
// read-only item.
void TestResponseDecoder::kinds_data()
{
    using Kind = DecodedResponse::Kind;
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("order number without zero")
        << frame(1, 1, 0, "QMPL10") << int(Kind::OrderNo) << "QMPL10";
    QTest::newRow("hardware version stops at zero")
        << frame(1, 2, 0, QByteArray("V1.2\0XYZ", 8)) << int(Kind::HardwareVer) << "V1.2";
    QTest::newRow("firmware empty") << frame(1, 3, 0, {}) << int(Kind::FirmwareVer) << "";
    QTest::newRow("firmware zero first")
        << frame(1, 3, 0, QByteArray("\0A", 2)) << int(Kind::FirmwareVer) << "";
    QTest::newRow("latin-1 text") << frame(1, 1, 0, QByteArray("\xE9t\xE9", 3))
                                  << int(Kind::OrderNo) << QString::fromLatin1("\xE9t\xE9");
    QTest::newRow("mac") << frame(1, 0x10, 0, QByteArray::fromHex("001A2B3C4D5E")) << int(Kind::Mac)
                         << "00:1A:2B:3C:4D:5E";
    QTest::newRow("short mac reads zeros")
        << frame(1, 0x10, 0, QByteArray::fromHex("AB")) << int(Kind::Mac) << "AB:00:00:00:00:00";
    QTest::newRow("unknown item") << frame(1, 0x12, 0, "x") << int(Kind::Ignored) << "";
    QTest::newRow("block with address 1") << frame(1, 1, 1, "x") << int(Kind::Ignored) << "";
    QTest::newRow("unknown function") << frame(1, 0, 0x02, "x") << int(Kind::Ignored) << "";
    QTest::newRow("registration ack")
        << QByteArray::fromHex("68 03 00 05 20 00 25 16") << int(Kind::RegistrationAck) << "";
    QTest::newRow("network write ack")
        << QByteArray::fromHex("68 03 00 05 11 00 16 16") << int(Kind::NetworkWriteAck) << "";
    QTest::newRow("mac write ack")
        << QByteArray::fromHex("68 03 00 05 10 00 15 16") << int(Kind::MacWriteAck) << "";
    QTest::newRow("write ack of a read-only item")
        << QByteArray::fromHex("68 03 00 05 01 00 06 16") << int(Kind::Ignored) << "";
    QTest::newRow("block write ack") << frame(5, 0, 1, {}) << int(Kind::PortFunctionWriteAck) << "";
    QTest::newRow("isdu write ack")
        << frame(5, 3, 0xA1, "\x40\x00\x00") << int(Kind::IsduWriteAck) << "";
    QTest::newRow("unknown control") << frame(2, 1, 0, "QMPL10") << int(Kind::Ignored) << "";
}

// Every row must pass CheckFrame first, so a classification can only succeed on a frame the link
// would accept.
void TestResponseDecoder::kinds()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QVERIFY(CheckFrame(bytes(frame), std::size_t(frame.size())));
    const DecodedResponse r = DecodeResponse(bytes(frame), std::size_t(frame.size()));
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.text, text);
}

// The 12 data bytes must reach r.network unchanged and in their received order.
void TestResponseDecoder::network()
{
    const QByteArray f = frame(1, 0x11, 0, QByteArray::fromHex("6400A8C0 00FFFFFF 0100A8C0"));
    const DecodedResponse r = DecodeResponse(bytes(f), std::size_t(f.size()));
    QCOMPARE(int(r.kind), int(DecodedResponse::Kind::Network));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.network.data()), 12),
             QByteArray::fromHex("6400A8C0 00FFFFFF 0100A8C0"));
}

// A port-function block is the whole data field of function 1 at address 0, accepted up to 256
// bytes.
void TestResponseDecoder::block()
{
    using Kind = DecodedResponse::Kind;
    const QByteArray data(224, '\x5A');
    const QByteArray f = frame(1, 0, 1, data);
    DecodedResponse r = DecodeResponse(bytes(f), std::size_t(f.size()));
    QCOMPARE(int(r.kind), int(Kind::PortFunctionBlock));
    QCOMPARE(r.block.size, std::size_t(224));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.block.data), 224), data);

    const QByteArray full = frame(1, 0, 1, QByteArray(256, 'x'));
    QCOMPARE(DecodeResponse(bytes(full), std::size_t(full.size())).block.size, std::size_t(256));
    // More than the link's store holds is dropped rather than cut or overflowed.
    const QByteArray over = frame(1, 0, 1, QByteArray(257, 'x'));
    QCOMPARE(int(DecodeResponse(bytes(over), std::size_t(over.size())).kind), int(Kind::Ignored));
}

// An ISDU read's data is a two-byte index (low byte first), a subindex and a length byte, followed
// by that many data bytes. For example, 41 00 00 02 01 00 gives index 0x41, subindex 0 and the two
// bytes 01 00. A length larger than the bytes that follow, or a field shorter than these four
// header bytes, fails.
void TestResponseDecoder::isdu_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("subIndex");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("two bytes") << frame(1, 2, 0xA1, QByteArray::fromHex("41 00 00 02 01 00"))
                               << true << 0x41 << 0 << QByteArray::fromHex("0100");
    QTest::newRow("empty result") << frame(1, 2, 0xA1, QByteArray::fromHex("10 00 00 00")) << true
                                  << 0x10 << 0 << QByteArray();
    QTest::newRow("high index") << frame(1, 7, 0xA1, QByteArray::fromHex("FF FF 05 01 AA")) << true
                                << 0xFFFF << 5 << QByteArray::fromHex("AA");
    QTest::newRow("promises more than it carries")
        << frame(1, 2, 0xA1, QByteArray::fromHex("40 00 00 05 01 02")) << false << 0 << 0
        << QByteArray();
    QTest::newRow("no header") << frame(1, 2, 0xA1, QByteArray::fromHex("40 00")) << false << 0 << 0
                               << QByteArray();
    QTest::newRow("255 bytes") << frame(1, 0, 0xA1,
                                        QByteArray::fromHex("40 00 00 FF") +
                                            QByteArray(255, '\x11'))
                               << true << 0x40 << 0 << QByteArray(255, '\x11');
}

// Rejected rows return before the remaining columns are fetched, so their index, subindex and data
// are never compared.
void TestResponseDecoder::isdu()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    IsduReadResult r;
    QCOMPARE(DecodeIsduRead(bytes(frame), std::size_t(frame.size()), &r), ok);
    if (!ok)
        return;
    QFETCH(int, index);
    QFETCH(int, subIndex);
    QFETCH(QByteArray, data);
    QCOMPARE(int(r.index), index);
    QCOMPARE(int(r.subIndex), subIndex);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.data.data()), r.len), data);
}

// The length field in bytes 1 and 2 is read low byte first: 0x0204 = 516, three more than the 513
// data bytes, while the whole frame is 521 bytes.
void TestResponseDecoder::identity()
{
    const QByteArray f = identityFrame(5, 1);
    QCOMPARE(f.size(), 521);
    QCOMPARE(quint8(f[1]), quint8(0x04));
    QCOMPARE(quint8(f[2]), quint8(0x02));
    IdentityRecord r;
    QVERIFY(DecodeIdentity(bytes(f), std::size_t(f.size()), &r));
    QCOMPARE(int(r.port), 5);
    QVERIFY(r.hasIdentity);
    QCOMPARE(r.VendorID, QStringLiteral("0B7D"));
    QCOMPARE(r.VendorName, QStringLiteral("VYRK Electronics"));
    QCOMPARE(r.VendorText, QStringLiteral("IO-Link devices"));
    QCOMPARE(r.ProductName, QStringLiteral("Module"));
    QCOMPARE(r.ProductID, QStringLiteral("QS0410"));
    QCOMPARE(r.ProductText, QStringLiteral("8 DI"));
    QCOMPARE(r.SerialNumber, QStringLiteral("SN0123456789ABCD"));
    QCOMPARE(r.HardwareRev, QStringLiteral("HW1"));
    QCOMPARE(r.FirmwareRev, QStringLiteral("FW2"));
    QCOMPARE(r.AppSpecific, QString(32, QLatin1Char('T')));
}

// A short data field is accepted once it reaches past the vendor ID, which needs 10 bytes here
// (state, seven zeros, two ID bytes). Nine bytes fail, and so does an empty field with its
// checksum given as 01. Texts cut off by the end of the field keep what is there: 20 'A' bytes
// give vendor ID 4141 and the vendor name AAAA, because the name starts at data byte 17. States
// other than 1 and 2 need only the state byte.
void TestResponseDecoder::identityLengths_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("vendorId");
    QTest::addColumn<QString>("vendorName");
    QTest::addColumn<QString>("appSpecific");

    const QByteArray vendor = QByteArray::fromHex("01") + QByteArray(7, '\0') + "\x0B\x7D";
    QTest::newRow("no data field, checksum 01") << frame(1, 3, 0xAB, {}, 0x01) << false << 0 << ""
                                                << ""
                                                << "";
    QTest::newRow("state 1, data ends before the vendor ID")
        << frame(1, 3, 0xAB, vendor.left(9)) << false << 0 << ""
        << ""
        << "";
    QTest::newRow("state 1, data ends after the vendor ID")
        << frame(1, 3, 0xAB, vendor) << true << 1 << "0B7D"
        << ""
        << "";
    QTest::newRow("state 1, texts end with the data field")
        << frame(1, 3, 0xAB, QByteArray::fromHex("01") + QByteArray(20, 'A')) << true << 1 << "4141"
        << "AAAA"
        << "";
    QTest::newRow("state 0, state byte only")
        << frame(1, 3, 0xAB, QByteArray(1, '\0')) << true << 0 << ""
        << ""
        << "";
    QTest::newRow("state 7, state byte only")
        << frame(1, 3, 0xAB, QByteArray(1, '\x07')) << true << 7 << ""
        << ""
        << "";
    // The data field of a full identity frame gets 40 extra bytes, which must not shift or widen
    // any field.
    QByteArray over = identityFrame(3, 2).mid(6, 513) + QByteArray(40, 'Z');
    QTest::newRow("overlong: fields keep their widths")
        << frame(1, 3, 0xAB, over) << true << 2 << "0B7D"
        << "VYRK Electronics" << QString(32, QLatin1Char('T'));
}

void TestResponseDecoder::identityLengths()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, ok);
    // CheckFrame must accept every row, so each failure comes from DecodeIdentity's own length
    // rules.
    QVERIFY(CheckFrame(bytes(frame), std::size_t(frame.size())));
    IdentityRecord r;
    QCOMPARE(DecodeIdentity(bytes(frame), std::size_t(frame.size()), &r), ok);
    if (!ok)
        return;
    QFETCH(int, state);
    QFETCH(QString, vendorId);
    QFETCH(QString, vendorName);
    QFETCH(QString, appSpecific);
    QCOMPARE(int(r.port), 3);
    QCOMPARE(int(r.state), state);
    // hasIdentity is set only for states 1 and 2, so states 0 and 7 leave every text empty.
    QCOMPARE(r.hasIdentity, state == 1 || state == 2);
    QCOMPARE(r.VendorID, vendorId);
    QCOMPARE(r.VendorName, vendorName);
    QCOMPARE(r.AppSpecific, appSpecific);
}

// The same bytes are written into the vendor name (64 bytes wide) and the serial number (16 bytes
// wide), each padded with zeros. Both fields must be read as UTF-8 when well-formed and as
// Windows-1252 otherwise.
void TestResponseDecoder::identityTexts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Sensor") << "Sensor";
    QTest::newRow("utf-8") << QByteArray("M\xC3\xBCller \xE2\x82\xAC") << "M\u00fcller \u20ac";
    QTest::newRow("windows-1252") << QByteArray("M\xFCller \x80") << "M\u00fcller \u20ac";
    QTest::newRow("utf-8 cut inside a character is windows-1252")
        << QByteArray("\xE2\x82") << "\u00e2\u201a";
}

void TestResponseDecoder::identityTexts()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    QByteArray data = identityFrame(1, 1).mid(6, 513);
    data.replace(23 - 6, 64, name.leftJustified(64, '\0'));
    data.replace(343 - 6, 16, name.leftJustified(16, '\0'));
    const QByteArray f = frame(1, 1, 0xAB, data);
    IdentityRecord r;
    QVERIFY(DecodeIdentity(bytes(f), std::size_t(f.size()), &r));
    QCOMPARE(r.VendorName, text);
    QCOMPARE(r.SerialNumber, text);
}

QTEST_APPLESS_MAIN(TestResponseDecoder)
#include "tst_responsedecoder.moc"
