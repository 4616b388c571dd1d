// Figures of the configuration files, each beside its floor from the same run:
//   save: reading a QMPL10 with 8 devices over UDP on loopback through the tool's link, beside
//         plain blocking round trips of the same requests to a second, identical master;
//   compare: reading two configuration files and comparing them, beside parsing the same two
//         files as plain JSON;
//   apply: writing a configuration that differs in every writable item, each write read back,
//         beside plain round trips of the same writes and reads.
#include "bench/PairedFigures.h"
#include "bench/PlainLoopback.h"
#include "commissioning/ApplyPlan.h"
#include "commissioning/ApplyRunner.h"
#include "commissioning/LinkChannel.h"
#include "commissioning/MasterExchange.h"
#include "commissioning/SaveCollector.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/ConfigurationReader.h"
#include "configuration/ConfigurationWriter.h"
#include "link/MasterConnect.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "sim/SimHost.h"
#include "sim/SimIodds.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Both simulated masters bind to this loopback address and the link is opened to it, so the tool
// and the floors differ only in the UDP port each SimHost reports.
const QHostAddress kMaster(QStringLiteral("127.0.0.2"));

using PairedFigures::median;
using PairedFigures::pairedRatio;

double msSince(const QElapsedTimer& t)
{
    // Fractional milliseconds from the nanosecond count: 2,500,000 ns gives 2.5 ms, finer than the
    // whole milliseconds of elapsed().
    return double(t.nsecsElapsed()) / 1e6;
}

double sum(const QList<double>& trips)
{
    // Starts at index 1, so a list of five trips sums the last four; an empty or one-entry list
    // gives 0.
    double total = 0;
    // The first round trip is the plain client's own registration.
    for (qsizetype i = 1; i < trips.size(); ++i)
        total += trips[i];
    return total;
}

// Only entries 5, 6 and 7 of devices are set here: two maker models and one foreign device.
SimConfig eightDevices(quint16 udpPort)
{
    SimConfig config;
    config.bindAddress = kMaster;
    config.udpPort = udpPort;
    // Only UDP is served, matching the link, which main waits to see settle on LinkTransport::Udp.
    config.serveTcp = false;
    config.devices[5] = SimDevice::maker(QStringLiteral("QS0410"));
    config.devices[6] = SimDevice::maker(QStringLiteral("QS1310"));
    config.devices[7] = SimDevice::foreign(0x0001, QStringLiteral("PS-100 pressure sensor"));
    return config;
}

// Sleeps in an event loop, as the tool's GUI thread does, until done() holds; checked after
// every event the loop handles.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    // The single-shot limit ends the loop after ms even if done() never holds.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(ms);
    // A zero-time check after each wake-up: cheap, and the loop still sleeps while idle.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // Checked before the awake hook is connected, so a condition that already holds returns
    // without entering the loop.
    if (done())
        return true;
    // awake is emitted on each wake-up of the dispatcher; restarting check at zero evaluates
    // done() once after that wake-up's events.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop,
                     [&] { check.start(0); });
    loop.exec();
    // The result is done() again, so a run ended by the limit returns false.
    return done();
}

MasterReading readWhole(MasterExchange* exchange)
{
    SaveCollector collector(exchange);
    // The lookup answers at once from SimIodds and calls done in every case, with an empty
    // IoddDocument when there is none for the vendor and device ids.
    collector.setDocumentLookup([](quint16 v, quint32 d, auto done) {
        const IoddDocument* doc = SimIodds::forDevice(v, d);
        done(doc != nullptr ? *doc : IoddDocument());
    });
    std::optional<MasterReading> reading;
    QObject::connect(&collector, &SaveCollector::finished,
                     [&reading](const MasterReading& r) { reading = r; });
    collector.start();
    waitFor([&reading] { return reading.has_value(); });
    // If finished was not emitted before waitFor gave up, a default MasterReading is returned.
    return reading.value_or(MasterReading());
}

QList<QByteArray> framesOf(const QList<SimLogEntry>& log)
{
    // Frames keep the order of the request log, so the floors replay them in the order the tool
    // sent them.
    QList<QByteArray> frames;
    for (const SimLogEntry& e : log)
        frames << e.frame;
    return frames;
}

// Every writable item of the master set to something else.
void changeEverything(SimEngine& e)
{
    e.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
    QByteArray block = e.portFunctionBlock();
    for (int port = 0; port < 8; ++port)
        block[32 + port * 24] = char(0x20 + port);
    e.setPortFunctionBlock(block);
    for (int port = 0; port < 8; ++port) {
        const SimDevice device = e.device(port);
        if (!device.isPresent())
            continue;
        // Index 0x40 is overwritten, with 0x0F bytes of the same length, only where the master
        // returns it non-empty; index 0x18 is set on every present device.
        if (const auto bits = e.isdu(port, 0x40, 0); bits && !bits->isEmpty())
            e.setIsdu(port, 0x40, 0, QByteArray(bits->size(), '\x0F'));
        e.setIsdu(port, 0x18, 0, QByteArray("bench"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // At least three runs when a count is given (an argument of "1" gives 3), fifteen otherwise.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

    // Two identical masters: the tool's link talks to one, the plain floors to the other, so their
    // request logs and state never mix.
    SimHost tool(eightDevices(0));
    SimHost floor(eightDevices(0));
    if (!tool.start() || !floor.start()) {
        std::printf("the simulated masters did not start\n");
        return 1;
    }
    InitSocketServer(LinkPorts{0, tool.udpPort(), 9, 1000});
    RegistrationFrames frames;
    QString error;
    // Fails unless OpenMasterLink returns true and linkTransport becomes Udp within waitFor's
    // default limit.
    if (!OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames,
                        &error) ||
        !waitFor([] { return linkTransport.load() == LinkTransport::Udp; })) {
        std::printf("no link: %s\n", qPrintable(error));
        return 1;
    }
    // Created once the link is up and reset before UnInitSocketServer at the end.
    auto channel = std::make_unique<LinkChannel>();

    // Save.
    QList<double> save, saveFloor, saveBare;
    MasterReading original;
    int requests = 0;
    // Run 0 warms up and is dropped: with 15 runs there are 16 reads and 15 samples.
    for (int run = 0; run <= runs; ++run) {
        // Cleared before each read, so asked holds only this run's frames.
        tool.clearRequestLog();
        QElapsedTimer t;
        t.start();
        original = readWhole(channel->exchange());
        const double ms = msSince(t);
        const QList<QByteArray> asked = framesOf(tool.requestLog());
        requests = int(asked.size());
        // Each floor replays exactly the frames the tool just sent, to the second master, one at a
        // time.
        const double plain = sum(PlainLoopback::udpRoundTrips(kMaster, floor.udpPort(), asked));
        const double bare = sum(PlainLoopback::udpRoundTripsBare(kMaster, floor.udpPort(), asked));
        if (run > 0) {
            save << ms;
            saveFloor << plain;
            saveBare << bare;
        }
    }
    std::printf("save: %d requests %.2f ms; blocking toolkit client %.2f ms, ratio %.2fx; bare "
                "system calls %.2f ms, ratio %.2fx (goal <= 1.5x)\n",
                requests, median(save), median(saveFloor), pairedRatio(save, saveFloor),
                median(saveBare), pairedRatio(save, saveBare));

    // The exchange alone: as many order-number requests, one after the other.
    {
        std::array<quint8, 64> buf{};
        // MakeReadOrderNoFrame fills buf and returns the length, which bounds the QByteArray.
        const QByteArray orderNo(reinterpret_cast<const char*>(buf.data()),
                                 MakeReadOrderNoFrame(buf.data()));
        QList<double> plainRequests;
        for (int run = 0; run <= runs; ++run) {
            int left = requests;
            bool done = false;
            // Each request is sent only from the previous one's callback, so they run strictly in
            // sequence; left counts down from requests, and at least one request is always sent.
            std::function<void()> next = [&] {
                channel->exchange()->request(orderNo, [&](const ExchangeResult&) {
                    if (--left > 0)
                        next();
                    else
                        done = true;
                });
            };
            QElapsedTimer t;
            t.start();
            next();
            waitFor([&done] { return done; });
            if (run > 0)
                plainRequests << msSince(t);
        }
        std::printf("exchange alone: %d order-number requests %.2f ms\n", requests,
                    median(plainRequests));
    }

    // Compare.
    tool.withEngine([](SimEngine& e) { changeEverything(e); });
    const MasterReading changed = readWhole(channel->exchange());
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.json"));
    const QString b = dir.filePath(QStringLiteral("b.json"));
    ConfigurationWriter::writeFile(a, original.configuration, &error);
    ConfigurationWriter::writeFile(b, changed.configuration, &error);
    QList<double> compare, compareOnly, compareFloor;
    int differences = 0;
    // Four times as many samples as the other figures, with run 0 dropped: 15 runs give 60
    // samples.
    for (int run = 0; run <= runs * 4; ++run) {
        QElapsedTimer t;
        t.start();
        const ConfigurationReadResult fa = ConfigurationReader::readFile(a);
        const ConfigurationReadResult fb = ConfigurationReader::readFile(b);
        // The only timer runs inside t's interval, so compareOnly is a part of compare.
        QElapsedTimer only;
        only.start();
        differences = int(ConfigurationDiff::compare(fa.configuration, fb.configuration).size());
        const double onlyMs = msSince(only);
        const double ms = msSince(t);
        // Restarted to time the floor: the same two files read and parsed as JSON alone.
        t.restart();
        for (const QString& path : {a, b}) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
            if (doc.isNull())
                std::printf("unreadable %s\n", qPrintable(path));
        }
        const double plain = msSince(t);
        if (run > 0) {
            compare << ms;
            compareOnly << onlyMs;
            compareFloor << plain;
        }
    }
    std::printf("compare: two files, %d differences %.3f ms (comparison alone %.3f ms), plain "
                "JSON parse %.3f ms, ratio %.2fx (goal <= 5 ms)\n",
                differences, median(compare), median(compareOnly), median(compareFloor),
                median(compare) / median(compareFloor));

    // Apply.
    QList<double> apply, applyFloor, applyBare;
    int steps = 0;
    for (int run = 0; run <= runs; ++run) {
        // Both masters are put into the same state before each run, so every run and its floors
        // start alike.
        tool.withEngine([](SimEngine& e) { changeEverything(e); });
        floor.withEngine([](SimEngine& e) { changeEverything(e); });
        const ApplyPlan plan = ApplyPlan::make(original.configuration, changed);
        steps = int(plan.steps.size());
        ApplyRunner runner(channel->exchange());
        bool done = false;
        bool allOk = true;
        QObject::connect(&runner, &ApplyRunner::finished, [&](const QList<ApplyOutcome>& o) {
            // Any failed outcome clears allOk; an empty list leaves it true.
            for (const ApplyOutcome& outcome : o)
                allOk = allOk && outcome.ok();
            done = true;
        });
        // Cleared just before start, so asked holds only the apply's frames.
        tool.clearRequestLog();
        QElapsedTimer t;
        t.start();
        runner.start(plan);
        waitFor([&done] { return done; });
        const double ms = msSince(t);
        if (!allOk)
            std::printf("apply: a step failed\n");
        const QList<QByteArray> asked = framesOf(tool.requestLog());
        const double plain = sum(PlainLoopback::udpRoundTrips(kMaster, floor.udpPort(), asked));
        // The floor is put back into the changed state between the two replays, so the bare one
        // starts from the same state as the toolkit one.
        floor.withEngine([](SimEngine& e) { changeEverything(e); });
        const double bare = sum(PlainLoopback::udpRoundTripsBare(kMaster, floor.udpPort(), asked));
        if (run > 0) {
            apply << ms;
            applyFloor << plain;
            applyBare << bare;
        }
    }
    std::printf("apply: %d writes, each read back, %.2f ms; blocking toolkit client %.2f ms, "
                "ratio %.2fx; bare system calls %.2f ms, ratio %.2fx (goal <= 2x)\n",
                steps, median(apply), median(applyFloor), pairedRatio(apply, applyFloor),
                median(applyBare), pairedRatio(apply, applyBare));

    // The channel goes before UnInitSocketServer, so it is gone before the link is taken down.
    channel.reset();
    UnInitSocketServer();
    return 0;
}
