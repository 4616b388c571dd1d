// Run-time changes of the simulated master's devices: the commands, and the same lines on the
// standard input of vyrk-master-sim answered on its TCP port.

#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "sim/SimCommand.h"
#include "sim/SimHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds one request with a maker that fills the buffer for a port and returns how many bytes it
// wrote; only that many bytes of the stack buffer go into the result.
QByteArray frame(int (*make)(quint8*, quint8), quint8 port)
{
    quint8 buf[kRequestBufferLen];
    return QByteArray(reinterpret_cast<const char*>(buf), make(buf, port));
}

QByteArray deviceStatusRequest(quint8 port)
{
    quint8 buf[kRequestBufferLen];
    // Reads index 0x24, subindex 0, of the port; standardInput sets port 0 to status 2 and expects
    // this read to carry that one byte back.
    return QByteArray(reinterpret_cast<const char*>(buf), MakeReadSingleFrame(buf, port, 0x24, 0));
}

// One answer of a TCP exchange, read until the frame's length is there.
QByteArray ask(QTcpSocket& socket, const QByteArray& request)
{
    socket.write(request);
    QByteArray answer;
    // Bytes 1 and 2 hold the frame length low byte first, and the whole frame is that length plus
    // 5, so the loop first waits for three bytes and then for the rest. Example: 68 03 00 … has
    // length 3 and ends after 8 bytes.
    while (answer.size() < 3 || answer.size() < (quint8(answer[1]) | quint8(answer[2]) << 8) + 5) {
        // After 10 seconds without data the partial answer is returned, and the caller's decoder
        // then fails on it instead of the test waiting forever.
        if (!socket.waitForReadyRead(10000))
            return answer;
        answer += socket.readAll();
    }
    return answer;
}

} // namespace

class TestSimCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void refusedWithAStateFile();
    void standardInput();
    void standardInputLineIsBounded();
};

void TestSimCommand::commands_data()
{
    // Each row runs one line on a fresh default host and then reads the device of the given port;
    // for a refused line that port is either untouched or the one the line named, so the row also
    // shows that nothing changed.
    QTest::addColumn<QString>("line");
    // Only the start of the reply is compared, so the help row and the unknown-device row check
    // just a prefix.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("description"); // of the port afterwards
    QTest::addColumn<int>("deviceStatus");

    // On the default host port 0 holds QS0410, port 1 QS1310, port 2 the combined module and port
    // 5 nothing, as the unchanged rows below show.
    QTest::newRow("pull a device") << "device 3 none"
                                   << "port 3: none" << 3 << "none" << 0;
    // Blanks around the line are dropped.
    QTest::newRow("plug one in") << "  device 6 QS0410 "
                                 << "port 6: QS0410" << 6 << "QS0410" << 0;
    // Everything after the port is the description, so a foreign device name may contain blanks
    // and colons.
    QTest::newRow("name with blanks")
        << "device 7 foreign:0042:Flow meter F2"
        << "port 7: foreign:0042:Flow meter F2" << 7 << "foreign:0042:Flow meter F2" << 0;
    QTest::newRow("status") << "status 0 2"
                            << "port 0: DeviceStatus 2" << 0 << "QS0410" << 2;
    QTest::newRow("any case") << "STATUS 1 4"
                              << "port 1: DeviceStatus 4" << 1 << "QS1310" << 4;
    QTest::newRow("port out of range") << "device 8 none"
                                       << "error: port 8 is not a port" << 0 << "QS0410" << 0;
    // A port that is not a number is reported as -1.
    QTest::newRow("port not a number") << "status x 1"
                                       << "error: port -1 is not a port" << 0 << "QS0410" << 0;
    // A status needs a device on the port.
    QTest::newRow("status of an empty port") << "status 5 1"
                                             << "error: port 5 has no device" << 5 << "none" << 0;
    // A status must fit in one byte, 0 to 255.
    QTest::newRow("status too large") << "status 0 256"
                                      << "error: status 256 is not a number" << 0 << "QS0410" << 0;
    QTest::newRow("status missing") << "status 0"
                                    << "error: expected: status PORT N" << 0 << "QS0410" << 0;
    // A vendor that is not hex makes the description invalid; port 2 keeps its combined module.
    QTest::newRow("unknown device") << "device 2 foreign:zz:X"
                                    << "error: " << 2 << "QS1310 with QS0410" << 0;
    QTest::newRow("unknown command") << "reboot"
                                     << "error: unknown command \"reboot\"" << 0 << "QS0410" << 0;
    // The length check comes before the command is parsed: 300 x's give the length error, not an
    // unknown command.
    QTest::newRow("overlong line")
        << QString(300, u'x') << "error: line longer than 256" << 0 << "QS0410" << 0;
    QTest::newRow("help") << "help"
                          << "commands: device PORT" << 0 << "QS0410" << 0;
}

void TestSimCommand::commands()
{
    QFETCH(QString, line);
    QFETCH(QString, reply);
    QFETCH(int, port);
    QFETCH(QString, description);
    QFETCH(int, deviceStatus);
    // A fresh host for each row, so no row sees another row's change.
    SimHost host;
    const QString answer = SimCommand::run(host, line);
    QVERIFY2(answer.startsWith(reply), qPrintable(answer));
    // withEngine hands the engine to the lambda and returns its result; the device is copied out
    // and checked afterwards.
    const SimDevice device = host.withEngine([port](SimEngine& e) { return e.device(port); });
    QCOMPARE(device.description(), description);
    QCOMPARE(int(device.deviceStatus()), deviceStatus);
}

// The devices of a state file must stay those it was saved with; a status is not kept there.
void TestSimCommand::refusedWithAStateFile()
{
    QTemporaryDir dir;
    SimConfig config;
    config.statePath = dir.filePath(QStringLiteral("state.json"));
    // Only the path is set, to a file in a new, empty directory; that is enough for device lines
    // to be refused.
    SimHost host(config);
    QVERIFY(SimCommand::run(host, QStringLiteral("device 0 none"))
                .startsWith(QLatin1String("error: devices cannot change")));
    // The status line still succeeds and gives the same reply as on a host without a state file.
    QCOMPARE(SimCommand::run(host, QStringLiteral("status 0 3")),
             QStringLiteral("port 0: DeviceStatus 3"));
}

// Lines on the program's standard input change what it answers at once.
void TestSimCommand::standardInput()
{
    QProcess sim;
    // Port 0 for UDP and TCP lets the system pick; the real TCP port is read from the line the
    // program prints.
    sim.start(QStringLiteral(VYRK_SIM_BINARY),
              {"--bind", "127.0.0.2", "--udp-port", "0", "--tcp-port", "0", "--transport", "tcp"});
    QVERIFY(sim.waitForStarted(30000));
    // Reads standard output line by line and returns the first line that contains the text, or an
    // empty string after 30 seconds; lines passed on the way are dropped, so the waits below must
    // follow the order in which the program prints.
    const auto readLine = [&sim](const QString& containing) {
        QString text;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            while (sim.canReadLine()) {
                text = QString::fromLocal8Bit(sim.readLine()).trimmed();
                if (text.contains(containing))
                    return text;
            }
            sim.waitForReadyRead(1000);
        }
        return QString();
    };
    const QRegularExpressionMatch tcp =
        QRegularExpression(QStringLiteral("tcp 127\\.0\\.0\\.2:(\\d+)"))
            .match(readLine("tcp 127.0.0.2:"));
    QVERIFY(tcp.hasMatch());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")),
                         quint16(tcp.captured(1).toUInt()));
    QVERIFY(socket.waitForConnected(10000));

    // Both lines go in one write, and the two waits below rely on the replies coming back in that
    // order.
    sim.write("status 0 2\ndevice 3 none\n");
    QCOMPARE(readLine("port 0: DeviceStatus"), QStringLiteral("port 0: DeviceStatus 2"));
    QCOMPARE(readLine("port 3: none"), QStringLiteral("port 3: none"));
    IsduReadResult status;
    // The device status read over TCP already carries the value that was set on standard input.
    const QByteArray answer = ask(socket, deviceStatusRequest(0));
    QVERIFY(DecodeIsduRead(reinterpret_cast<const quint8*>(answer.constData()),
                           std::size_t(answer.size()), &status));
    QCOMPARE(int(status.len), 1);
    QCOMPARE(int(status.data[0]), 2);
    IdentityRecord identity;
    // After device 3 none, the identity of port 3 reports no identity.
    const QByteArray id = ask(socket, frame(MakeReadSlaveStationInfoFrame, 3));
    QVERIFY(DecodeIdentity(reinterpret_cast<const quint8*>(id.constData()), std::size_t(id.size()),
                           &identity));
    QVERIFY(!identity.hasIdentity);
    // The trace speaks the tool's words.
    QVERIFY(!readLine(QStringLiteral("identity port 3: no device, state 0")).isEmpty());

    sim.write("bogus\n");
    QVERIFY(readLine("error:").startsWith(QLatin1String("error: unknown command")));
    sim.closeWriteChannel(); // the end of the input does not end the master
    // waitForFinished returning false after half a second shows that the process is still running.
    QVERIFY(!sim.waitForFinished(500));
    sim.terminate();
    QVERIFY(sim.waitForFinished(30000));
}

// A line without an end is skipped as it comes, not gathered: the program's peak memory stays.
void TestSimCommand::standardInputLineIsBounded()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the peak memory from /proc");
#endif
    QProcess sim;
    // --quiet leaves less output to read; the port 7 line is still printed at startup and serves
    // as the sign that the program is ready.
    sim.start(QStringLiteral(VYRK_SIM_BINARY),
              {"--bind", "127.0.0.2", "--udp-port", "0", "--tcp-port", "0", "--transport", "tcp",
               "--quiet"});
    QVERIFY(sim.waitForStarted(30000));
    // Peak resident size from VmHWM in kB, cut to whole MiB; -1 when the file or the field is
    // missing.
    const auto peakMiB = [&sim] {
        QFile status(QStringLiteral("/proc/%1/status").arg(sim.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB"))
                .match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toInt() / 1024 : -1;
    };
    QString output;
    // Appends all output to output until the text appears or 120 seconds pass; output keeps
    // everything, so a later wait also sees earlier text.
    const auto waitFor = [&](const QString& text) {
        QElapsedTimer clock;
        clock.start();
        while (!output.contains(text) && clock.elapsed() < 120000) {
            sim.waitForReadyRead(1000);
            output += QString::fromLocal8Bit(sim.readAllStandardOutput());
        }
        return output.contains(text);
    };
    QVERIFY(waitFor(QStringLiteral("port 7:")));
    // The baseline is taken only after startup, so the growth measured afterwards comes from the
    // long line.
    const int before = peakMiB();
    QVERIFY(before > 0);

    // 64 writes of one MiB make a single 64 MiB line with no end; the newline then ends it, and a
    // valid status line follows.
    constexpr int kLineMiB = 64;
    const QByteArray mebibyte(1024 * 1024, 'x');
    for (int i = 0; i < kLineMiB; ++i)
        sim.write(mebibyte);
    sim.write("\nstatus 0 2\n");
    // The status line after the overlong one must still be carried out, and the overlong line must
    // be reported.
    QVERIFY2(waitFor(QStringLiteral("port 0: DeviceStatus 2")), qPrintable(output.right(200)));
    QVERIFY(output.contains(QStringLiteral("error: line longer than 256 characters")));
    const int after = peakMiB();
    // The peak may grow by less than 32 MiB; gathering the whole 64 MiB line would go past that.
    QVERIFY2(after - before < kLineMiB / 2,
             qPrintable(QStringLiteral("%1 MiB before, %2 MiB after").arg(before).arg(after)));
    sim.terminate();
    QVERIFY(sim.waitForFinished(30000));
}

QTEST_GUILESS_MAIN(TestSimCommand)
#include "tst_simcommand.moc"
