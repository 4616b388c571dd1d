/*
 * Runs tshark with the Lua dissector over pcapng files written by PcapngWriter, and compares what
 * it decodes with the program's own decoders. A simulator session over UDP and TCP must give the
 * same summaries as FrameDescriber, with valid checksums. Selected envelope, request,
 * registration, identity and port-function fields must also match. Hand-built TCP records check
 * that frames split over segments, or packed into one segment, are reassembled. fields() runs one
 * tshark query at a time and fails the test on a nonzero exit or on Lua or error text in stderr.
 * write() saves records at a fixed base time.
 */
#include "codecs/PortFunctionBlock.h"
#include "link/LinkTraffic.h"
#include "link/uProtocoProcessing.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"
#include "tests/support/TestFrames.h"
#include "tests/traffic/TrafficSession.h"
#include "traffic/FrameDescriber.h"
#include "traffic/PcapngWriter.h"
#include "traffic/TrafficLog.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The C-style decoders take unsigned byte pointers.
const quint8* u8(const QByteArray& b)
{
    return reinterpret_cast<const quint8*>(b.constData());
}

// The device frame of a record, inside its SLMP envelope for UDP.
QByteArray frameOf(const TrafficRecord& r)
{
    if (r.transport == TrafficTransport::Tcp)
        return r.bytes;
    // UDP records hold the frame inside its envelope. The device frame view from AcceptDatagram is
    // copied into the returned array.
    const ByteView v = AcceptDatagram(u8(r.bytes), std::size_t(r.bytes.size()));
    return QByteArray(reinterpret_cast<const char*>(v.data), qsizetype(v.size));
}

} // namespace

class TestWireshark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void decodesARealSession();
    void reassemblesFramesAcrossSegments();

private:
    // tshark's field lines for the capture, tab-separated; the test fails on any Lua error.
    QStringList fields(const QString& capture, const QString& displayFilter,
                       const QStringList& names, quint16 udpPort = 20000, quint16 tcpPort = 12345);
    QString write(const QList<TrafficRecord>& records, const QString& name);

    QString m_tshark;
    QTemporaryDir m_dir;
};

void TestWireshark::initTestCase()
{
    m_tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    QVERIFY2(!m_tshark.isEmpty(),
             "tshark is missing: install the Debian package tshark (scripts/install-deps.sh)");
    QVERIFY(m_dir.isValid());
}

void TestWireshark::cleanup()
{
    SetTrafficLog(nullptr);
    UsedUDP.store(false);
}

QStringList TestWireshark::fields(const QString& capture, const QString& displayFilter,
                                  const QStringList& names, quint16 udpPort, quint16 tcpPort)
{
    // occurrence=a prints every occurrence of a field, joined by "|", and fields are separated by
    // tabs. Several frames in one packet therefore read like "a|b".
    QStringList args = {QStringLiteral("-n"),
                        QStringLiteral("-X"),
                        QStringLiteral("lua_script:" VYRK_DISSECTOR),
                        QStringLiteral("-o"),
                        QStringLiteral("vyrk.udp_port:%1").arg(udpPort),
                        QStringLiteral("-o"),
                        QStringLiteral("vyrk.tcp_port:%1").arg(tcpPort),
                        QStringLiteral("-r"),
                        capture,
                        QStringLiteral("-T"),
                        QStringLiteral("fields"),
                        QStringLiteral("-E"),
                        QStringLiteral("occurrence=a"),
                        QStringLiteral("-E"),
                        QStringLiteral("aggregator=|")};
    // An empty filter keeps every packet.
    if (!displayFilter.isEmpty())
        args << QStringLiteral("-Y") << displayFilter;
    for (const QString& name : names)
        args << QStringLiteral("-e") << name;
    QProcess p;
    p.start(m_tshark, args);
    if (!p.waitForFinished(120000))
        qFatal("tshark did not finish");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // "rror" matches both "Error" and "error".
    if (p.exitCode() != 0 || err.contains(QLatin1String("Lua")) ||
        err.contains(QLatin1String("rror")))
        qFatal("tshark failed (%d): %s", p.exitCode(), qPrintable(err));
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Without the blank lines, output with no matches gives an empty list.
    lines.removeAll(QString());
    return lines;
}

QString TestWireshark::write(const QList<TrafficRecord>& records, const QString& name)
{
    const QString file = m_dir.filePath(name);
    // A fixed base time; each record's time is relative to it.
    if (!PcapngWriter::save(file, records, 1700000000000000))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

// Every frame of a session over both transports reads in the dissector as the tool reads it.
void TestWireshark::decodesARealSession()
{
    SimConfig config;
    config.bindAddress = TrafficSession::kMaster;
    // Port 0 lets the system choose free ports, which udpPort() and tcpPort() then report.
    config.udpPort = 0;
    config.tcpPort = 0;
    SimHost sim(config);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    auto log = std::make_shared<TrafficLog>();
    // The link records into this log until it is set back to nullptr.
    SetTrafficLog(log);
    const auto dropSeen = [&log] {
        for (const TrafficRecord& r : log->records()) {
            if (r.dropped)
                return true;
        }
        return false;
    };
    QVERIFY2(TrafficSession::run(sim, true, dropSeen, &error), qPrintable(error));
    QVERIFY2(TrafficSession::run(sim, false, dropSeen, &error), qPrintable(error));
    // Recording stops before the snapshot, so the capture and the expected list come from the same
    // records.
    SetTrafficLog(nullptr);
    const QList<TrafficRecord> records = log->records();
    const QString capture = write(records, QStringLiteral("session.pcapng"));
    const quint16 udp = sim.udpPort();
    const quint16 tcp = sim.tcpPort();

    // The summaries of both decoders agree frame by frame; every checksum is valid.
    QStringList expected;
    for (const TrafficRecord& r : records) {
        if (r.peerPort == udp || r.peerPort == tcp)
            expected << FrameDescriber::describe(r) + QStringLiteral("\t1");
    }
    QCOMPARE(
        fields(capture, QStringLiteral("vyrk"), {"vyrk.summary", "vyrk.checksum.valid"}, udp, tcp),
        expected);
    QVERIFY(expected.size() > 30);

    // Envelope and request fields, over UDP and TCP alike.
    QCOMPARE(fields(capture,
                    QStringLiteral("vyrk_slmp && vyrk.function == 0xa1 && vyrk.control == 5 "
                                   "&& vyrk.data_length"),
                    {"vyrk_slmp.subheader", "vyrk_slmp.length", "vyrk.start", "vyrk.length",
                     "vyrk.port", "vyrk.index", "vyrk.subindex", "vyrk.data_length", "vyrk.data",
                     "vyrk.checksum", "vyrk.end"},
                    udp, tcp),
             QStringList{"0x5000\t20\t0x68\t9\t3\t0x0040\t0\t2\t01 00\t0xec\t0x16"});
    // The same request over TCP has no envelope, so only the request fields are compared.
    QCOMPARE(fields(capture,
                    QStringLiteral("tcp && vyrk.function == 0xa1 && vyrk.control == 5 "
                                   "&& vyrk.data_length"),
                    {"vyrk.port", "vyrk.index", "vyrk.data"}, udp, tcp),
             QStringList{"3\t0x0040\t01 00"});
    const QStringList registration = fields(
        capture,
        QStringLiteral("vyrk.item == 0x20 && vyrk.control == 5 && udp.srcport != %1").arg(udp),
        {"vyrk.registration.ip", "vyrk.registration.protocol"}, udp, tcp);
    QCOMPARE(registration, QStringList{"127.0.0.1\t1"});

    // Identity texts and the port-function block as the tool's own decoders read them.
    for (const TrafficRecord& r : records) {
        const QByteArray frame = frameOf(r);
        // Only received, non-dropped answers of at least 8 bytes are compared. Byte 5 holds the
        // function code and byte 3 the control code that the constants below name.
        if (r.direction != TrafficDirection::Received || r.dropped || frame.size() < 8)
            continue;
        const bool overTcp = r.transport == TrafficTransport::Tcp;
        const QString which = overTcp ? QStringLiteral("tcp") : QStringLiteral("udp");
        if (quint8(frame[5]) == kFuncDeviceIdentity && frame.size() == kIdentityFrameLen) {
            IdentityRecord id;
            QVERIFY(DecodeIdentity(u8(frame), std::size_t(frame.size()), &id));
            // Answers that carry no identity have no identity fields to compare.
            if (!id.hasIdentity)
                continue;
            const QStringList names = {"vyrk.port",
                                       "vyrk.identity.state",
                                       "vyrk.identity.vendor_id",
                                       "vyrk.identity.vendor_name",
                                       "vyrk.identity.vendor_text",
                                       "vyrk.identity.product_name",
                                       "vyrk.identity.product_id",
                                       "vyrk.identity.product_text",
                                       "vyrk.identity.serial_number",
                                       "vyrk.identity.hardware_revision",
                                       "vyrk.identity.firmware_revision",
                                       "vyrk.identity.application_tag"};
            const QStringList want = {QString::number(id.port),
                                      QString::number(id.state),
                                      QStringLiteral("0x") + id.VendorID.toLower(),
                                      id.VendorName,
                                      id.VendorText,
                                      id.ProductName,
                                      id.ProductID,
                                      id.ProductText,
                                      id.SerialNumber,
                                      id.HardwareRev,
                                      id.FirmwareRev,
                                      id.AppSpecific};
            // The filter on transport and port leaves exactly this answer's frame, so one line is
            // expected.
            const QStringList seen = fields(
                capture,
                which +
                    QStringLiteral(" && vyrk.identity.product_id && vyrk.port == %1").arg(id.port),
                names, udp, tcp);
            QCOMPARE(seen, QStringList{want.join(QLatin1Char('\t'))});
        }
        if (quint8(frame[5]) == kFuncPortFunction && quint8(frame[3]) == kControlRead) {
            const PortFunctionBlock block =
                PortFunctionBlock::fromBytes(u8(frame) + 6, int(frame.size() - 8));
            QStringList want;
            // Each field is one tab-separated column, its per-port values joined by "|" as the
            // aggregator prints them.
            for (int f = 0; f < PortFunctionBlock::FieldCount; ++f) {
                QStringList v;
                for (int port = 0; port < PortFunctionBlock::kPortCount; ++port)
                    v << QString::number(block.codes[f][port]);
                want << v.join(QLatin1Char('|'));
            }
            QStringList serials, cycles;
            for (const auto& e : block.entries) {
                serials << e.serialNumber;
                // The cycle time is printed as 0x and two lower-case hex digits, e.g. 10 gives
                // "0x0a".
                cycles << QStringLiteral("0x%1").arg(e.cycleTime, 2, 16, QLatin1Char('0'));
            }
            want << cycles.join(QLatin1Char('|')) << serials.join(QLatin1Char('|'));
            QCOMPARE(fields(capture,
                            which + QStringLiteral(" && vyrk.block.port && vyrk.control == 1"),
                            {"vyrk.block.pin4_function", "vyrk.block.pin2_function",
                             "vyrk.block.pin4_safe_state", "vyrk.block.pin2_safe_state",
                             "vyrk.block.cycle_time", "vyrk.block.serial_number"},
                            udp, tcp),
                     QStringList{want.join(QLatin1Char('\t'))});
        }
    }
}

// Frames split over segments and several frames in one segment, and a bad checksum.
void TestWireshark::reassemblesFramesAcrossSegments()
{
    // A 513-byte payload whose first byte is 1 and whose bytes 209 to 214 hold "QS0410".
    QByteArray identity(513, '\0');
    identity[0] = 1;
    identity.replace(215 - 6, 6, "QS0410");
    const QByteArray answer = testFrame(1, 2, 0xAB, identity);
    // Two frames packed into one segment. The second is built with an extra 0x00 argument and must
    // read as a bad checksum.
    const QByteArray twoFrames = testFrame(1, 1, 0, "QMPL10") + testFrame(1, 2, 0, "HW", 0x00);
    QList<TrafficRecord> records;
    const auto add = [&records](TrafficDirection d, const QByteArray& bytes) {
        TrafficRecord r;
        r.direction = d;
        r.transport = TrafficTransport::Tcp;
        r.localAddress = 0x7F000001;
        r.localPort = 50000;
        r.peerAddress = 0x7F000002;
        r.peerPort = 12345;
        r.bytes = bytes;
        // Times run 0, 1000, 2000 µs, one step per record.
        r.timeUs = 1000 * records.size();
        records << r;
    };
    quint8 request[8];
    // MakeReadSlaveStationInfoFrame fills the buffer and returns the frame length.
    add(TrafficDirection::Sent, QByteArray(reinterpret_cast<const char*>(request),
                                           MakeReadSlaveStationInfoFrame(request, 1)));
    // The answer arrives as 2 bytes, then 300, then the rest. The dissector must join them into
    // one frame with one summary.
    add(TrafficDirection::Received, answer.left(2));
    add(TrafficDirection::Received, answer.mid(2, 300));
    add(TrafficDirection::Received, answer.mid(302));
    add(TrafficDirection::Received, twoFrames);
    const QString capture = write(records, QStringLiteral("segments.pcapng"));
    // The default ports apply, and 12345 matches the records. The two packed frames share one
    // line, their summaries and checksum results joined by "|", and only the second reads as
    // invalid (0).
    QCOMPARE(fields(capture, QStringLiteral("vyrk"), {"vyrk.summary", "vyrk.checksum.valid"}),
             (QStringList{"read identity port 1\t1", "identity port 2: QS0410, state 1\t1",
                          "order number: QMPL10|hardware version: HW\t1|0"}));
}

QTEST_GUILESS_MAIN(TestWireshark)
#include "tst_wireshark.moc"
