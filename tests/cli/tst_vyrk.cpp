// The vyrk program end to end: run as a process against simulated masters, its JSON and its
// exit codes.
#include "configuration/ConfigurationReader.h"
#include "link/UdpServer.h"
#include "sim/SimEngine.h"
#include "sim/SimHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Outcome of one program run. exitCode stays -1 if the run timed out and is -2 if the process
// crashed. json is standard output parsed as an object, empty when the output is not a JSON
// object.
struct Run
{
    int exitCode = -1;
    QJsonObject json;
    QByteArray out;
    QByteArray err;
};

// Lists the address of each entry in the masters array, in order. With okOnly an entry is dropped
// only if it has ok set to false; a missing ok counts as true.
QStringList addressesOf(const QJsonObject& result, bool okOnly = false)
{
    QStringList list;
    for (const QJsonValue& v : result.value(QLatin1String("masters")).toArray())
        if (!okOnly || v.toObject().value(QLatin1String("ok")).toBool(true))
            list << v.toObject().value(QLatin1String("address")).toString();
    return list;
}

} // namespace

class TestVyrk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void usage_data();
    void usage();
    void scanListsExactlyTheMasters_data();
    void scanListsExactlyTheMasters();
    void saveDiffApplyAcrossMasters();
    void mastersNamedTwiceRunOnce();
    void isduAndNetworkWritesAreVerifiedAndLogged();
    void udpPortHeldElsewhere();

private:
    // withPort appends the shared TCP port and a timeout of 300; the usage tests pass false so
    // their arguments reach the parser unchanged.
    Run vyrk(QStringList arguments, bool withPort = true);

    QTemporaryDir m_dir;
    // 127.0.6.1 .. 127.0.6.3 on TCP, .3 never answers; 127.0.6.9 on UDP only.
    std::vector<std::unique_ptr<SimHost>> m_sims;
    // Every TCP simulator listens on this one port, each on its own loopback address.
    quint16 m_port = 0;
    // UDP port of the simulator at 127.0.6.9.
    quint16 m_udpPort = 0;
};

Run TestVyrk::vyrk(QStringList arguments, bool withPort)
{
    if (withPort)
        arguments << QStringLiteral("--port") << QString::number(m_port)
                  << QStringLiteral("--timeout") << QStringLiteral("300");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program's own data (log, IODDs) stays in the test's folder.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    // HOME also points at the temporary folder, keeping any other per-user files there.
    env.insert(QStringLiteral("HOME"), m_dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VYRK_PROGRAM), arguments);
    Run run;
    // A run longer than 120 seconds is killed and returned with exitCode -1, so a hang fails the
    // comparison instead of blocking the test.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.json = QJsonDocument::fromJson(run.out).object();
    return run;
}

void TestVyrk::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 1; i <= 3; ++i) {
        SimConfig config;
        config.bindAddress = QHostAddress(QStringLiteral("127.0.6.%1").arg(i));
        // The first simulator starts with port 0 and gets a free port, which is stored in m_port.
        // The second and third then bind that same port on their own addresses, so one --port
        // reaches all three.
        config.tcpPort = m_port;
        config.serveUdp = false;
        if (i == 3)
            config.faults.ignoreNext = 1 << 30;
        auto sim = std::make_unique<SimHost>(config);
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
        m_port = sim->tcpPort();
        m_sims.push_back(std::move(sim));
    }
    SimConfig config;
    config.bindAddress = QHostAddress(QStringLiteral("127.0.6.9"));
    config.udpPort = 0;
    // The fourth simulator serves only UDP, on a free port; the UDP scan finds it and the TCP scan
    // does not.
    config.serveTcp = false;
    auto sim = std::make_unique<SimHost>(config);
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));
    m_udpPort = sim->udpPort();
    m_sims.push_back(std::move(sim));
}

void TestVyrk::cleanupTestCase()
{
    m_sims.clear();
}

void TestVyrk::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text"); // in standard output or error

    // Argument errors exit with 2, help and version with 0, and an unreadable configuration file
    // with 4, as the rows below expect.
    QTest::newRow("no command") << QStringList{} << 2 << "Usage: vyrk COMMAND";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "set-network";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "vyrk 1.0";
    QTest::newRow("command help") << QStringList{"apply", "--help"} << 0 << "--log";
    QTest::newRow("unknown command") << QStringList{"erase"} << 2 << "unknown command 'erase'";
    QTest::newRow("range too large") << QStringList{"scan", "10.0.0.0/8"} << 2 << "/16 or longer";
    QTest::newRow("bad address") << QStringList{"identify", "10.0.0.300"} << 2
                                 << "not an IPv4 address";
    QTest::newRow("isdu port") << QStringList{"isdu", "127.0.6.1", "8", "read", "1"} << 2
                               << "PORT must be a number 0-7";
    QTest::newRow("isdu hex") << QStringList{"isdu", "127.0.6.1", "1", "write", "1", "0", "ABC"}
                              << 2 << "HEX must be";
    QTest::newRow("save without -o") << QStringList{"save", "127.0.6.1"} << 2 << "-o FILE";
    // Several masters need {address} in the output name so that each one gets its own file.
    QTest::newRow("save several to one file")
        << QStringList{"save", "127.0.6.1-2", "-o", "x.json"} << 2 << "{address}";
    QTest::newRow("both transports")
        << QStringList{"identify", "--tcp", "--udp", "127.0.6.1"} << 2 << "exclude each other";
    QTest::newRow("file refused") << QStringList{"diff", "missing.json", "127.0.6.1"} << 4
                                  << "missing.json";
}

void TestVyrk::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    const Run run = vyrk(arguments, false);
    QCOMPARE(run.exitCode, exitCode);
    // The text is searched in standard output and error together, so a row need not say which
    // stream carries it.
    QVERIFY2((run.out + run.err).contains(text.toUtf8()), run.out + run.err);
}

void TestVyrk::scanListsExactlyTheMasters_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("scanned");
    QTest::addColumn<QStringList>("found");
    // The master that never answers is not one that can be found.
    QTest::newRow("tcp") << false << "127.0.6.0/28" << 14 << QStringList{"127.0.6.1", "127.0.6.2"};
    QTest::newRow("udp") << true << "127.0.6.0/28" << 14 << QStringList{"127.0.6.9"};
    // A master that answers only over UDP: the user is told of the UDP probe.
    QTest::newRow("udp only, scanned over tcp") << false << "127.0.6.9" << 1 << QStringList{};
}

void TestVyrk::scanListsExactlyTheMasters()
{
    QFETCH(bool, udp);
    QFETCH(QString, range);
    QFETCH(int, scanned);
    QFETCH(QStringList, found);
    QStringList arguments{QStringLiteral("scan"), range, QStringLiteral("--json")};
    // Over UDP the scan needs the simulator's UDP port, and local port 0 lets the system choose
    // the program's own port.
    if (udp)
        arguments << QStringLiteral("--udp") << QStringLiteral("--udp-port")
                  << QString::number(m_udpPort) << QStringLiteral("--local-udp-port")
                  << QStringLiteral("0");
    const Run run = vyrk(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.json.value(QLatin1String("command")).toString(), QStringLiteral("scan"));
    QCOMPARE(run.json.value(QLatin1String("scanned")).toInt(), scanned);
    QCOMPARE(addressesOf(run.json), found);
    // The hint about --udp appears exactly when nothing was found.
    QCOMPARE(run.err.contains("found with --udp"), found.isEmpty());
    if (found.isEmpty())
        return;
    const QJsonObject first = run.json.value(QLatin1String("masters")).toArray().at(0).toObject();
    // Only the first master found is checked in detail: its order number and its reported IP.
    QCOMPARE(first.value(QLatin1String("orderNumber")).toString(), QStringLiteral("QMPL10"));
    QCOMPARE(first.value(QLatin1String("network")).toObject().value(QLatin1String("ip")).toString(),
             QStringLiteral("192.168.0.2"));
}

void TestVyrk::mastersNamedTwiceRunOnce()
{
    // The range already covers both addresses, so the repeats must add nothing: each master is
    // listed once, in address order.
    const Run run =
        vyrk({QStringLiteral("identify"), QStringLiteral("127.0.6.1-2"),
              QStringLiteral("127.0.6.2"), QStringLiteral("127.0.6.1"), QStringLiteral("--json")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(addressesOf(run.json, true), (QStringList{"127.0.6.1", "127.0.6.2"}));
    QCOMPARE(addressesOf(run.json), (QStringList{"127.0.6.1", "127.0.6.2"}));
}

void TestVyrk::saveDiffApplyAcrossMasters()
{
    const QString pattern = m_dir.filePath(QStringLiteral("{address}.json"));
    const Run saved = vyrk({QStringLiteral("save"), QStringLiteral("127.0.6.1-3"),
                            QStringLiteral("-o"), pattern, QStringLiteral("--json")});
    QCOMPARE(saved.exitCode, 1);
    QCOMPARE(addressesOf(saved.json, true), (QStringList{"127.0.6.1", "127.0.6.2"}));
    const QString file = m_dir.filePath(QStringLiteral("127.0.6.1.json"));
    QVERIFY(ConfigurationReader::readFile(file).ok());
    // No file is written for the master that failed.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("127.0.6.3.json"))));

    const QStringList two{QStringLiteral("127.0.6.1"), QStringLiteral("127.0.6.2")};
    // The file saved from .1 matches both masters before anything is changed.
    QCOMPARE(vyrk(QStringList{QStringLiteral("diff"), file} + two).exitCode, 0);
    m_sims[1]->withEngine([](SimEngine& e) { e.setIsdu(4, 0x18, 0, QByteArray("moved")); });
    const Run differs =
        vyrk(QStringList{QStringLiteral("diff"), file, QStringLiteral("--json")} + two);
    // Exit code 3 reports differences; the first master's list stays empty.
    QCOMPARE(differs.exitCode, 3);
    const QJsonArray masters = differs.json.value(QLatin1String("masters")).toArray();
    QVERIFY(masters.at(0).toObject().value(QLatin1String("differences")).toArray().isEmpty());
    const QJsonObject change =
        masters.at(1).toObject().value(QLatin1String("differences")).toArray().at(0).toObject();
    QCOMPARE(change.value(QLatin1String("port")).toInt(), 4);
    QCOMPARE(change.value(QLatin1String("section")).toString(), QStringLiteral("device"));

    const QString log = m_dir.filePath(QStringLiteral("apply.jsonl"));
    const Run applied = vyrk({QStringLiteral("apply"), file, QStringLiteral("127.0.6.1-3"),
                              QStringLiteral("--log"), log, QStringLiteral("--json")});
    // Apply succeeds on .1 and .2 and fails on .3, so the overall exit code is 1.
    QCOMPARE(applied.exitCode, 1);
    const QJsonArray results = applied.json.value(QLatin1String("masters")).toArray();
    QCOMPARE(results.size(), 3);
    QVERIFY(results.at(0).toObject().value(QLatin1String("ok")).toBool());
    QVERIFY(results.at(1).toObject().value(QLatin1String("ok")).toBool());
    QVERIFY(!results.at(2).toObject().value(QLatin1String("ok")).toBool());
    const QJsonArray writes = results.at(1).toObject().value(QLatin1String("writes")).toArray();
    // Only .2 differed from the file, so it gets exactly one write, confirmed by reading it back.
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.at(0).toObject().value(QLatin1String("readBack")).toString(),
             QStringLiteral("matched"));
    // After the apply, the value changed above has to be back at the file's value, expected here
    // as "***".
    QCOMPARE(m_sims[1]->withEngine(
                 [](SimEngine& e) { return e.isdu(4, 0x18, 0).value_or(QByteArray()); }),
             QByteArray("***"));
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = logFile.readAll().trimmed().split('\n');
    // One log line for the one write made across all three masters, tagged with its origin and the
    // master written.
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains("\"origin\":\"vyrk\""));
    QVERIFY(lines[0].contains("\"masterAddress\":\"127.0.6.2\""));
}

void TestVyrk::isduAndNetworkWritesAreVerifiedAndLogged()
{
    const QString log = m_dir.filePath(QStringLiteral("writes.jsonl"));
    const Run write = vyrk({QStringLiteral("isdu"), QStringLiteral("127.0.6.1"),
                            QStringLiteral("4"), QStringLiteral("write"), QStringLiteral("0x18"),
                            QStringLiteral("4142"), QStringLiteral("--log"), log});
    QCOMPARE(write.exitCode, 0);
    // The read gives index 24 in decimal, the same entry as the 0x18 just written, and must return
    // the written bytes 4142.
    const Run read = vyrk({QStringLiteral("isdu"), QStringLiteral("127.0.6.1"), QStringLiteral("4"),
                           QStringLiteral("read"), QStringLiteral("24"), QStringLiteral("0"),
                           QStringLiteral("--json")});
    QCOMPARE(read.exitCode, 0);
    const QJsonObject value = read.json.value(QLatin1String("masters")).toArray().at(0).toObject();
    QCOMPARE(value.value(QLatin1String("value")).toString(), QStringLiteral("4142"));

    const Run network = vyrk({QStringLiteral("set-network"), QStringLiteral("127.0.6.2"),
                              QStringLiteral("10.1.2.3"), QStringLiteral("255.255.0.0"),
                              QStringLiteral("10.1.0.1"), QStringLiteral("--log"), log});
    QCOMPARE(network.exitCode, 0);
    // The simulator's stored network settings are compared as raw bytes in hex.
    QCOMPARE(m_sims[1]->withEngine([](SimEngine& e) { return e.networkSettings(); }).toHex(),
             QByteArray("0302010a0000ffff0100010a"));
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray all = logFile.readAll();
    // Two log lines, one for the ISDU write and one for the network write; the network line
    // carries both the old and the read-back values.
    QCOMPARE(all.count('\n'), 2);
    QVERIFY(all.contains("\"oldValue\":\"192.168.0.2 / 255.255.255.0 / 192.168.0.1\""));
    QVERIFY(all.contains("\"readBackValue\":\"10.1.2.3 / 255.255.0.0 / 10.1.0.1\""));

    // A write to the master that never answers fails, and says so in its exit code.
    const Run deaf = vyrk({QStringLiteral("isdu"), QStringLiteral("127.0.6.3"), QStringLiteral("4"),
                           QStringLiteral("write"), QStringLiteral("0x18"), QStringLiteral("41"),
                           QStringLiteral("--log"), log});
    QCOMPARE(deaf.exitCode, 1);
}

void TestVyrk::udpPortHeldElsewhere()
{
    // Binding port 0 gives a free port that this process then holds, so the program cannot take it
    // as its local UDP port.
    UdpServer window(0, [](const QHostAddress&, quint16, const quint8*, std::size_t) {});
    QVERIFY(window.setActive());
    const QString port = QString::number(window.listenPort());
    const Run run = vyrk({QStringLiteral("identify"), QStringLiteral("127.0.6.1"),
                          QStringLiteral("--udp"), QStringLiteral("--local-udp-port"), port});
    // Exit code 5 signals that the local UDP port could not be used, and the error text names that
    // port.
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains(port.toUtf8()), run.err);
}

QTEST_GUILESS_MAIN(TestVyrk)
#include "tst_vyrk.moc"
