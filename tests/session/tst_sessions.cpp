// Sessions to several simulated masters at once over real sockets on loopback addresses:
// bulk save and apply with one master failing, lost requests, finding masters in a range, and
// the UDP port held by someone else.
#include "configuration/ConfigurationDiff.h"
#include "link/UdpServer.h"
#include "session/BulkRun.h"
#include "session/MasterScanner.h"
#include "session/MasterSession.h"
#include "session/SessionHub.h"
#include "session/SessionTcp.h"
#include "sim/SimEngine.h"
#include "sim/SimHost.h"
#include "sim/SimIodds.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using Sims = std::vector<std::unique_ptr<SimHost>>;

// Starts one simulated master bound to address, serving only UDP or only TCP. The given port goes
// to the served transport, and the other transport stays 0 and unserved. A failed start aborts the
// whole test run through qFatal.
std::unique_ptr<SimHost> startSim(const QString& address, bool udp, quint16 port = 0,
                                  const SimFaults& faults = SimFaults())
{
    SimConfig config;
    config.bindAddress = QHostAddress(address);
    config.udpPort = udp ? port : 0;
    config.tcpPort = udp ? 0 : port;
    config.serveUdp = udp;
    config.serveTcp = !udp;
    config.faults = faults;
    auto sim = std::make_unique<SimHost>(config);
    QString error;
    if (!sim->start(&error))
        qFatal("simulated master %s: %s", qPrintable(address), qPrintable(error));
    return sim;
}

// Resolves device documents from the simulator's own set and calls done immediately. An unknown
// vendor and device pair still gets a call, with a default-constructed IoddDocument.
SaveCollector::DocumentLookup simLookup()
{
    return [](quint16 vendorId, quint32 deviceId, std::function<void(const IoddDocument&)> done) {
        const IoddDocument* doc = SimIodds::forDevice(vendorId, deviceId);
        done(doc != nullptr ? *doc : IoddDocument());
    };
}

// Changes one item of every section that apply writes.
void changeMaster(SimEngine& e)
{
    // Called only after a file has been saved, so applying that file must overwrite each of these
    // changes before the later comparison can come out empty.
    e.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
    QByteArray block = e.portFunctionBlock();
    block[32 + 2 * 24] = char(0x20);
    e.setPortFunctionBlock(block);
    e.setIsdu(0, 0x40, 0, QByteArray::fromHex("0A"));
    e.setIsdu(4, 0x18, 0, QByteArray("moved"));
}

// Sessions to the sims (a port per master), each running a job of kind.
class Bulk
{
public:
    // One SessionTcp and one SessionHub live as long as the Bulk and are shared by every session
    // of every run, so repeated runs reuse them.
    Bulk(const Sims& sims, bool udp) : m_sims(sims), m_udp(udp), m_hub(0) {}

    // Runs one job per sim, in the sims' order, and returns the list carried by BulkRun's finished
    // signal. If the signal does not come within 120 seconds, the list comes back empty, and the
    // callers' size checks then fail.
    QList<MasterJobResult> run(MasterJob::Kind kind, const MasterConfiguration& file = {},
                               int* writes = nullptr)
    {
        QList<QHostAddress> addresses;
        for (const auto& sim : m_sims)
            addresses << sim->bindAddress();
        // The factory captures kind, file and writes by reference; this holds only because run
        // blocks until the bulk run finishes or the wait gives up.
        BulkRun bulk(
            addresses,
            [&](const QHostAddress& address, QObject* parent) {
                // Never null here, since the addresses were built from the same m_sims.
                const SimHost* sim = simAt(address);
                MasterSession::Options options;
                options.tcpPort = sim->tcpPort();
                options.udpPort = sim->udpPort();
                options.transport =
                    m_udp ? MasterSession::Transport::Udp : MasterSession::Transport::Tcp;
                options.answerTimeoutMs = 300;
                options.resends = 3;
                auto* job = new MasterJob(new MasterSession(address, options, &m_tcp, &m_hub), kind,
                                          parent);
                job->setDocumentLookup(simLookup());
                job->setFile(file);
                // writes counts calls of the write callback across all jobs; the pointer is used
                // only while run is still waiting.
                if (writes != nullptr)
                    job->setOnWrite([writes](const ApplyOutcome&) { ++*writes; });
                return job;
            },
            3);
        QSignalSpy finished(&bulk, &BulkRun::finished);
        bulk.start();
        if (!finished.wait(120000))
            return {};
        // Tests index these results like the sims, so they rely on BulkRun reporting in address
        // order; saveAndApplyWithOneMasterFailing checks that.
        return finished.first().first().value<QList<MasterJobResult>>();
    }

private:
    const SimHost* simAt(const QHostAddress& address) const
    {
        for (const auto& sim : m_sims)
            if (sim->bindAddress() == address)
                return sim.get();
        return nullptr;
    }

    // Held by reference, not copied: a Bulk must not outlive the Sims it was built from.
    const Sims& m_sims;
    bool m_udp;
    SessionTcp m_tcp{1000};
    SessionHub m_hub;
};

// Renders changes as "port field" lines, used only in failure messages.
QStringList fieldsOf(const QList<ConfigurationChange>& changes)
{
    QStringList fields;
    for (const ConfigurationChange& c : changes)
        fields << QStringLiteral("%1 %2").arg(c.port).arg(c.field);
    return fields;
}

} // namespace

class TestSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveAndApplyWithOneMasterFailing_data();
    void saveAndApplyWithOneMasterFailing();
    void lostRequestsEndCorrectOrReported();
    void answersArrivingAfterTheJobEnds_data();
    void answersArrivingAfterTheJobEnds();
    void scanFindsExactlyTheMasters();
    void udpScanFindsMastersWithoutTcp();
    void udpPortHeldElsewhereIsNamed();
};

// QSignalSpy needs these types registered to record the finished signals, and value<>() needs them
// to read the lists back out.
void TestSessions::initTestCase()
{
    qRegisterMetaType<MasterJobResult>();
    qRegisterMetaType<QList<MasterJobResult>>();
    qRegisterMetaType<MasterIdentity>();
    qRegisterMetaType<QList<MasterIdentity>>();
}

void TestSessions::saveAndApplyWithOneMasterFailing_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("tcp") << false;
    QTest::newRow("udp") << true;
}

void TestSessions::saveAndApplyWithOneMasterFailing()
{
    QFETCH(bool, udp);
    SimFaults deaf;
    deaf.ignoreNext = 1 << 30;
    Sims sims;
    for (int i = 1; i <= 4; ++i)
        sims.push_back(
            startSim(QStringLiteral("127.0.2.%1").arg(i), udp, 0, i == 3 ? deaf : SimFaults()));
    Bulk bulk(sims, udp);

    const QList<MasterJobResult> saved = bulk.run(MasterJob::Kind::Read);
    QCOMPARE(saved.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Each result must carry the address of the sim at the same index, proving results come
        // back in sims order.
        QCOMPARE(saved[i].address, sims[i]->bindAddress().toString());
        QVERIFY2(saved[i].ok() == (i != 2), qPrintable(saved[i].error));
    }
    // The failing master's error must name its address.
    QVERIFY(saved[2].error.contains(QLatin1String("127.0.2.3")));
    // The file saved from the first master becomes the target for all masters, and its block must
    // equal that simulator's raw port function block.
    const MasterConfiguration file = saved[0].reading.configuration;
    QCOMPARE(file.blockBytes,
             sims[0]->withEngine([](SimEngine& e) { return e.portFunctionBlock(); }));

    for (auto& sim : sims)
        sim->withEngine([](SimEngine& e) { changeMaster(e); });
    int writes = 0;
    const QList<MasterJobResult> applied = bulk.run(MasterJob::Kind::Apply, file, &writes);
    QCOMPARE(applied.size(), 4);
    int steps = 0;
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(applied[i].ok() == (i != 2), qPrintable(applied[i].error));
        steps += int(applied[i].outcomes.size());
    }
    // All four results together, the failing one included, must hold 12 outcomes, and the write
    // callback must have fired once per outcome.
    QCOMPARE(steps, 3 * 4);
    QCOMPARE(writes, steps);

    // A fresh read of each healthy master must show no difference from the file, and its simulator
    // must report a violationCount of zero.
    const QList<MasterJobResult> after = bulk.run(MasterJob::Kind::Read);
    for (int i : {0, 1, 3}) {
        const auto left = ConfigurationDiff::compare(file, after[i].reading.configuration);
        QVERIFY2(left.isEmpty(), qPrintable(fieldsOf(left).join(u", ")));
        QCOMPARE(sims[i]->violationCount(), 0);
    }
    QVERIFY(!after[2].ok());
}

void TestSessions::lostRequestsEndCorrectOrReported()
{
    Sims sims;
    for (int i = 1; i <= 6; ++i)
        sims.push_back(startSim(QStringLiteral("127.0.2.%1").arg(10 + i), false));
    Bulk bulk(sims, false);
    const QList<MasterJobResult> saved = bulk.run(MasterJob::Kind::Read);
    QVERIFY(saved.value(0).ok());
    const MasterConfiguration file = saved[0].reading.configuration;

    for (std::size_t i = 0; i < sims.size(); ++i) {
        sims[i]->withEngine([](SimEngine& e) { changeMaster(e); });
        SimFaults lossy;
        // dropShare 0.1 with a different seed per master, 17 to 22, so the masters do not all lose
        // the same requests.
        lossy.dropShare = 0.1;
        lossy.seed = quint32(17 + i);
        sims[i]->setFaults(lossy);
    }
    const QList<MasterJobResult> applied = bulk.run(MasterJob::Kind::Apply, file);
    QCOMPARE(applied.size(), qsizetype(sims.size()));
    // Faults are cleared before the check read, which must then succeed for every master.
    for (auto& sim : sims)
        sim->setFaults(SimFaults());
    const QList<MasterJobResult> after = bulk.run(MasterJob::Kind::Read);
    int correct = 0;
    for (qsizetype i = 0; i < applied.size(); ++i) {
        QVERIFY2(after[i].ok(), qPrintable(after[i].error));
        const auto left = ConfigurationDiff::compare(file, after[i].reading.configuration);
        if (applied[i].ok()) {
            // Reported as done: the master must hold the file.
            QVERIFY2(left.isEmpty(),
                     qPrintable(applied[i].address + u' ' + fieldsOf(left).join(u", ")));
            ++correct;
        } else {
            // A failed apply is not required to match the file; it only has to name its master in
            // the error.
            QVERIFY(applied[i].error.contains(applied[i].address));
        }
        // Each write that says it was read back as written was.
        for (const ApplyOutcome& o : applied[i].outcomes) {
            if (!o.ok())
                continue;
            // On the port of a step reported as ok, only differences in the master section may
            // remain.
            for (const ConfigurationChange& c : left)
                QVERIFY2(c.port != o.step.port || c.section == ConfigurationChange::Section::Master,
                         qPrintable(o.step.what));
        }
    }
    // The split between applied and failed depends on the losses, so it is only logged, not
    // asserted.
    qInfo("%d of %d masters applied; the others reported failed", correct, int(sims.size()));
}

void TestSessions::answersArrivingAfterTheJobEnds_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("tcp") << false;
    QTest::newRow("udp") << true;
}

void TestSessions::answersArrivingAfterTheJobEnds()
{
    // Every answer comes twice: the copy of the last one is still on its way to the session
    // when the job has ended and closed it.
    QFETCH(bool, udp);
    // Three Identify rounds on one Bulk reuse the shared SessionTcp and SessionHub after each
    // round has left duplicate answers behind, and every round must still fully succeed.
    SimFaults twice;
    twice.duplicateResponses = true;
    Sims sims;
    for (int i = 1; i <= 6; ++i)
        sims.push_back(startSim(QStringLiteral("127.0.2.%1").arg(40 + i), udp, 0, twice));
    Bulk bulk(sims, udp);
    for (int round = 0; round < 3; ++round) {
        const QList<MasterJobResult> identified = bulk.run(MasterJob::Kind::Identify);
        QCOMPARE(identified.size(), qsizetype(sims.size()));
        for (const MasterJobResult& r : identified) {
            QVERIFY2(r.ok(), qPrintable(r.error));
            QCOMPARE(r.identity.orderNumber, QStringLiteral("QMPL10"));
        }
    }
}

void TestSessions::scanFindsExactlyTheMasters()
{
    // Every master of the range on one TCP port, as on a plant network.
    Sims sims;
    // The first sim's TCP port is read back and reused for the other two sims on their own
    // loopback addresses.
    sims.push_back(startSim(QStringLiteral("127.0.3.2"), false));
    const quint16 port = sims[0]->tcpPort();
    sims.push_back(startSim(QStringLiteral("127.0.3.5"), false, port));
    sims.push_back(startSim(QStringLiteral("127.0.3.9"), false, port));
    sims[1]->withEngine([](SimEngine& e) { e.setFirmwareVersion(QStringLiteral("FW V9")); });
    // Something that accepts connections and never answers is no master.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.3.7")), port));

    SessionTcp tcp(500);
    MasterScanner::Options options;
    options.tcpPort = port;
    options.concurrency = 4;
    options.answerTimeoutMs = 300;
    MasterScanner scanner(&tcp, options);
    QSignalSpy finished(&scanner, &MasterScanner::finished);
    QSignalSpy progress(&scanner, &MasterScanner::progress);
    AddressRange range;
    QString error;
    QVERIFY(AddressRange::parse(QStringLiteral("127.0.3.1-12"), &range, &error));
    scanner.start(range);
    QVERIFY(finished.wait(60000));
    const auto found = finished.first().first().value<QList<MasterIdentity>>();
    QStringList addresses;
    for (const MasterIdentity& m : found)
        addresses << m.address;
    // The masters are expected in address order even though four probes may run at once, and the
    // silent server at .7 must be left out.
    QCOMPARE(addresses, (QStringList{"127.0.3.2", "127.0.3.5", "127.0.3.9"}));
    QCOMPARE(progress.size(), 12);
    for (const MasterIdentity& m : found) {
        QVERIFY2(m.complete(), qPrintable(m.problem));
        QCOMPARE(m.orderNumber, QStringLiteral("QMPL10"));
        QCOMPARE(m.mac, QStringLiteral("02:00:56:59:52:4B"));
        QVERIFY(m.hasNetwork);
        QCOMPARE(m.ip, 0xC0A80002u);
        QCOMPARE(m.mask, 0xFFFFFF00u);
    }
    QCOMPARE(found[1].firmwareVersion, QStringLiteral("FW V9"));
    QCOMPARE(found[0].firmwareVersion, QStringLiteral("FW V2.31.7"));
    // Nothing but reads: no registration, no write.
    for (const auto& sim : sims)
        for (const SimLogEntry& e : sim->requestLog())
            QCOMPARE(quint8(e.frame.at(3)), quint8(0x01));
}

void TestSessions::udpScanFindsMastersWithoutTcp()
{
    Sims sims;
    // Two UDP masters share one port, and the third, at .25, serves only TCP on that same port
    // number.
    sims.push_back(startSim(QStringLiteral("127.0.3.21"), true));
    const quint16 port = sims[0]->udpPort();
    sims.push_back(startSim(QStringLiteral("127.0.3.24"), true, port));
    // A TCP-only master is for the TCP probe.
    sims.push_back(startSim(QStringLiteral("127.0.3.25"), false, port));

    SessionTcp tcp(500);
    SessionHub hub(0);
    MasterScanner::Options options;
    options.udpPort = port;
    options.tcpPort = port;
    // With overUdp set and the hub passed in, only the two UDP masters may be reported. tcpPort is
    // still set, yet the TCP-only master must end with an empty request log.
    options.overUdp = true;
    options.concurrency = 8;
    options.answerTimeoutMs = 300;
    MasterScanner scanner(&tcp, options, nullptr, &hub);
    QSignalSpy finished(&scanner, &MasterScanner::finished);
    AddressRange range;
    QString error;
    QVERIFY(AddressRange::parse(QStringLiteral("127.0.3.20-26"), &range, &error));
    scanner.start(range);
    QVERIFY(finished.wait(60000));
    const auto found = finished.first().first().value<QList<MasterIdentity>>();
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].address, QStringLiteral("127.0.3.21"));
    QCOMPARE(found[1].address, QStringLiteral("127.0.3.24"));
    for (const MasterIdentity& m : found)
        QVERIFY2(m.complete(), qPrintable(m.problem));
    // The side effect the option warns of: each master found now answers to this hub.
    for (int i = 0; i < 2; ++i) {
        // Each master found must be registered and must reply to the port of the hub given to the
        // scanner.
        sims[std::size_t(i)]->withEngine([&](SimEngine& e) {
            QVERIFY(e.isRegistered());
            QCOMPARE(e.replyPort(), hub.port());
        });
    }
    QVERIFY(sims[2]->requestLog().isEmpty());
}

void TestSessions::udpPortHeldElsewhereIsNamed()
{
    // A window of the tool holds the port the way the windows bind it.
    UdpServer window(0, [](const QHostAddress&, quint16, const quint8*, std::size_t) {});
    QVERIFY(window.setActive());
    const quint16 port = window.listenPort();

    // A hub asked for the port the window holds must fail to open, and its error must name that
    // port.
    SessionHub hub(port);
    QString error;
    QVERIFY(!hub.open(&error));
    QVERIFY2(error.contains(QString::number(port)), qPrintable(error));

    auto sim = startSim(QStringLiteral("127.0.2.30"), true);
    SessionTcp tcp(1000);
    MasterSession::Options options;
    options.udpPort = sim->udpPort();
    options.tcpPort = sim->udpPort(); // nothing listens for TCP there: refused
    // The session gets the hub that failed to open and a TCP port where nothing listens, so
    // neither transport can reach the master.
    MasterSession session(sim->bindAddress(), options, &tcp, &hub);
    QSignalSpy failed(&session, &MasterSession::failed);
    session.open();
    QVERIFY(failed.wait(20000));
    const QString text = failed.first().first().toString();
    // The failure text must report both the refused TCP connection and the held UDP port, and the
    // master must have received nothing.
    QVERIFY2(text.contains(QLatin1String("refused")) && text.contains(QString::number(port)),
             qPrintable(text));
    QVERIFY(sim->requestLog().isEmpty());
}

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
