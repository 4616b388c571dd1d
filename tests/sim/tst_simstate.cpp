/*
 * Checks that the simulated master keeps its state in a JSON file across restarts and refuses a
 * damaged one. A SimHost started without the file creates it from the defaults. Writes sent over
 * TCP are saved after a short delay and come back when a new host reads the file. A malformed or
 * mismatched file must stop start-up with a message prefixed by the path, leave the file untouched
 * and keep the engine at its defaults. The simulator binary is also run, to check the save on
 * termination and exit code 2 on a damaged file.
 */
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"
#include "sim/SimState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

const QHostAddress kSimAddress(QStringLiteral("127.0.0.2"));

QByteArray bytes(const quint8* buf, int len)
{
    return QByteArray(reinterpret_cast<const char*>(buf), len);
}

// Serves only TCP, on ports left as 0; an empty path, as in defaultStateObject, gives a
// configuration without a state file.
SimConfig stateConfig(const QString& path)
{
    SimConfig config;
    config.bindAddress = kSimAddress;
    config.udpPort = 0;
    config.tcpPort = 0;
    config.serveUdp = false;
    config.statePath = path;
    return config;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file yields a marker rather than empty bytes, so it cannot match an expected
    // empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// One request over TCP and its whole answer frame; empty when none came.
QByteArray exchange(QTcpSocket& socket, const QByteArray& request)
{
    socket.write(request);
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        // Bytes 1 and 2 hold a length, low byte first, and the whole frame is that length plus 5
        // bytes; a length of 6 means the frame is complete at 11 bytes.
        if (data.size() >= 3 && data.size() >= (quint8(data[1]) | quint8(data[2]) << 8) + 5)
            return data;
        // Waits at most one second at a time, so the ten-second limit is checked again after each
        // quiet second.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(1000))
            continue;
        data.append(socket.readAll());
    }
    return {};
}

// The data field of an answer frame.
QByteArray dataOf(const QByteArray& frame)
{
    // Drops the six header bytes and the two final bytes, so a 20-byte frame gives bytes 6 to 17;
    // frames shorter than 8 bytes yield a marker that matches no expected value.
    return frame.size() >= 8 ? frame.mid(6, frame.size() - 8) : QByteArray("(no answer)");
}

QByteArray readNetwork(QTcpSocket& socket)
{
    quint8 buf[16];
    // Each Make*Frame call fills buf and returns the frame length, which bytes turns into the
    // request.
    return dataOf(exchange(socket, bytes(buf, MakeReadNetworkFrame(buf))));
}

QByteArray readMac(QTcpSocket& socket)
{
    quint8 buf[16];
    return dataOf(exchange(socket, bytes(buf, MakeReadMACFrame(buf))));
}

QByteArray readBlock(QTcpSocket& socket)
{
    quint8 buf[16];
    return dataOf(exchange(socket, bytes(buf, MakeReadPortFunctionParametersFrame(buf))));
}

// The value of an ISDU read answer (after index, subindex and length).
QByteArray readIsdu(QTcpSocket& socket, quint8 port, quint16 index)
{
    quint8 buf[16];
    // The four bytes skipped are the index (two bytes), the subindex and the length.
    return dataOf(exchange(socket, bytes(buf, MakeReadSingleFrame(buf, port, index, 0)))).mid(4);
}

QJsonObject defaultStateObject()
{
    // Captures a fresh engine without a state file and parses its JSON back into an object, so
    // tests can edit single items.
    return QJsonDocument::fromJson(SimState::capture(SimEngine(stateConfig({}))).toJson()).object();
}

QByteArray edited(const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = defaultStateObject();
    edit(root);
    return QJsonDocument(root).toJson();
}

// Replaces member key of ports[port] (or of its first ISDU entry when inEntry).
void editPort(QJsonObject& root, int port, const QString& key, const QJsonValue& value,
              bool inEntry = false)
{
    // QJsonArray and QJsonObject values are copies, so each changed level is written back into its
    // parent, from the entry up to root; leaving out any replace or insert would drop the edit.
    QJsonArray ports = root.value(QStringLiteral("ports")).toArray();
    QJsonObject object = ports.at(port).toObject();
    if (inEntry) {
        QJsonArray isdu = object.value(QStringLiteral("isdu")).toArray();
        QJsonObject entry = isdu.at(0).toObject();
        entry.insert(key, value);
        isdu.replace(0, entry);
        object.insert(QStringLiteral("isdu"), isdu);
    } else {
        object.insert(key, value);
    }
    ports.replace(port, object);
    root.insert(QStringLiteral("ports"), ports);
}

} // namespace

class tst_SimState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsWritesAcrossRestart();
    void refusesDamagedFile_data();
    void refusesDamagedFile();
    void programWritesOnTerminateAndRefusesDamagedFile();
};

void tst_SimState::keepsWritesAcrossRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("state.json"));
    const SimConfig config = stateConfig(path);

    // Missing: started from the defaults, and the file created.
    auto first = std::make_unique<SimHost>(config);
    QString error;
    QVERIFY2(first->start(&error), qPrintable(error));
    // The same socket is used again for the second host after abort.
    QTcpSocket socket;
    socket.connectToHost(first->bindAddress(), first->tcpPort());
    QVERIFY(socket.waitForConnected(10000));
    QCOMPARE(readNetwork(socket), QByteArray::fromHex("0200A8C000FFFFFF0100A8C0"));
    QCOMPARE(fileBytes(path), SimState::capture(SimEngine(config)).toJson());

    quint8 buf[512];
    const quint8 mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    QByteArray block = SimEngine::defaultPortFunctionBlock(224);
    // Changing byte 10 and the last byte, 223, shows that the whole block is restored, not just
    // its start.
    block[10] = char(0x5A);
    block[223] = char(0xC3);
    const QByteArray tag("line 3 press");
    const QByteArray pins = QByteArray::fromHex("A501");
    const QByteArray switchPoint = QByteArray::fromHex("41A00000");
    const QByteArray setupWrites[] = {
        bytes(buf, MakeWriteNetworkFrame(buf, 0x7F000009, 0xFF000000, 0x7F000001)),
        bytes(buf, MakeWriteMACFrame(buf, mac)),
        bytes(buf, MakeWritePortFunctionParametersFrame(
                       buf, reinterpret_cast<const quint8*>(block.constData()), 224)),
    };
    // Product ID and name are the identity, not the device's description on the command line.
    const QByteArray productId("QS0410-B");
    const QByteArray deviceWrites[] = {
        bytes(buf, MakeWriteSingleFrame(buf, 0, 0x13, 0,
                                        reinterpret_cast<const quint8*>(productId.constData()),
                                        quint32(productId.size()))),
        bytes(buf, MakeWriteSingleFrame(buf, 4, 0x12, 0,
                                        reinterpret_cast<const quint8*>(productId.constData()),
                                        quint32(productId.size()))),
        bytes(buf, MakeWriteSingleFrame(buf, 4, 0x18, 0,
                                        reinterpret_cast<const quint8*>(tag.constData()),
                                        quint32(tag.size()))),
        bytes(buf, MakeWriteSingleFrame(buf, 1, 0x40, 0,
                                        reinterpret_cast<const quint8*>(pins.constData()), 2)),
        bytes(buf, MakeWriteSingleFrame(
                       buf, 4, 64, 0, reinterpret_cast<const quint8*>(switchPoint.constData()), 4)),
    };
    // The state the running host would save now, taken inside withEngine.
    const auto current = [&first] {
        return first->withEngine([](SimEngine& e) { return SimState::capture(e).toJson(); });
    };
    // Each group is written shortly after its changes, while the master keeps running.
    for (const QByteArray& write : setupWrites)
        QVERIFY(!exchange(socket, write).isEmpty());
    // Polls the file for up to ten seconds until the delayed save matches the host's current
    // state.
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(path), current(), 10000);
    for (const QByteArray& write : deviceWrites)
        QVERIFY(!exchange(socket, write).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(path), current(), 10000);
    socket.abort();
    // The first host is held by pointer so it can be destroyed here, before the second host starts
    // with the same configuration and file.
    first.reset();

    SimHost second(config);
    QVERIFY2(second.start(&error), qPrintable(error));
    socket.connectToHost(second.bindAddress(), second.tcpPort());
    QVERIFY(socket.waitForConnected(10000));
    // The written address 0x7F000009, the mask and the gateway come back with the bytes of each
    // value in reverse order.
    QCOMPARE(readNetwork(socket), QByteArray::fromHex("0900007F000000FF0100007F"));
    QCOMPARE(readMac(socket), QByteArray::fromHex("021122334455"));
    QCOMPARE(readBlock(socket), block);
    QCOMPARE(readIsdu(socket, 4, 0x18), tag);
    QCOMPARE(readIsdu(socket, 1, 0x40), pins);
    QCOMPARE(readIsdu(socket, 4, 64), switchPoint);
    QCOMPARE(readIsdu(socket, 0, 0x13), productId);
    QCOMPARE(readIsdu(socket, 4, 0x12), productId);
    // Unwritten values keep their defaults.
    QCOMPARE(readIsdu(socket, 4, 0x19), QByteArray("***"));
}

void tst_SimState::refusesDamagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // The rows after the first few are built from this default document with one item changed.
    const QByteArray valid = QJsonDocument(defaultStateObject()).toJson();
    // Half of a valid document fails to parse, and like the empty file it is reported for the
    // whole document.
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << "(document): is not valid JSON";
    QTest::newRow("empty") << QByteArray() << "(document): is not valid JSON";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "(document): must be a JSON object";
    // One byte over SimState::kMaxFileBytes; the expected message names the size limit rather than
    // the invalid content.
    QTest::newRow("huge") << QByteArray(SimState::kMaxFileBytes + 1, ' ')
                          << "(document): is larger than 8388608 bytes";
    QTest::newRow("other format") << edited([](QJsonObject& o) {
        o.insert("format", "configuration");
    }) << "format: must be \"vyrk-master-sim-state\"";
    QTest::newRow("newer version") << edited([](QJsonObject& o) { o.insert("version", 2); })
                                   << "version: is 2; this simulated master reads only 1";
    QTest::newRow("unknown item") << edited([](QJsonObject& o) { o.insert("extra", 1); })
                                  << "extra: unknown item";
    QTest::newRow("ip as number") << edited([](QJsonObject& o) {
        o.insert("network", QJsonObject{{"ip", 7}, {"mask", "255.0.0.0"}, {"gateway", "0.0.0.0"}});
    }) << "network.ip: must be text, found a number";
    QTest::newRow("ip out of range") << edited([](QJsonObject& o) {
        o.insert("network",
                 QJsonObject{{"ip", "127.0.0.256"}, {"mask", "255.0.0.0"}, {"gateway", "0.0.0.0"}});
    }) << "network.ip: must be an IPv4 address";
    QTest::newRow("short mac") << edited([](QJsonObject& o) { o.insert("mac", "02:00:56"); })
                               << "mac: must be six hexadecimal pairs";
    QTest::newRow("block length") << edited([](QJsonObject& o) {
        // Eight digits are neither 64 nor 448.
        o.insert("portFunctionBlock", "00112233");
    }) << "portFunctionBlock: must be 64 or 448 hexadecimal digits";
    // Sixty-four zeros are a well-formed 32-byte block, but the QMPL10 block is 224 bytes.
    QTest::newRow("block of another kind")
        << edited([](QJsonObject& o) { o.insert("portFunctionBlock", QString(64, u'0')); })
        << "portFunctionBlock: holds 32 bytes, QMPL10 has 224";
    QTest::newRow("seven ports") << edited([](QJsonObject& o) {
        QJsonArray ports = o.value("ports").toArray();
        // Removing the last entry leaves 7 of the required 8 ports.
        ports.removeLast();
        o.insert("ports", ports);
    }) << "ports: must hold 8 entries, found 7";
    // 300 does not fit in a byte; inEntry puts it into the first ISDU entry of port 4.
    QTest::newRow("subindex out of range")
        << edited([](QJsonObject& o) { editPort(o, 4, "subindex", 300, true); })
        << "ports[4].isdu[0].subindex: must be a whole number from 0 to 255, found 300";
    QTest::newRow("index as fraction")
        << edited([](QJsonObject& o) { editPort(o, 0, "index", 12.5, true); })
        << "ports[0].isdu[0].index: must be a whole number from 0 to 65535";
    // 512 characters exceed the limit of 510, which is 255 bytes written as hex pairs.
    QTest::newRow("value too long")
        << edited([](QJsonObject& o) { editPort(o, 0, "value", QString(512, u'A'), true); })
        << "ports[0].isdu[0].value: must be at most 510 characters long";
    QTest::newRow("value not hex")
        << edited([](QJsonObject& o) { editPort(o, 0, "value", "0G", true); })
        << "ports[0].isdu[0].value: must be pairs of hexadecimal digits";
    QTest::newRow("value twice") << edited([](QJsonObject& o) {
        QJsonArray ports = o.value("ports").toArray();
        QJsonObject port = ports.at(0).toObject();
        QJsonArray isdu = port.value("isdu").toArray();
        // Appending a copy of port 0's first entry repeats its index and subindex.
        isdu.append(isdu.at(0));
        port.insert("isdu", isdu);
        ports.replace(0, port);
        o.insert("ports", ports);
    }) << "index 16 subindex 0 appears twice";
    QTest::newRow("too many values") << edited([](QJsonObject& o) {
        QJsonArray isdu;
        // One entry over kMaxValuesPerPort; indexes counting up from 0x100 keep the entries
        // distinct, so only the count is wrong.
        for (int i = 0; i <= SimState::kMaxValuesPerPort; ++i)
            isdu.append(QJsonObject{{"index", 0x100 + i}, {"subindex", 0}, {"value", ""}});
        editPort(o, 0, "isdu", isdu);
    }) << "ports[0].isdu: must hold at most 1024 entries, found 1025";
    QTest::newRow("other model") << edited([](QJsonObject& o) { o.insert("model", "QMPL20"); })
                                 << "model: was saved for QMPL20, this simulated master is QMPL10";
    QTest::newRow("other device") << edited([](QJsonObject& o) {
        // The file names QS0410 as the device on port 5, which the expected message reports as a
        // mismatch.
        editPort(o, 5, "device", "QS0410");
    }) << "ports[5].device: was saved with \"QS0410\" on port 5";
}

void tst_SimState::refusesDamagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QVERIFY(writeBytes(path, content));
    const SimConfig config = stateConfig(path);

    SimHost host(config);
    QString error;
    QVERIFY(!host.start(&error));
    // The message begins with the file path and ": ", followed by the item path and the problem.
    QVERIFY2(error.startsWith(path + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!host.isRunning());
    // The refused file is left exactly as written.
    QVERIFY(fileBytes(path) == content);
    // Nothing of the file reached the master.
    QVERIFY(host.withEngine([](SimEngine& e) { return SimState::capture(e); }) ==
            SimState::capture(SimEngine(config)));
}

void tst_SimState::programWritesOnTerminateAndRefusesDamagedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("state.json"));
    // Only TCP is used, on a port the program reports, and the state file does not exist yet.
    const QStringList arguments = {"--bind", "127.0.0.2",   "--udp-port", "0",       "--tcp-port",
                                   "0",      "--transport", "tcp",        "--state", path};
    QProcess sim;
    sim.start(QStringLiteral(VYRK_SIM_BINARY), arguments);
    QVERIFY(sim.waitForStarted(30000));
    static const QRegularExpression tcpLine(QStringLiteral("tcp 127\\.0\\.0\\.2:(\\d+)"));
    QString output;
    QRegularExpressionMatch match;
    // Appends whatever the program has printed and matches the whole text, so a line split across
    // reads is still found; the captured number is the TCP port in use.
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromLocal8Bit(sim.readAllStandardOutput()),
                              match = tcpLine.match(output), match.hasMatch()),
                             30000);
    // The file did not exist before, so the program reports it as created.
    QVERIFY2(output.contains(QStringLiteral("(created)")), qPrintable(output));

    QTcpSocket socket;
    socket.connectToHost(kSimAddress, quint16(match.captured(1).toUInt()));
    QVERIFY(socket.waitForConnected(10000));
    quint8 buf[64];
    QVERIFY(!exchange(socket,
                      bytes(buf, MakeWriteNetworkFrame(buf, 0x7F000005, 0xFF000000, 0x7F000001)))
                 .isEmpty());
    // Whether or not the delayed write came first, the change is in the file on exit.
    sim.terminate();
    QVERIFY(sim.waitForFinished(30000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    bool missing = false;
    QStringList problems;
    // readFile reports through missing and problems, and the problems are shown if it returns
    // nothing.
    const std::optional<SimState> saved = SimState::readFile(path, &missing, &problems);
    QVERIFY2(saved, qPrintable(problems.join(u'\n')));
    QCOMPARE(saved->ipAddress, 0x7F000005u);

    // The first 40 bytes of a valid file are not valid JSON.
    const QByteArray damaged = fileBytes(path).left(40);
    QVERIFY(writeBytes(path, damaged));
    sim.start(QStringLiteral(VYRK_SIM_BINARY), arguments);
    QVERIFY(sim.waitForFinished(30000));
    // Start-up with a damaged file ends with exit code 2, and the file must stay as it was.
    QCOMPARE(sim.exitCode(), 2);
    const QString text = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(text.contains(path + QStringLiteral(": (document): is not valid JSON")),
             qPrintable(text));
    QCOMPARE(fileBytes(path), damaged);
}

QTEST_GUILESS_MAIN(tst_SimState)
#include "tst_simstate.moc"
