/*
 * Checks the frame describer's one-line texts and its kind-and-port summary against frames from
 * the protocol's request builders, hand-made answers and malformed byte strings. The data-driven
 * rows pair each frame with a direction, the expected text, the expected kind and the expected
 * port, where -1 stands for a frame tied to no port. Every input is copied into an exactly sized
 * vector before it is described, so an address sanitizer flags any read past the end. A second
 * table checks that recorded traffic has its UDP envelope removed first. A fuzz loop checks that
 * arbitrary bytes always give one short line.
 */
#include "protocol/uProtocol.h"
#include "tests/support/TestFrames.h"
#include "traffic/FrameDescriber.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

using Kind = FrameDescriber::Kind;

// Copies the first n bytes of buf; the builder in the argument runs before the copy, so the shared
// buffer already holds its frame.
QByteArray built(int n, const quint8* buf)
{
    return QByteArray(reinterpret_cast<const char*>(buf), n);
}

QByteArray identityAnswer(quint8 port, quint8 state, const QByteArray& productId)
{
    QByteArray data(513, '\0');
    data[0] = char(state);
    data[8] = char(0x0B);
    data[9] = char(0x7D);
    // Offsets are frame positions less the six header bytes: the vendor name at frame byte 23 is
    // data byte 17, and the product ID at 215 is data byte 209.
    data.replace(23 - 6, 16, "VYRK Electronics");
    data.replace(215 - 6, productId.size(), productId);
    return testFrame(1, port, 0xAB, data);
}

} // namespace

class TestFrameDescriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void describes_data();
    void describes();
    void recordsUnwrapTheEnvelope_data();
    void recordsUnwrapTheEnvelope();
    void anyBytesGiveOneShortLine();
};

void TestFrameDescriber::describes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("port");

    // One buffer shared by every builder row; each row copies its frame out before the next
    // builder overwrites it.
    quint8 b[kRequestBufferLen];
    const quint8 isdu[] = {0x01, 0x00};
    const quint8 mac[] = {0x02, 0x00, 0x56, 0x59, 0x52, 0x4B};
    const QByteArray block(224, '\0');
    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    // Requests, from every builder.
    row("order number") << built(MakeReadOrderNoFrame(b), b) << true << "read order number"
                        << int(Kind::OrderNo) << -1;
    row("hardware") << built(MakeReadHardwareVerFrame(b), b) << true << "read hardware version"
                    << int(Kind::HardwareVersion) << -1;
    row("firmware") << built(MakeReadFirmwareVerFrame(b), b) << true << "read firmware version"
                    << int(Kind::FirmwareVersion) << -1;
    row("mac read") << built(MakeReadMACFrame(b), b) << true << "read MAC address" << int(Kind::Mac)
                    << -1;
    row("network read") << built(MakeReadNetworkFrame(b), b) << true << "read network settings"
                        << int(Kind::Network) << -1;
    row("block read") << built(MakeReadPortFunctionParametersFrame(b), b) << true
                      << "read port-function block" << int(Kind::PortFunctionBlock) << -1;
    row("identity read") << built(MakeReadSlaveStationInfoFrame(b, 2), b) << true
                         << "read identity port 2" << int(Kind::Identity) << 2;
    // Extremes of both fields: the index is shown as four hex digits and the sub-index in decimal,
    // so 0xFF reads 255.
    row("isdu read") << built(MakeReadSingleFrame(b, 7, 0xFFFF, 0xFF), b) << true
                     << "ISDU read port 7 index 0xFFFF sub 255" << int(Kind::Isdu) << 7;
    row("isdu write") << built(MakeWriteSingleFrame(b, 3, 0x40, 0, isdu, 2), b) << true
                      << "ISDU write port 3 index 0x0040 sub 0: 01 00" << int(Kind::Isdu) << 3;
    // Same builder with a data length of 0, which the text reports as no data.
    row("isdu write empty") << built(MakeWriteSingleFrame(b, 3, 0x40, 0, isdu, 0), b) << true
                            << "ISDU write port 3 index 0x0040 sub 0: no data" << int(Kind::Isdu)
                            << 3;
    row("block write") << built(MakeWritePortFunctionParametersFrame(
                                    b, reinterpret_cast<const quint8*>(block.constData()), 224),
                                b)
                       << true << "write port-function block (224 bytes)"
                       << int(Kind::PortFunctionBlock) << -1;
    // Addresses are passed as 32-bit values with the first octet highest, so 0xC0A80064 is written
    // 192.168.0.100.
    row("network write") << built(MakeWriteNetworkFrame(b, 0xC0A80064, 0xFFFFFF00, 0xC0A80001), b)
                         << true
                         << "write network settings 192.168.0.100 / 255.255.255.0 / "
                            "192.168.0.1"
                         << int(Kind::Network) << -1;
    row("mac write") << built(MakeWriteMACFrame(b, mac), b) << true
                     << "write MAC address 02:00:56:59:52:4B" << int(Kind::Mac) << -1;
    row("registration") << built(MakeReadIPPortFrame(1, 0xC0A8000A, 20000, b), b) << true
                        << "address registration 192.168.0.10:20000 (protocol 1)"
                        << int(Kind::Registration) << -1;
    // Answers of every kind.
    row("order number answer") << testFrame(1, 1, 0, "QMPL10") << false << "order number: QMPL10"
                               << int(Kind::OrderNo) << -1;
    // Settings answers use control 1 and function 0, and the address byte picks the item: 1 order
    // number, 2 hardware, 3 firmware, 0x10 MAC, 0x11 network. Here the text ends at the first zero
    // byte, so the bytes after it never show.
    row("firmware answer") << testFrame(1, 3, 0, QByteArray("FW V2\0junk", 10)) << false
                           << "firmware version: FW V2" << int(Kind::FirmwareVersion) << -1;
    // Control characters, here a line feed and 0x01, are shown as dots so the line stays single.
    row("text with controls") << testFrame(1, 2, 0, "HW\n\x01V1") << false
                              << "hardware version: HW..V1" << int(Kind::HardwareVersion) << -1;
    row("mac answer") << testFrame(1, 0x10, 0, QByteArray::fromHex("02005659524B")) << false
                      << "MAC address: 02:00:56:59:52:4B" << int(Kind::Mac) << -1;
    // In this answer each address comes lowest octet first, the reverse of the write row: 02 00 A8
    // C0 reads 192.168.0.2.
    row("network answer") << testFrame(1, 0x11, 0, QByteArray::fromHex("0200A8C000FFFFFF0100A8C0"))
                          << false << "network settings: 192.168.0.2 / 255.255.255.0 / 192.168.0.1"
                          << int(Kind::Network) << -1;
    row("block answer") << testFrame(1, 0, 1, QByteArray(32, '\0')) << false
                        << "port-function block (32 bytes)" << int(Kind::PortFunctionBlock) << -1;
    row("isdu answer") << testFrame(1, 2, 0xA1, QByteArray::fromHex("1000000341424300")) << false
                       << "ISDU answer port 2 index 0x0010 sub 0: 41 42 43" << int(Kind::Isdu) << 2;
    row("isdu answer empty") << testFrame(1, 2, 0xA1, QByteArray::fromHex("10000000")) << false
                             << "ISDU answer port 2 index 0x0010 sub 0: no value" << int(Kind::Isdu)
                             << 2;
    row("isdu answer short") << testFrame(1, 2, 0xA1, QByteArray::fromHex("1000000541")) << false
                             << "ISDU answer port 2 index 0x0010 sub 0: shorter than its length "
                                "byte says"
                             << int(Kind::Isdu) << 2;
    // The length byte 0x28 announces 40 value bytes, 00 followed by 39 of 0x11. Only the first 32
    // are listed, 00 plus 31 times 11, then the full count.
    row("isdu answer long") << testFrame(1, 1, 0xA1,
                                         QByteArray::fromHex("4000002800") + QByteArray(39, '\x11'))
                            << false
                            << "ISDU answer port 1 index 0x0040 sub 0: 00" +
                                   QString(" 11").repeated(31) + " ... (40 bytes)"
                            << int(Kind::Isdu) << 1;
    row("identity") << identityAnswer(2, 1, "QS0410") << false << "identity port 2: QS0410, state 1"
                    << int(Kind::Identity) << 2;
    // A data field of one zero byte: state 0 and nothing after it, shown as no device.
    row("identity empty") << testFrame(1, 5, 0xAB, QByteArray(1, '\0')) << false
                          << "identity port 5: no device, state 0" << int(Kind::Identity) << 5;
    // State 1, but the field ends there, so no product ID can be read.
    row("identity cut") << testFrame(1, 5, 0xAB, QByteArray::fromHex("01")) << false
                        << "identity port 5: no product ID, state 1" << int(Kind::Identity) << 5;
    // Control 5 marks acknowledgements, which carry no value; the address and function pick what
    // was acknowledged.
    row("registration ack") << testFrame(5, 0x20, 0) << false << "address registration acknowledged"
                            << int(Kind::Registration) << -1;
    row("block written") << testFrame(5, 0, 1) << false << "port-function block written"
                         << int(Kind::PortFunctionBlock) << -1;
    row("isdu written") << testFrame(5, 3, 0xA1, QByteArray::fromHex("400000")) << false
                        << "ISDU write acknowledged port 3 index 0x0040 sub 0" << int(Kind::Isdu)
                        << 3;
    row("mac written") << testFrame(5, 0x10, 0) << false << "MAC address written" << int(Kind::Mac)
                       << -1;
    row("network written") << testFrame(5, 0x11, 0) << false << "network settings written"
                           << int(Kind::Network) << -1;
    // Neither.
    row("unknown function") << testFrame(1, 0, 0x7F) << false
                            << "unknown frame: control 01, address 00, function 7F"
                            << int(Kind::Unknown) << -1;
    // Marked sent, so an unknown item stays unknown in either direction.
    row("unknown item") << testFrame(1, 0x44, 0) << true
                        << "unknown frame: control 01, address 44, function 00"
                        << int(Kind::Unknown) << -1;
    row("no end byte") << QByteArray::fromHex("680300010100020F") << false
                       << "not a frame (frame check: no end byte 16)" << int(Kind::Malformed) << -1;
    // An empty input still gives a line rather than nothing.
    row("empty") << QByteArray() << false << "not a frame (frame check: shorter than 6 bytes)"
                 << int(Kind::Malformed) << -1;
    // Frames of 6 and 7 bytes pass the check yet have no room for a checksum.
    row("7 bytes, text answer") << QByteArray::fromHex("68020001010016") << false
                                << "order number: (empty)" << int(Kind::OrderNo) << -1;
    row("7 bytes, ISDU answer") << QByteArray::fromHex("6802000102A116") << false
                                << "ISDU answer port 2: shorter than its length byte says"
                                << int(Kind::Isdu) << 2;
    row("7 bytes, ISDU write") << QByteArray::fromHex("6802000503A116") << true
                               << "ISDU write port 3: too short" << int(Kind::Isdu) << 3;
    // Six bytes leave no room for data or a checksum, so the end byte 0x16 sits where the function
    // byte goes and is reported as function 16.
    row("6 bytes") << QByteArray::fromHex("680100010216") << false
                   << "unknown frame: control 01, address 02, function 16" << int(Kind::Unknown)
                   << -1;
}

void TestFrameDescriber::describes()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    // Exactly sized, so that ASan sees a read past the end.
    const std::vector<quint8> exact(frame.begin(), frame.end());
    const auto direction = sent ? TrafficDirection::Sent : TrafficDirection::Received;
    // Only describe takes the direction; classify is checked on the bytes alone.
    QCOMPARE(FrameDescriber::describe(exact.data(), exact.size(), direction), text);
    const FrameDescriber::Summary summary = FrameDescriber::classify(exact.data(), exact.size());
    QTEST(int(summary.kind), "kind");
    QTEST(summary.port, "port");
}

void TestFrameDescriber::recordsUnwrapTheEnvelope_data()
{
    QTest::addColumn<int>("transport");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The same bytes testFrame(1, 1, 0) builds: length 3, control 1, address 1, function 0,
    // checksum 02.
    const QByteArray frame = QByteArray::fromHex("6803000101000216");
    // QByteArray::fromHex skips the space inside the string.
    const QByteArray envelope = QByteArray::fromHex("500000FFFF03000E000000010401 00");
    QTest::newRow("udp") << int(TrafficTransport::Udp) << envelope + frame
                         << "order number: (empty)";
    // A two-byte prefix is too short for an envelope header, so the text names the envelope and
    // not the frame.
    QTest::newRow("udp bad envelope")
        << int(TrafficTransport::Udp) << QByteArray::fromHex("D000") + frame
        << "not a datagram of the protocol (envelope: shorter than its header)";
    QTest::newRow("tcp") << int(TrafficTransport::Tcp) << frame << "order number: (empty)";
}

void TestFrameDescriber::recordsUnwrapTheEnvelope()
{
    QFETCH(int, transport);
    QFETCH(QByteArray, bytes);
    TrafficRecord r;
    r.direction = TrafficDirection::Received;
    r.transport = TrafficTransport(transport);
    r.bytes = bytes;
    QTEST(FrameDescriber::describe(r), "text");
}

// Random and mutated frames: never past the buffer (ASan watches), always one bounded line.
void TestFrameDescriber::anyBytesGiveOneShortLine()
{
    // Fixed seed, so a failing input repeats on each run.
    QRandomGenerator random(15);
    QByteArray big = identityAnswer(1, 1, QByteArray(64, 'X'));
    for (int i = 0; i < 20000; ++i) {
        QByteArray bytes;
        // Even rounds: 0 to 599 fully random bytes.
        if (i % 2 == 0) {
            bytes.resize(random.bounded(0, 600));
            for (char& c : bytes)
                c = char(random.bounded(256));
        } else {
            bytes = big;
            // Odd rounds change one byte from index 3 up to the last data byte, sparing the start
            // byte, the length field, the checksum and the end byte, then cut the frame at a
            // random length.
            bytes[random.bounded(qsizetype(3), bytes.size() - 2)] = char(random.bounded(256));
            bytes.truncate(random.bounded(qsizetype(0), bytes.size() + 1));
            // Rewrites the length field and end byte to match the shortened frame; the checksum is
            // left as it is. The length counts control, address, function and data, which is the
            // size minus 5: 3 for an 8-byte frame.
            if (bytes.size() >= 8) {
                const int l = int(bytes.size()) - 5;
                bytes[1] = char(l & 0xFF);
                bytes[2] = char(l >> 8);
                bytes[bytes.size() - 1] = char(0x16);
            }
        }
        // Exactly sized, so that ASan sees a read past the end.
        std::vector<quint8> exact(bytes.begin(), bytes.end());
        for (const auto direction : {TrafficDirection::Sent, TrafficDirection::Received}) {
            const QString text = FrameDescriber::describe(exact.data(), exact.size(), direction);
            QVERIFY(!text.isEmpty());
            QVERIFY2(text.size() < 200, qPrintable(text));
            QVERIFY(!text.contains(QLatin1Char('\n')));
        }
    }
}

QTEST_GUILESS_MAIN(TestFrameDescriber)
#include "tst_framedescriber.moc"
