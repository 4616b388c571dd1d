// Many masters: the real vyrk program runs scan, save and apply against N simulated masters
// (vyrk-master-sim serving 127.0.1.1-127.0.1.N in a process of its own), each run timed from
// its start to its exit with its peak resident size, beside the floor of the same round trips
// made with plain blocking sockets on as many threads as vyrk works on masters at once, also
// run as a child process, in the same rounds. With --robust, save and apply run while every
// simulated master loses a share of the requests, and vyrk diff checks afterwards, against a
// restarted farm without losses, that each master is correct or was reported failed.
//
//   bench_scale --vyrk PATH --sim PATH [--masters 10,50,100,200] [--runs 5]
//   bench_scale --vyrk PATH --sim PATH --robust [--drop 0.1] [--seeds 1,1001,2001]
#include "bench/ChildRun.h"
#include "bench/FarmProcess.h"
#include "bench/ParallelFloor.h"
#include "bench/ScaleRuns.h"
#include "deviceparameters/IoddStore.h"
#include "protocol/uProtocol.h"
#include "session/AddressRange.h"
#include "sim/SimHost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace ScaleRuns;

namespace {

// Runs this same executable in --floor mode as a separate process, so the floor's wall time and
// peak resident size are measured the same way as vyrk's.
ChildRun floorRun(const Setup& s, const QString& framesFile, const QString& range)
{
    return ChildRun::run(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--floor"), framesFile, range, QStringLiteral("--port"),
                          QString::number(s.port), QStringLiteral("--jobs"),
                          QString::number(s.jobs)});
}

// If the child's output is not a JSON object or lacks the key, Qt yields 0 here, so a broken floor
// fails the answered check instead of passing it.
int floorAnswered(const ChildRun& run)
{
    return QJsonDocument::fromJson(run.output).object().value(QLatin1String("answered")).toInt();
}

// The child side of floorRun. It expands the range into one address per index, replays the
// recorded frames against each address, and prints a single JSON line that floorAnswered reads
// back. A range that fails to parse returns 2, the same code main uses for bad arguments.
int floorChild(const QString& framesFile, const QString& rangeText, const Setup& s)
{
    AddressRange range;
    QString error;
    if (!AddressRange::parse(rangeText, &range, &error)) {
        std::fprintf(stderr, "bench_scale: %s\n", qPrintable(error));
        return 2;
    }
    QList<quint32> addresses;
    for (quint32 i = 0; i < range.count(); ++i)
        addresses << range.at(i);
    const auto outcome = ParallelFloor::run(
        addresses, s.port, ParallelFloor::fromText(readFile(framesFile)), s.jobs, 1000);
    std::printf("{\"connected\": %d, \"answered\": %d, \"failed\": %d}\n", outcome.connected,
                outcome.answered, outcome.failed);
    return 0;
}

// The identity requests a scan sends to each master that accepts the connection.
QList<QByteArray> scanFrames()
{
    QList<QByteArray> frames;
    // One buffer serves every builder, because each QByteArray copies the bytes before the next
    // call overwrites them.
    quint8 buf[kRequestBufferLen];
    for (auto make : {MakeReadOrderNoFrame, MakeReadHardwareVerFrame, MakeReadFirmwareVerFrame,
                      MakeReadMACFrame, MakeReadNetworkFrame})
        frames << QByteArray(reinterpret_cast<const char*>(buf), make(buf));
    return frames;
}

// Returns the request frames the host has logged since it started or since its last clear, in the
// order it logged them.
QList<QByteArray> framesOf(const SimHost& host)
{
    QList<QByteArray> frames;
    for (const SimLogEntry& e : host.requestLog())
        frames << e.frame;
    return frames;
}

// File B differs from A in every port's pin-2 safe state and in the devices' three tags; both
// leave the network out, as a file applied to many masters must.
bool makeFiles(const QString& saved, const QString& a, const QString& b)
{
    // Returns false if the saved file is not a JSON object. A is the saved file with the network
    // set to null. B is built from that same object, so it carries the null network too.
    QJsonObject file = QJsonDocument::fromJson(readFile(saved)).object();
    if (file.isEmpty())
        return false;
    file.insert(QStringLiteral("network"), QJsonValue::Null);
    if (!writeFile(a, QJsonDocument(file).toJson()))
        return false;
    QJsonObject block = file.value(QLatin1String("portBlock")).toObject();
    block.remove(QStringLiteral("hex"));
    file.insert(QStringLiteral("portBlock"), block);
    QJsonArray ports = file.value(QLatin1String("ports")).toArray();
    for (QJsonValueRef portRef : ports) {
        QJsonObject port = portRef.toObject();
        // (x + 1) % 3 maps 0 to 1, 1 to 2 and 2 to 0, so for any value in that range, B's safe
        // state differs from A's on every port.
        port.insert(QStringLiteral("pin2SafeState"),
                    (port.value(QLatin1String("pin2SafeState")).toInt() + 1) % 3);
        QJsonObject device = port.value(QLatin1String("device")).toObject();
        if (!device.isEmpty()) {
            QJsonArray parameters = device.value(QLatin1String("parameters")).toArray();
            for (QJsonValueRef pRef : parameters) {
                QJsonObject p = pRef.toObject();
                const int index = p.value(QLatin1String("index")).toInt();
                // Only parameters with index 24 to 26 change; every other parameter keeps A's
                // value.
                if (index >= 24 && index <= 26)
                    p.insert(QStringLiteral("value"), QStringLiteral("4242"));
                // toObject returns a copy, so the changed copy must be written back through the
                // reference. The same holds for portRef, and for the arrays and objects inserted
                // back into their parents below.
                pRef = p;
            }
            device.insert(QStringLiteral("parameters"), parameters);
            device.insert(QStringLiteral("applicationSpecificTag"), QStringLiteral("BB"));
            port.insert(QStringLiteral("device"), device);
        }
        portRef = port;
    }
    file.insert(QStringLiteral("ports"), ports);
    return writeFile(b, QJsonDocument(file).toJson());
}

// One simulated master in this process, configured as the farm's, shows which requests vyrk
// sends to a master for each command; the floor sends the same.
bool calibrate(const Setup& s, Frames* frames)
{
    SimConfig config;
    config.bindAddress = QHostAddress(QStringLiteral("127.0.2.1"));
    config.udpPort = 0;
    config.tcpPort = 0;
    config.serveUdp = false;
    SimHost host(config);
    if (!host.start())
        return false;
    // A copy of the setup with only the port changed, so vyrk talks to this host and not to the
    // farm.
    Setup own = s;
    own.port = host.tcpPort();
    const QString address = config.bindAddress.toString();
    const QString a = s.dir + QStringLiteral("/a.json");
    const QString b = s.dir + QStringLiteral("/b.json");
    const QString saved = s.dir + QStringLiteral("/calibration.json");
    const QString log = s.dir + QStringLiteral("/log.jsonl");
    if (vyrk(own, {QStringLiteral("save"), address, QStringLiteral("-o"), saved}).exitCode != 0)
        return false;
    // No clear is needed before the save, because the host has served nothing else. A and B are
    // then built from what this save wrote.
    const QList<QByteArray> save = framesOf(host);
    if (!makeFiles(saved, a, b))
        return false;
    // Clearing between commands leaves each list with one command's frames. B is applied first, so
    // the master really changes from A to B and then back.
    host.clearRequestLog();
    if (vyrk(own, {QStringLiteral("apply"), b, address, QStringLiteral("--log"), log}).exitCode !=
        0)
        return false;
    const QList<QByteArray> ab = framesOf(host);
    host.clearRequestLog();
    if (vyrk(own, {QStringLiteral("apply"), a, address, QStringLiteral("--log"), log}).exitCode !=
        0)
        return false;
    const QList<QByteArray> ba = framesOf(host);
    const QList<QByteArray> scan = scanFrames();
    // The order fixes the indices of perMaster: 0 scan, 1 save, 2 apply A to B, 3 apply B to A.
    // measure and main rely on these indices.
    const QList<QByteArray>* lists[4] = {&scan, &save, &ab, &ba};
    QString* paths[4] = {&frames->scan, &frames->save, &frames->applyAB, &frames->applyBA};
    const char* names[4] = {"scan", "save", "applyAB", "applyBA"};
    for (int i = 0; i < 4; ++i) {
        *paths[i] = s.dir + QStringLiteral("/%1.frames").arg(QLatin1String(names[i]));
        frames->perMaster[i] = lists[i]->size();
        if (!writeFile(*paths[i], ParallelFloor::toText(*lists[i])))
            return false;
    }
    return true;
}

// The four lists grow together, one entry per counted round through add, so the same index pairs a
// tool run with its floor run from that round; pairedRatio depends on this pairing. cell rounds
// the medians to whole milliseconds: times of 100, 120 and 110 with floors of 50, 60 and 55 give
// 110 ms and a floor of 55 ms.
struct Figure
{
    QList<double> ms, floorMs, rss, floorRss;
    void add(const ChildRun& tool, const ChildRun& floor)
    {
        ms << tool.wallMs;
        floorMs << floor.wallMs;
        rss << tool.maxRssMiB;
        floorRss << floor.maxRssMiB;
    }
    QString cell() const
    {
        return QStringLiteral("%1 ms (floor %2 ms, %3x)")
            .arg(median(ms), 0, 'f', 0)
            .arg(median(floorMs), 0, 'f', 0)
            .arg(pairedRatio(ms, floorMs), 0, 'f', 2);
    }
};

// checked starts true, and any failed check in measure clears it through &=. requests is the
// farm's own count; expected is computed in measure.
struct Row
{
    int masters = 0;
    Figure scan, save, apply;
    double startMs = 0, startRss = 0;
    qint64 requests = 0, expected = 0;
    bool checked = true;
};

// Returns ok unchanged so calls can be chained with &&. Because && stops early, when the first
// check of a pair fails the second is neither run nor reported.
bool check(bool ok, const char* what, int masters)
{
    if (!ok)
        std::fprintf(stderr, "bench_scale: %s failed with %d masters\n", what, masters);
    return ok;
}

// Starts a farm of the given size and runs runs + 1 rounds against it. Round 0 still runs every
// command and check; its requests are counted in expected, but not in the figures.
bool measure(const Setup& s, const Frames& f, int masters, int runs, Row* row)
{
    row->masters = masters;
    FarmProcess farm(s.sim);
    if (!farm.start(farmArguments(s, masters))) {
        std::fprintf(stderr, "bench_scale: the farm did not start: %s\n", qPrintable(farm.error()));
        return false;
    }
    const QString range = rangeOf(masters);
    const QString a = s.dir + QStringLiteral("/a.json");
    const QString b = s.dir + QStringLiteral("/b.json");
    const QString out = s.dir + QStringLiteral("/saved/{address}.json");
    const QString log = s.dir + QStringLiteral("/log.jsonl");
    QList<double> start, startRss;
    for (int run = 0; run <= runs; ++run) {
        // Round 0 warms the page cache and the farm; it is not counted.
        const bool counted = run > 0;
        // --version touches no master, so it times vyrk's start-up alone; its median becomes
        // startMs.
        const ChildRun version = ChildRun::run(s.vyrk, {QStringLiteral("--version")});
        const ChildRun scan = vyrk(s, {QStringLiteral("scan"), kScanRange});
        const ChildRun scanFloor = floorRun(s, f.scan, kScanRange);
        row->checked &= check(mastersOf(scan).size() == masters, "scan", masters) &&
                        check(floorAnswered(scanFloor) == masters, "scan floor", masters);
        const ChildRun save = vyrk(s, {QStringLiteral("save"), range, QStringLiteral("-o"), out});
        const ChildRun saveFloor = floorRun(s, f.save, range);
        row->checked &= check(okCount(save) == masters, "save", masters) &&
                        check(floorAnswered(saveFloor) == masters, "save floor", masters);
        // Each apply changes every master: A to B by vyrk, back and forth by the floor, B to
        // A by vyrk; the paired figures are A to B and B to A.
        const ChildRun toB =
            vyrk(s, {QStringLiteral("apply"), b, range, QStringLiteral("--log"), log});
        // After vyrk's apply of B, the masters hold B. The B-to-A frames must go first so that the
        // A-to-B frames then find A, leaving the masters at B for vyrk's apply of A.
        const ChildRun toAFloor = floorRun(s, f.applyBA, range);
        const ChildRun toBFloor = floorRun(s, f.applyAB, range);
        const ChildRun toA =
            vyrk(s, {QStringLiteral("apply"), a, range, QStringLiteral("--log"), log});
        row->checked &=
            check(okCount(toB) == masters && okCount(toA) == masters, "apply", masters) &&
            check(floorAnswered(toAFloor) == masters && floorAnswered(toBFloor) == masters,
                  "apply floor", masters);
        if (!counted)
            continue;
        start << version.wallMs;
        startRss << version.maxRssMiB;
        row->scan.add(scan, scanFloor);
        row->save.add(save, saveFloor);
        // Each apply figure gets two pairs per round, A to B and B to A, each set beside the floor
        // run in the same direction.
        row->apply.add(toB, toBFloor);
        row->apply.add(toA, toAFloor);
    }
    // Every master ends as file A says.
    int matching = 0;
    // The last round ended with vyrk applying A, so every master should match A.
    for (const QJsonValue& m : mastersOf(vyrk(s, {QStringLiteral("diff"), a, range})))
        matching += matches(m.toObject(), true) ? 1 : 0;
    row->checked &= check(matching == masters, "diff after the applies", masters);
    row->startMs = median(start);
    row->startRss = median(startRss);
    // Stopping the farm returns how many requests it served, which is compared with expected
    // below.
    row->requests = farm.stop();
    // Both sides of every round, the diff reads as a save does.
    const qint64 perRound =
        2 * f.perMaster[0] + 2 * f.perMaster[1] + 2 * f.perMaster[2] + 2 * f.perMaster[3];
    row->expected = qint64(masters) * (perRound * (runs + 1) + f.perMaster[1]);
    return true;
}

// Prints a Markdown table with one row per farm size, then each size's request counts, marked when
// any of its checks failed.
void printTable(const QList<Row>& rows)
{
    std::printf("\n| masters | scan of %s | save | apply, verified | peak resident: vyrk scan / "
                "save / apply (floor) | vyrk --version |\n|---|---|---|---|---|---|\n",
                qPrintable(kScanRange));
    for (const Row& r : rows) {
        std::printf("| %d | %s | %s | %s | %.1f / %.1f / %.1f MiB (%.1f) | %.0f ms, %.1f MiB |\n",
                    r.masters, qPrintable(r.scan.cell()), qPrintable(r.save.cell()),
                    qPrintable(r.apply.cell()), median(r.scan.rss), median(r.save.rss),
                    median(r.apply.rss), median(r.apply.floorRss), r.startMs, r.startRss);
    }
    for (const Row& r : rows)
        std::printf("%d masters: the farm counted %lld requests, %lld expected%s\n", r.masters,
                    static_cast<long long>(r.requests), static_cast<long long>(r.expected),
                    r.checked ? "" : "; A CHECK FAILED (above)");
}

} // namespace

// Runs the --robust mode with the given loss share and seeds; main returns its result as the exit
// code.
int robust(const Setup& s, double drop, const QList<int>& seeds);

int main(int argc, char** argv)
{
    // vyrk reads IODDs and writes its log in the user's data folder: a private one.
    QTemporaryDir home;
    // Child processes inherit these variables. The flag stops a child that is this program,
    // started in --floor mode, from pointing them at a temporary folder of its own.
    if (qEnvironmentVariableIsEmpty("VYRK_BENCH_CHILD")) {
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("VYRK_BENCH_CHILD", "1");
    }
    QCoreApplication app(argc, argv);
    // Set before the IODD imports below, since Qt's per-application data paths include the
    // application name.
    QCoreApplication::setApplicationName(QStringLiteral("VYRKIOLinkTool"));
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("vyrk"), QStringLiteral("The vyrk program."), QStringLiteral("path")},
        {QStringLiteral("sim"), QStringLiteral("vyrk-master-sim."), QStringLiteral("path")},
        {QStringLiteral("masters"), QStringLiteral("Farm sizes (10,50,100,200)."),
         QStringLiteral("list"), QStringLiteral("10,50,100,200")},
        {QStringLiteral("runs"), QStringLiteral("Counted rounds per size (5)."),
         QStringLiteral("n"), QStringLiteral("5")},
        {QStringLiteral("port"), QStringLiteral("The masters' TCP port (42345; UDP one more)."),
         QStringLiteral("n"), QStringLiteral("42345")},
        {QStringLiteral("jobs"), QStringLiteral("Masters at once, for vyrk and the floor (64)."),
         QStringLiteral("n"), QStringLiteral("64")},
        {QStringLiteral("robust"), QStringLiteral("Save and apply over 200 masters that lose "
                                                  "requests, then check every master.")},
        {QStringLiteral("drop"), QStringLiteral("Share of requests lost (0.1)."),
         QStringLiteral("share"), QStringLiteral("0.1")},
        {QStringLiteral("seeds"),
         QStringLiteral("Seeds of the losses (1,1001,2001); a master loses with seed + its index."),
         QStringLiteral("list"), QStringLiteral("1,1001,2001")},
        {QStringLiteral("floor"), QStringLiteral("(internal) the floor: FRAMES RANGE.")},
    });
    parser.addHelpOption();
    parser.process(app);
    Setup s;
    s.vyrk = parser.value(QStringLiteral("vyrk"));
    s.sim = parser.value(QStringLiteral("sim"));
    s.port = quint16(parser.value(QStringLiteral("port")).toUInt());
    // --jobs is held to 1 to 1024; a value that does not parse as a number becomes 1.
    s.jobs = std::clamp(parser.value(QStringLiteral("jobs")).toInt(), 1, 1024);
    // The floor mode is checked before the --vyrk and --sim test, because floor children are
    // started without those paths. A floor child needs exactly two positional arguments.
    if (parser.isSet(QStringLiteral("floor"))) {
        const QStringList args = parser.positionalArguments();
        return args.size() == 2 ? floorChild(args[0], args[1], s) : 2;
    }
    // Port 0 is rejected, and so is 65535, because the help text puts UDP on the port above TCP
    // and 65535 leaves no port above it.
    if (s.vyrk.isEmpty() || s.sim.isEmpty() || s.port == 0 || s.port == 65535) {
        std::fprintf(stderr, "bench_scale: --vyrk and --sim are needed\n");
        return 2;
    }
    s.dir = home.path();
    QDir(s.dir).mkpath(QStringLiteral("saved"));
    // Each IODD found in the folder is imported into the private data folder before any vyrk runs.
    // A failed import is reported but does not stop the run.
    for (const QString& name : QDir(QStringLiteral(VYRK_IODD_DIR)).entryList({"*.xml"})) {
        const auto imported = IoddStore().importFile(QStringLiteral(VYRK_IODD_DIR "/") + name);
        if (!imported.ok())
            std::fprintf(stderr, "bench_scale: %s\n", qPrintable(imported.error));
    }
    Frames frames;
    // Calibration must succeed before any farm starts, since the floor's frame files and the
    // expected request counts come from it.
    if (!calibrate(s, &frames)) {
        std::fprintf(stderr, "bench_scale: vyrk did not save and apply one master\n");
        return 1;
    }
    std::printf("requests per master: scan %lld (and a connection to each of 254 addresses), "
                "save %lld, apply A to B %lld, B to A %lld; %d at once\n",
                static_cast<long long>(frames.perMaster[0]),
                static_cast<long long>(frames.perMaster[1]),
                static_cast<long long>(frames.perMaster[2]),
                static_cast<long long>(frames.perMaster[3]), s.jobs);
    if (parser.isSet(QStringLiteral("robust"))) {
        QList<int> seeds;
        // A seed that does not parse becomes 0.
        for (const QString& seed : parser.value(QStringLiteral("seeds")).split(u','))
            seeds << seed.toInt();
        return robust(s, parser.value(QStringLiteral("drop")).toDouble(), seeds);
    }
    QList<Row> rows;
    // At least one counted round, so every figure has a median.
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    for (const QString& n : parser.value(QStringLiteral("masters")).split(u',')) {
        Row row;
        // Each size is held to 1 to 254; an entry that does not parse becomes 1.
        if (!measure(s, frames, std::clamp(n.toInt(), 1, 254), runs, &row))
            return 1;
        rows << row;
        std::fflush(stdout);
    }
    printTable(rows);
    bool ok = true;
    for (const Row& r : rows)
        ok = ok && r.checked && r.requests == r.expected;
    return ok ? 0 : 1;
}
