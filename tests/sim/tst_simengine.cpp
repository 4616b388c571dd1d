/*
 * Drives SimEngine directly, without sockets, with the one configuration from testConfig: an order
 * number, versions, addresses and devices on ports 0 to 4. Most tests pass whole frames to
 * handleFrame and compare the answer byte for byte, so frames are written out in hex: start byte
 * 68, a two-byte length low byte first, control, address, function, data, a checksum and end byte
 * 16. A malformed frame must get no answer, raise the violation count by one and leave the
 * engine's state as it was. UDP frames go through handleUdpFrame, which acts on nothing before a
 * registration, and datagram envelopes go through unwrapDatagram. SimDevice is also tested on its
 * own, for its models and its description strings.
 */
#include "sim/SimConfig.h"
#include "sim/SimDevice.h"
#include "sim/SimEngine.h"
#include "tests/support/TestFrames.h"

#include <QtTest>

namespace {

// fromHex skips characters that are not hex digits, so the spaced strings below can be used as
// written.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The same frame as the master would build it, for the long answers.
QByteArray frame(quint8 control, quint8 address, quint8 function, const QByteArray& data)
{
    return testFrame(control, address, function, data);
}

QByteArray zeros(int count)
{
    return QByteArray(count, '\0');
}

// Ports 0 to 4 get devices and all other ports keep default, empty devices; rows below use port 6
// as the empty port.
SimConfig testConfig()
{
    SimConfig config;
    config.orderNo = QStringLiteral("QMPL10");
    config.hardwareVersion = QStringLiteral("V1.2");
    config.firmwareVersion = QStringLiteral("V3.4.5");
    config.mac = hex("001A2B3C4D5E");
    // Addresses are held as numbers with the first octet in the high byte; on the wire they go low
    // byte first, so this address is sent as 64 00 A8 C0.
    config.ipAddress = 0xC0A80064;
    config.subnetMask = 0xFFFFFF00;
    config.gateway = 0xC0A80001;
    config.devices.fill(SimDevice());
    config.devices[0] = SimDevice::maker(QStringLiteral("QS0410"));
    // Input and output bits appear in the ISDU 0x40 and 0x41 answers low byte first: 0x80000001 on
    // port 3 is read back as 01 00 00 80.
    config.devices[0].setInputBits(0x05);
    config.devices[1] = SimDevice::maker(QStringLiteral("QS1310"));
    config.devices[1].setOutputBits(0x0001);
    config.devices[1].setInputBits(0x0002);
    config.devices[2] = SimDevice::maker(QStringLiteral("QS1310 with QS0410"));
    config.devices[3] = SimDevice::maker(QStringLiteral("QS1712"));
    config.devices[3].setInputBits(0x80000001);
    // A foreign device with vendor 0x0001; its name is what the ISDU 0x12 read returns.
    config.devices[4] = SimDevice::foreign(0x0001, QStringLiteral("Sensor X"));
    return config;
}

// Reads a fixed-width text field: width bytes from offset, cut at the first NUL; an offset past
// the end gives an empty string.
QString textAt(const QByteArray& bytes, int offset, int width)
{
    const QByteArray field = bytes.mid(offset, width);
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

} // namespace

class tst_SimEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void portFunctionBlockRead();
    void rejectsMalformed_data();
    void rejectsMalformed();
    void writesAreReadBack();
    void identityFrame_data();
    void identityFrame();
    void blockLengthFollowsModel_data();
    void blockLengthFollowsModel();
    void udpNeedsRegistration();
    void udpZeroAddressRepliesToSender();
    void envelope_data();
    void envelope();
    void deviceModels_data();
    void deviceModels();
    void deviceSpecs_data();
    void deviceSpecs();
};

void tst_SimEngine::answers_data()
{
    // The checksum is the low byte of the sum from the control byte to the last data byte, and the
    // length counts the same bytes; for 68 03 00 01 01 00 02 16 that is 01 + 01 + 00 = 02 over 3
    // bytes.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("response");

    // An answer repeats control, address and function and adds the data; texts end with a NUL, so
    // six characters give a length of 3 + 7 = 0x0A.
    QTest::newRow("order number") << hex("68 03 00 01 01 00 02 16")
                                  << hex("68 0A 00 01 01 00 51 4D 50 4C 31 30 00 9D 16");
    QTest::newRow("hardware version")
        << hex("68 03 00 01 02 00 03 16") << hex("68 08 00 01 02 00 56 31 2E 32 00 EA 16");
    QTest::newRow("firmware version")
        << hex("68 03 00 01 03 00 04 16") << hex("68 0A 00 01 03 00 56 33 2E 34 2E 35 00 52 16");
    QTest::newRow("MAC") << hex("68 03 00 01 10 00 11 16")
                         << hex("68 09 00 01 10 00 00 1A 2B 3C 4D 5E 3D 16");
    // The three network values follow each other, four bytes each and low byte first: address,
    // mask, gateway.
    QTest::newRow("network") << hex("68 03 00 01 11 00 12 16")
                             << hex("68 0F 00 01 11 00 64 00 A8 C0 00 FF FF FF 01 00 A8 C0 44 16");
    // ISDU requests carry the index as two bytes low byte first and a one-byte subindex; answers
    // add a length byte and that many data bytes.
    QTest::newRow("ISDU 0x40 of QS0410")
        << hex("68 06 00 01 00 A1 40 00 00 E2 16") << hex("68 08 00 01 00 A1 40 00 00 01 05 E8 16");
    QTest::newRow("ISDU 0x41 of QS1310") << hex("68 06 00 01 01 A1 41 00 00 E4 16")
                                         << hex("68 09 00 01 01 A1 41 00 00 02 01 00 E7 16");
    QTest::newRow("ISDU 0x40 of QS1712") << hex("68 06 00 01 03 A1 40 00 00 E5 16")
                                         << hex("68 0B 00 01 03 A1 40 00 00 04 01 00 00 80 6A 16");
    QTest::newRow("ISDU product name of foreign device")
        << hex("68 06 00 01 04 A1 12 00 00 B8 16")
        << hex("68 0F 00 01 04 A1 12 00 00 08 53 65 6E 73 6F 72 20 58 B2 16");
    QTest::newRow("ISDU product ID of combined module")
        << hex("68 06 00 01 02 A1 13 00 00 B7 16")
        << hex("68 19 00 01 02 A1 13 00 00 12 51 53 31 33 31 30 20 77 69 74 68 20 51 53 30 34 31 "
               "30 97 16");
    // Index 0x0100, subindex 2, was never written and answers with length 0 rather than a
    // violation.
    QTest::newRow("ISDU never written")
        << hex("68 06 00 01 04 A1 00 01 02 A9 16") << hex("68 07 00 01 04 A1 00 01 02 00 A9 16");
    // An empty port answers the same way, with zero data and no violation.
    QTest::newRow("ISDU on empty port")
        << hex("68 06 00 01 06 A1 10 00 00 B8 16") << hex("68 07 00 01 06 A1 10 00 00 00 B8 16");
    QTest::newRow("MAC write") << hex("68 09 00 05 10 00 0A 0B 0C 0D 0E 0F 60 16")
                               << hex("68 03 00 05 10 00 15 16");
    QTest::newRow("network write")
        << hex("68 0F 00 05 11 00 64 00 A8 C0 00 FF FF FF 01 00 A8 C0 48 16")
        << hex("68 03 00 05 11 00 16 16");
    // Registration data is the protocol byte 01, an IPv4 address low byte first and a port low
    // byte first, with 20 4E being 0x4E20 = 20000.
    QTest::newRow("registration") << hex("68 0A 00 05 20 00 01 0A 00 A8 C0 20 4E 06 16")
                                  << hex("68 03 00 05 20 00 25 16");
    // A write is acknowledged with the request header and no data; 12 34 is written with its
    // length byte 02 in front.
    QTest::newRow("ISDU write") << hex("68 09 00 05 01 A1 40 00 00 02 12 34 2F 16")
                                << hex("68 06 00 05 01 A1 40 00 00 E7 16");
    QTest::newRow("ISDU write without data")
        << hex("68 07 00 05 03 A1 40 00 00 00 E9 16") << hex("68 06 00 05 03 A1 40 00 00 E9 16");
    // An IO-Link master, order number QMPL10, takes block writes of exactly 224 bytes.
    QTest::newRow("block write") << frame(0x05, 0x00, 0x01, zeros(224))
                                 << hex("68 03 00 05 00 01 06 16");
}

void tst_SimEngine::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, response);
    SimEngine engine(testConfig());
    const QList<QByteArray> responses = engine.handleFrame(request);
    // Each row must give exactly one answer and count no violation.
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.first().toHex(' '), response.toHex(' '));
    QCOMPARE(engine.violationCount(), 0);
}

void tst_SimEngine::portFunctionBlockRead()
{
    SimEngine engine(testConfig());
    // IO-Link master out of the box: pin 4 of every port on IO-Link, safe states "Last Value".
    const QByteArray block = hex("FF FF 00 00 AA AA AA AA") + zeros(216);
    const QList<QByteArray> responses = engine.handleFrame(hex("68 03 00 01 00 01 02 16"));
    QCOMPARE(responses.size(), 1);
    // 224 data bytes plus the 8 bytes around them give 232, and the length byte E3 is 227 = 224 +
    // 3.
    QCOMPARE(responses.first().size(), 232);
    QCOMPARE(responses.first().left(3), hex("68 E3 00"));
    QCOMPARE(responses.first().toHex(), frame(0x01, 0x00, 0x01, block).toHex());
}

void tst_SimEngine::rejectsMalformed_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("complaint");

    // Seven bytes are fewer than the eight of the shortest frame.
    QTest::newRow("too short") << hex("68 02 00 01 01 02 16") << "too short";
    QTest::newRow("start byte") << hex("69 03 00 01 01 00 02 16") << "start byte 0x69";
    // The length field 03 says the frame ends after 8 bytes; a ninth byte is refused, not ignored.
    QTest::newRow("one byte more") << hex("68 03 00 01 01 00 02 16 00") << "length field";
    QTest::newRow("length field too large") << hex("68 04 00 01 01 00 02 16") << "length field";
    QTest::newRow("end byte") << hex("68 03 00 01 01 00 02 17") << "end byte 0x17";
    // 01 + 01 + 00 gives 02, and the complaint names both values.
    QTest::newRow("checksum") << hex("68 03 00 01 01 00 03 16") << "checksum 0x03, expected 0x02";
    QTest::newRow("unknown control") << hex("68 03 00 02 01 00 03 16") << "unknown control 0x02";
    QTest::newRow("unknown function") << hex("68 03 00 01 01 07 09 16") << "unknown function 0x07";
    QTest::newRow("unknown item") << hex("68 03 00 01 05 00 06 16") << "unknown item 0x05";
    QTest::newRow("write order number")
        << hex("68 04 00 05 01 00 41 47 16") << "write of read-only item 0x01";
    // Registration can only be written.
    QTest::newRow("read registration") << hex("68 03 00 01 20 00 21 16") << "write-only";
    // A read that carries data is refused.
    QTest::newRow("read with data") << hex("68 04 00 01 01 00 00 02 16") << "read request with 1";
    QTest::newRow("ISDU port 8") << hex("68 06 00 01 08 A1 40 00 00 EA 16") << "port 8";
    QTest::newRow("identity port 8") << hex("68 03 00 01 08 AB B4 16") << "port 8";
    // With AB in the address byte and function 00, this is read as item AB of the item functions,
    // which does not exist.
    QTest::newRow("identity swapped fields") << hex("68 03 00 01 AB 00 AC 16") << "unknown item";
    // An ISDU read needs three data bytes: two for the index and one for the subindex.
    QTest::newRow("ISDU read without subindex")
        << hex("68 05 00 01 02 A1 10 00 B4 16") << "ISDU read with 2 data bytes";
    // The length byte must match the data that follows it.
    QTest::newRow("ISDU write length byte")
        << hex("68 09 00 05 01 A1 40 00 00 03 12 34 30 16") << "announces 3 bytes and carries 2";
    QTest::newRow("block write of 32 bytes to IO-Link master")
        << frame(0x05, 0x00, 0x01, zeros(32)) << "expected 224";
    // Block reads are made with address 00 only.
    QTest::newRow("block with address") << hex("68 03 00 01 01 01 03 16") << "address 0x01";
    QTest::newRow("registration protocol 2")
        << hex("68 0A 00 05 20 00 02 0A 00 A8 C0 20 4E 07 16") << "protocol 0x02";
    // A MAC write needs exactly 6 bytes.
    QTest::newRow("MAC write of 5 bytes")
        << frame(0x05, 0x10, 0x00, hex("0A0B0C0D0E")) << "expected 6";
}

void tst_SimEngine::rejectsMalformed()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, complaint);
    SimEngine engine(testConfig());
    // A snapshot to show that the refused frame changed nothing; registration and MAC are checked
    // against the configuration in the same way.
    const QByteArray blockBefore = engine.portFunctionBlock();

    QVERIFY(engine.handleFrame(request).isEmpty());
    QCOMPARE(engine.violationCount(), 1);
    QVERIFY2(engine.violations().first().contains(complaint),
             qPrintable(engine.violations().first()));
    QVERIFY(!engine.isRegistered());
    QCOMPARE(engine.portFunctionBlock(), blockBefore);
    QCOMPARE(engine.mac(), hex("001A2B3C4D5E"));

    // Checking alone counts the same way and still changes nothing.
    QVERIFY(!engine.checkFrame(request));
    QCOMPARE(engine.violationCount(), 2);
}

void tst_SimEngine::writesAreReadBack()
{
    SimEngine engine(testConfig());
    // Any result other than exactly one answer becomes a marker text, so the comparison fails with
    // something readable.
    const auto ask = [&engine](const QByteArray& request) {
        const QList<QByteArray> responses = engine.handleFrame(request);
        return responses.size() == 1 ? responses.first() : QByteArray("no single answer");
    };

    ask(hex("68 09 00 05 10 00 0A 0B 0C 0D 0E 0F 60 16"));
    // The MAC answer's checksum is 01 + 10 + 00 + 0A + 0B + 0C + 0D + 0E + 0F = 0x5C.
    QCOMPARE(ask(hex("68 03 00 01 10 00 11 16")), hex("68 09 00 01 10 00 0A 0B 0C 0D 0E 0F 5C 16"));
    QCOMPARE(engine.mac(), hex("0A0B0C0D0E0F"));

    // 10.1.2.3 / 255.0.0.0 / 10.0.0.1
    ask(frame(0x05, 0x11, 0x00, hex("03 02 01 0A 00 00 00 FF 01 00 00 0A")));
    QCOMPARE(ask(hex("68 03 00 01 11 00 12 16")),
             frame(0x01, 0x11, 0x00, hex("03 02 01 0A 00 00 00 FF 01 00 00 0A")));
    // The bytes 03 02 01 0A were sent low byte first, which gives 0x0A010203.
    QCOMPARE(engine.ipAddress(), 0x0A010203u);
    QCOMPARE(engine.subnetMask(), 0xFF000000u);
    QCOMPARE(engine.gateway(), 0x0A000001u);

    // A block with a few set bytes is written in full and then read back unchanged.
    QByteArray block(224, '\0');
    block[0] = char(0x93);
    block.replace(32, 11, hex("44 01 34 12 EF CD AB 53 4E 30 31"));
    ask(frame(0x05, 0x00, 0x01, block));
    QCOMPARE(ask(hex("68 03 00 01 00 01 02 16")), frame(0x01, 0x00, 0x01, block));
    QCOMPARE(engine.portFunctionBlock(), block);

    // Any other parameter is kept as written, per port, index and subindex.
    ask(hex("68 09 00 05 04 A1 00 01 02 02 12 34 F5 16"));
    // Index 0x0100, subindex 2, was written with the two bytes 12 34; the read returns them behind
    // their length byte.
    QCOMPARE(ask(hex("68 06 00 01 04 A1 00 01 02 A9 16")),
             hex("68 09 00 01 04 A1 00 01 02 02 12 34 F1 16"));
    QCOMPARE(engine.isdu(4, 0x0100, 2), hex("1234"));
    // A stored value is found only under the same port, index and subindex.
    QCOMPARE(engine.isdu(4, 0x0100, 3), std::nullopt);
    QCOMPARE(engine.isdu(5, 0x0100, 2), std::nullopt);

    // Channel configuration of a DIDO module: output field first, then the input contacts.
    ask(hex("68 09 00 05 01 A1 41 00 00 02 01 00 EB 16"));
    ask(hex("68 09 00 05 01 A1 40 00 00 02 00 02 EB 16"));
    // Two data bytes go low byte first: 01 00 sets output bit 0, and 00 02 gives input bits
    // 0x0200.
    QCOMPARE(engine.device(1).outputBits(), 0x0001u);
    QCOMPARE(engine.device(1).inputBits(), 0x0200u);
    QCOMPARE(ask(hex("68 06 00 01 01 A1 40 00 00 E3 16")),
             hex("68 09 00 01 01 A1 40 00 00 02 00 02 E7 16"));

    // The application-specific tag is an identity text: the identity answer shows it too.
    ask(frame(0x05, 0x02, 0xA1, hex("18 00 00 04") + QByteArray("Tag7")));
    QCOMPARE(engine.isdu(2, 0x18, 0), QByteArray("Tag7"));
    const QByteArray identity = ask(hex("68 03 00 01 02 AB AE 16"));
    // Offset 487 holds the 32-byte tag field of the identity answer.
    QCOMPARE(textAt(identity, 487, 32), QStringLiteral("Tag7"));

    QCOMPARE(engine.violationCount(), 0);
}

void tst_SimEngine::identityFrame_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<QString>("productId");

    // Ports with a device report state 1; the empty port 6 reports state 0, with vendor and texts
    // all zero.
    QTest::newRow("maker module") << 1 << 1 << hex("0B7D") << "QS1310";
    QTest::newRow("combined module") << 2 << 1 << hex("0B7D") << "QS1310 with QS0410";
    QTest::newRow("foreign device") << 4 << 1 << hex("0001") << "Sensor X";
    QTest::newRow("empty port") << 6 << 0 << hex("0000") << "";
}

void tst_SimEngine::identityFrame()
{
    QFETCH(int, port);
    QFETCH(int, state);
    QFETCH(QByteArray, vendor);
    QFETCH(QString, productId);
    SimEngine engine(testConfig());

    const QByteArray request = frame(0x01, quint8(port), 0xAB, QByteArray());
    const QList<QByteArray> responses = engine.handleFrame(request);
    QCOMPARE(responses.size(), 1);
    const QByteArray identity = responses.first();
    // The length bytes 04 02 mean 0x0204 = 516: 513 payload bytes plus control, address and
    // function. With the five framing bytes that makes 521 in all.
    QCOMPARE(identity.size(), 521);
    QCOMPARE(identity.left(6),
             frame(0x01, quint8(port), 0xAB, QByteArray()).left(6).replace(1, 2, hex("0402")));
    // Byte 6 is the state, and bytes 14 and 15 are the vendor high byte first, unlike the network
    // values.
    QCOMPARE(int(quint8(identity.at(6))), state);
    QCOMPARE(identity.mid(14, 2), vendor);
    QCOMPARE(textAt(identity, 215, 64), productId);
    // Rebuilding the frame from its own payload checks the length field and the checksum at once.
    QCOMPARE(identity, frame(0x01, quint8(port), 0xAB, identity.mid(6, 513)));
    if (state == 0) {
        QCOMPARE(identity.mid(6, 513), zeros(513));
    } else {
        QVERIFY(!textAt(identity, 23, 64).isEmpty());  // vendor name
        QVERIFY(!textAt(identity, 343, 16).isEmpty()); // serial number
        // A device whose tag was never written reports *** in the tag field.
        QCOMPARE(textAt(identity, 487, 32), QStringLiteral("***"));
    }
}

void tst_SimEngine::blockLengthFollowsModel_data()
{
    QTest::addColumn<QString>("orderNo");
    QTest::addColumn<int>("length");

    // The block length depends only on the configured order number: 224 for IO-Link and for
    // unknown numbers, 32 for the other listed models.
    QTest::newRow("IO-Link") << "QMPL10" << 224;
    QTest::newRow("DI") << "QMPI10" << 32;
    QTest::newRow("DO") << "QMEO10" << 32;
    QTest::newRow("DI behind an X") << "QMCX10" << 32;
    QTest::newRow("DIDO") << "QMCX30" << 32;
    QTest::newRow("unknown, served as IO-Link") << "QMZZ99" << 224;
}

void tst_SimEngine::blockLengthFollowsModel()
{
    QFETCH(QString, orderNo);
    QFETCH(int, length);
    SimConfig config = testConfig();
    config.orderNo = orderNo;
    SimEngine engine(config);

    const QList<QByteArray> order = engine.handleFrame(hex("68 03 00 01 01 00 02 16"));
    QCOMPARE(order.size(), 1);
    QCOMPARE(textAt(order.first(), 6, 64), orderNo);

    const QList<QByteArray> block = engine.handleFrame(hex("68 03 00 01 00 01 02 16"));
    QCOMPARE(block.size(), 1);
    QCOMPARE(block.first().size(), length + 8);
    // The default 32-byte block has four bytes of 00, then four of AA, then zeros.
    if (length == 32)
        QCOMPARE(block.first().mid(6, 32), hex("00 00 00 00 AA AA AA AA") + zeros(24));

    // A write of the other length is refused and counted once; a write of the right length is
    // acknowledged.
    const int other = length == 32 ? 224 : 32;
    QVERIFY(engine.handleFrame(frame(0x05, 0x00, 0x01, zeros(other))).isEmpty());
    QCOMPARE(engine.violationCount(), 1);
    QCOMPARE(engine.handleFrame(frame(0x05, 0x00, 0x01, zeros(length))),
             QList<QByteArray>{hex("68 03 00 05 00 01 06 16")});
}

void tst_SimEngine::udpNeedsRegistration()
{
    SimEngine engine(testConfig());
    const QHostAddress sender(QStringLiteral("127.0.0.1"));

    // Before a registration, each UDP frame is marked unregistered and gets no frames back.
    SimEngine::UdpReply reply = engine.handleUdpFrame(hex("68 03 00 01 01 00 02 16"), sender);
    QVERIFY(reply.unregistered);
    QVERIFY(reply.frames.isEmpty());
    // Nothing is acted on before the registration, but faults are still counted.
    reply = engine.handleUdpFrame(hex("68 09 00 05 10 00 0A 0B 0C 0D 0E 0F 60 16"), sender);
    QVERIFY(reply.frames.isEmpty());
    QCOMPARE(engine.mac(), hex("001A2B3C4D5E"));
    // Checksum 03 instead of 02 is counted even while unregistered, whereas the MAC write above
    // was neither counted nor applied.
    engine.handleUdpFrame(hex("68 03 00 01 01 00 03 16"), sender);
    QCOMPARE(engine.violationCount(), 1);

    // 127.0.0.5, port 20000
    reply = engine.handleUdpFrame(hex("68 0A 00 05 20 00 01 05 00 00 7F 20 4E 18 16"), sender);
    QVERIFY(!reply.unregistered);
    QCOMPARE(reply.frames, QList<QByteArray>{hex("68 03 00 05 20 00 25 16")});
    QCOMPARE(reply.address, QHostAddress(QStringLiteral("127.0.0.5")));
    QCOMPARE(reply.port, quint16(20000));
    QCOMPARE(engine.registeredProtocol(), quint8(1));

    // Later answers go to the registered address and port, not to the sender.
    reply = engine.handleUdpFrame(hex("68 03 00 01 01 00 02 16"), sender);
    QCOMPARE(reply.frames.size(), 1);
    QCOMPARE(reply.address, QHostAddress(QStringLiteral("127.0.0.5")));
    QCOMPARE(reply.port, quint16(20000));
}

void tst_SimEngine::udpZeroAddressRepliesToSender()
{
    SimEngine engine(testConfig());
    const QHostAddress sender(QStringLiteral("127.0.0.9"));
    // 0.0.0.0, port 20001
    const SimEngine::UdpReply reply =
        engine.handleUdpFrame(hex("68 0A 00 05 20 00 01 00 00 00 00 21 4E 95 16"), sender);
    QCOMPARE(reply.frames.size(), 1);
    QCOMPARE(reply.address, sender);
    QCOMPARE(reply.port, quint16(20001));
    QCOMPARE(engine.registeredIp(), 0u);
    QCOMPARE(engine.replyAddress(), sender);
}

void tst_SimEngine::envelope_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");

    // Each datagram is a 15-byte header followed by the frame; the two bytes at offsets 7 and 8,
    // 0E 00, count everything after them: 6 header bytes plus the 8-byte frame make 14.
    const QByteArray request = hex("68 03 00 01 01 00 02 16");
    QTest::newRow("well-formed") << hex("50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00") + request
                                 << true;
    // One byte more or one byte less than that count is refused.
    QTest::newRow("one byte more")
        << hex("50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00") + request + hex("00") << false;
    QTest::newRow("one byte less")
        << hex("50 00 00 FF FF 03 00 0E 00 00 00 01 04 01 00") + request.left(7) << false;
    // Each of the rows below changes header bytes and must be refused with one violation.
    QTest::newRow("PC number") << hex("50 00 00 FE FF 03 00 0E 00 00 00 01 04 01 00") + request
                               << false;
    QTest::newRow("command") << hex("50 00 00 FF FF 03 00 0E 00 00 00 01 14 01 00") + request
                             << false;
    QTest::newRow("timer") << hex("50 00 00 FF FF 03 00 0E 00 10 00 01 04 01 00") + request
                           << false;
    QTest::newRow("header only") << hex("50 00 00 FF FF 03 00 06 00 00 00 01 04 01") << false;
}

void tst_SimEngine::envelope()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    SimEngine engine(testConfig());
    // unwrapDatagram returns the bare frame or nothing, and counts a violation when it refuses.
    const std::optional<QByteArray> frame = engine.unwrapDatagram(datagram);
    QCOMPARE(frame.has_value(), accepted);
    QCOMPARE(engine.violationCount(), accepted ? 0 : 1);
    if (accepted)
        QCOMPARE(*frame, hex("68 03 00 01 01 00 02 16"));
}

void tst_SimEngine::deviceModels_data()
{
    QTest::addColumn<QString>("productId");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("inputLength");
    QTest::addColumn<int>("outputLength"); // -1: no output field

    // Channel counts and the sizes of the 0x40 and 0x41 answers in bytes; a combined module gets
    // its own sizes, as QS1310 with QS0410 has 24 channels and three bytes in each field.
    QTest::newRow("QS0110") << "QS0110" << 4 << 1 << -1;
    QTest::newRow("QS0410") << "QS0410" << 8 << 1 << -1;
    QTest::newRow("QS0513 (DO)") << "QS0513" << 16 << 2 << -1;
    QTest::newRow("QS1310") << "QS1310" << 16 << 2 << 2;
    QTest::newRow("QS1510") << "QS1510" << 8 << 1 << 2;
    QTest::newRow("QS1712") << "QS1712" << 32 << 4 << -1;
    QTest::newRow("QS1310 with QS0410") << "QS1310 with QS0410" << 24 << 3 << 3;
    QTest::newRow("QS0410 with QS1010") << "QS0410 with QS1010" << 16 << 2 << 2;
    // QS1010 alone and unknown ids still make a maker device, with no channels and no fields.
    QTest::newRow("QS1010 alone") << "QS1010" << 0 << -1 << -1;
    QTest::newRow("unknown") << "QS9999" << 0 << -1 << -1;
}

void tst_SimEngine::deviceModels()
{
    QFETCH(QString, productId);
    QFETCH(int, channels);
    QFETCH(int, inputLength);
    QFETCH(int, outputLength);

    const SimDevice device = SimDevice::maker(productId);
    // Every maker device, known or not, has vendor 0x0B7D and state 1.
    QCOMPARE(device.vendorId(), quint16(0x0B7D));
    QCOMPARE(device.state(), quint8(1));
    QCOMPARE(device.channelCount(), channels);
    QCOMPARE(device.hasOutputField(), outputLength >= 0);
    const std::optional<QByteArray> input = device.readIsdu(0x40, 0);
    const std::optional<QByteArray> output = device.readIsdu(0x41, 0);
    QCOMPARE(input ? int(input->size()) : -1, inputLength);
    QCOMPARE(output ? int(output->size()) : -1, outputLength);
    QCOMPARE(device.identityText(SimDevice::ProductId), productId);
    // ISDU 0x13 returns the product id as Latin-1 bytes.
    QCOMPARE(device.readIsdu(0x13, 0), productId.toLatin1());
}

void tst_SimEngine::deviceSpecs_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<QString>("productName");

    const int none = int(SimDevice::Kind::None);
    const int maker = int(SimDevice::Kind::Maker);
    const int foreign = int(SimDevice::Kind::Foreign);
    // An empty description means no device, the same as none.
    QTest::newRow("none") << "none" << true << none << 0 << "";
    QTest::newRow("empty") << "" << true << none << 0 << "";
    QTest::newRow("module") << "QS1712" << true << maker << 0x0B7D << "";
    QTest::newRow("combined") << "QS1310 with QS0410" << true << maker << 0x0B7D << "";
    QTest::newRow("foreign") << "foreign:0001:Sensor X" << true << foreign << 1 << "Sensor X";
    // The vendor is hex in either case, and the name is everything after the second colon, colons
    // included.
    QTest::newRow("foreign, colon in name")
        << "foreign:1a2b:Valve:2" << true << foreign << 0x1A2B << "Valve:2";
    QTest::newRow("foreign without name") << "foreign:0001" << false << 0 << 0 << "";
    QTest::newRow("foreign bad vendor") << "foreign:xyz:Name" << false << 0 << 0 << "";
    // The vendor may have at most four hex digits.
    QTest::newRow("foreign vendor too long") << "foreign:12345:Name" << false << 0 << 0 << "";
}

void tst_SimEngine::deviceSpecs()
{
    QFETCH(QString, description);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, vendor);
    QFETCH(QString, productName);

    QString error;
    const std::optional<SimDevice> device = SimDevice::fromDescription(description, &error);
    QCOMPARE(device.has_value(), valid);
    if (!valid) {
        // Each refused description must also set an error text.
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(int(device->kind()), kind);
    QCOMPARE(int(device->vendorId()), vendor);
    if (!productName.isEmpty())
        QCOMPARE(device->identityText(SimDevice::ProductName), productName);
    // The description survives a round trip.
    const std::optional<SimDevice> again = SimDevice::fromDescription(device->description());
    QVERIFY(again);
    // The round trip compares the regenerated description with itself, not with the input, so the
    // input's spelling of the vendor is not required to come back.
    QCOMPARE(again->description(), device->description());
    QCOMPARE(again->vendorId(), device->vendorId());
}

QTEST_GUILESS_MAIN(tst_SimEngine)
#include "tst_simengine.moc"
