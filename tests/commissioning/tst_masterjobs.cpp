// Reading a whole master and applying a configuration to it, against the simulated master:
// over the real link for the whole road, and through the bare engine where a fault must be
// placed exactly.
#include "commissioning/ApplyPlan.h"
#include "commissioning/ApplyRunner.h"
#include "commissioning/LinkChannel.h"
#include "commissioning/MasterExchange.h"
#include "commissioning/PortStatusReader.h"
#include "commissioning/SaveCollector.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/ConfigurationReader.h"
#include "configuration/ConfigurationWriter.h"
#include "link/MasterConnect.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"
#include "sim/SimEngine.h"
#include "sim/SimHost.h"
#include "sim/SimIodds.h"
#include "tests/support/EventRecorder.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(MasterReading)

namespace {

const QHostAddress kMaster(QStringLiteral("127.0.0.2"));

// Answers IODD lookups at once from the simulator's own documents. A device without one gets an
// empty IoddDocument, so the collector is still called back.
SaveCollector::DocumentLookup simLookup()
{
    return [](quint16 vendorId, quint32 deviceId, std::function<void(const IoddDocument&)> done) {
        const IoddDocument* doc = SimIodds::forDevice(vendorId, deviceId);
        done(doc != nullptr ? *doc : IoddDocument());
    };
}

// The simulated master's engine behind a MasterExchange without sockets; answers come back
// through the event loop as they would from a receive thread. `alter` may change or drop a
// request on its way.
class EngineLink
{
public:
    using Alter = std::function<bool(QByteArray* frame)>;

    // The send function checks refuse first, then lets alter change or drop the request. A dropped
    // request still reports success, so the exchange waits and resends as it would for a frame
    // lost on the wire.
    EngineLink()
        : exchange([this](const QByteArray& frame, QString* error) {
              if (refuse && refuse(frame)) {
                  *error = QStringLiteral("no connection");
                  return false;
              }
              QByteArray request = frame;
              if (alter && !alter(&request))
                  return true; // lost on the way
              for (const QByteArray& answer : engine.handleFrame(request))
                  QTimer::singleShot(0, &exchange, [this, answer] { exchange.onFrame(answer); });
              return true;
          })
    {
        // 100 ms per answer and one resend keep a lost-frame case to about 200 ms.
        exchange.setAnswerTimeout(100);
        exchange.setResends(1);
    }

    SimEngine engine;
    // Returns false to drop the request; the pointer lets it rewrite the frame first.
    Alter alter;
    // A request this returns true for is refused before it leaves.
    std::function<bool(const QByteArray& frame)> refuse;
    // Declared last, so engine, alter and refuse exist before the send function can use them, and
    // they outlive the exchange.
    MasterExchange exchange;
};

// Runs one SaveCollector to its end, waiting up to 20 seconds. On a timeout it logs the failed
// signals and returns an empty MasterReading, which the callers' comparisons then reject.
MasterReading readWhole(MasterExchange* exchange)
{
    SaveCollector collector(exchange);
    collector.setDocumentLookup(simLookup());
    QSignalSpy finished(&collector, &SaveCollector::finished);
    QSignalSpy failed(&collector, &SaveCollector::failed);
    collector.start();
    if (!finished.wait(20000))
        qWarning() << "no reading:" << failed;
    return finished.isEmpty() ? MasterReading() : finished.first().first().value<MasterReading>();
}

// Gives every outcome from the finished signal, or an empty list if the run does not finish within
// 20 seconds.
QList<ApplyOutcome> runPlan(MasterExchange* exchange, const ApplyPlan& plan)
{
    ApplyRunner runner(exchange);
    QSignalSpy finished(&runner, &ApplyRunner::finished);
    runner.start(plan);
    if (!finished.wait(20000))
        return {};
    return finished.first().first().value<QList<ApplyOutcome>>();
}

// Renders each change as port and field, e.g. "-1 network.ip" for a master-level setting, so a
// whole diff compares as one list.
QStringList fieldsOf(const QList<ConfigurationChange>& changes)
{
    QStringList fields;
    for (const ConfigurationChange& c : changes)
        fields << QStringLiteral("%1 %2").arg(c.port).arg(c.field);
    return fields;
}

// Changes one item of every section that apply writes.
void changeMaster(SimEngine& e)
{
    // New address, mask and gateway, which the diff reports as the three network fields.
    e.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
    QByteArray block = e.portFunctionBlock();
    block[32 + 2 * 24] = char(0x20); // port 3's cycle-time byte
    // The block is read, patched and written back whole.
    e.setPortFunctionBlock(block);
    // Index 0x40 on port 0 shows up as that port's pin-configuration inputs. Index 0x18 (24) on
    // port 4 shows up as both the application-specific tag and parameter 24.0.
    e.setIsdu(0, 0x40, 0, QByteArray::fromHex("0A"));
    e.setIsdu(4, 0x18, 0, QByteArray("moved"));
}

} // namespace

Q_DECLARE_METATYPE(ApplyOutcome)

class TestMasterJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void saveChangeCompareApply_data();
    void saveChangeCompareApply();
    void applyRefusesAnotherMaster();
    void readBackFaults_data();
    void readBackFaults();
    void unsentRequestEndsTheRun();
    void exchangeKeepsToItsRequest();
    void cancelledSaveSaysNothing();
    void refusedSendFailsTheSaveOnce();
    void pinValueWiderThanTheField();
    void cancelledApplyLogsTheWriteInFlight_data();
    void cancelledApplyLogsTheWriteInFlight();
    void savedFileOpens_data();
    void savedFileOpens();
    void saveRefusesAFileThatWouldNotOpen();
    void portStatusSendsNothingAfterFinished();

private:
    std::unique_ptr<SimHost> startLink(bool udp);

    // Registered as curMasterHandle; counts the messages the windows would receive.
    std::unique_ptr<EventRecorder> master;
    std::unique_ptr<RetryTimer> splashTimer;
    // Filled by OpenMasterLink.
    RegistrationFrames frames;
};

void TestMasterJobs::initTestCase()
{
    qRegisterMetaType<MasterReading>();
    qRegisterMetaType<ApplyOutcome>();
    qRegisterMetaType<QList<ApplyOutcome>>();
}

void TestMasterJobs::cleanup()
{
    // The socket server goes down before the timer and the recorder it was given are destroyed.
    // UsedUDP is reset so the next row starts on its own transport.
    UnInitSocketServer();
    splashTimer.reset();
    master.reset();
    UsedUDP.store(false);
}

// Starts a simulated master that serves only one transport, on an ephemeral port (0), then opens
// the real link to it. Any failure ends the whole test run through qFatal.
std::unique_ptr<SimHost> TestMasterJobs::startLink(bool udp)
{
    SimConfig config;
    config.bindAddress = kMaster;
    config.udpPort = 0;
    config.tcpPort = 0;
    config.serveUdp = udp;
    config.serveTcp = !udp;
    auto sim = std::make_unique<SimHost>(config);
    QString error;
    if (!sim->start(&error))
        qFatal("simulated master: %s", qPrintable(error));
    master = std::make_unique<EventRecorder>();
    curMasterHandle.set(master.get());
    splashTimer = std::make_unique<RetryTimer>();
    splashTimer->registerIn(&curSplashTimer);
    // A closed port for the transport not served: nothing answers there.
    InitSocketServer(
        LinkPorts{0, udp ? sim->udpPort() : quint16(9), udp ? quint16(9) : sim->tcpPort(), 1000});
    // Registration is resent until it is answered, so the link does not depend on the simulator
    // being ready first.
    splashTimer->start(AnswerKey::of(AnswerKey::Kind::Registration), RetryTimer::Resend::Forever);
    if (!OpenMasterLink(kMaster, kMaster.toString(), QStringLiteral("127.0.0.1"), &frames, &error))
        qFatal("link: %s", qPrintable(error));
    return sim;
}

void TestMasterJobs::saveChangeCompareApply_data()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("udp") << true;
    QTest::newRow("tcp") << false;
}

void TestMasterJobs::saveChangeCompareApply()
{
    QFETCH(bool, udp);
    auto sim = startLink(udp);
    // Waits for the link to report the connection before any job starts.
    QTRY_VERIFY(master->count(kMsgConnect) >= 1);
    if (!udp)
        QTRY_COMPARE(master->count(kMsgReadOrderNo), 1); // the connection's own first request

    // While the channel exists, the job's answers go to it rather than to the recorder; the later
    // check that no port-function reads reached the recorder depends on this.
    auto channel = std::make_unique<LinkChannel>();
    const MasterReading saved = readWhole(channel->exchange());
    const MasterConfiguration& file = saved.configuration;
    QCOMPARE(file.master.orderNumber, QStringLiteral("QMPL10"));
    // The saved block is the engine's raw block, byte for byte.
    QCOMPARE(file.blockBytes, sim->withEngine([](SimEngine& e) { return e.portFunctionBlock(); }));
    QVERIFY(file.network.present);
    QCOMPARE(file.network.ip, 0xC0A80002u);
    QCOMPARE(file.ports[0].device.pinConfiguration.inputs, 0x05u);
    QVERIFY(file.ports[1].device.pinConfiguration.hasOutputs);
    QVERIFY(!file.ports[5].device.present);
    // The foreign device's IODD names writable parameters beside the standard tags.
    QVERIFY(file.ports[4].device.parameters.size() > 3);
    // A configuration compared with itself gives no changes, so any later difference comes from
    // changeMaster.
    QVERIFY(ConfigurationDiff::compare(file, file).isEmpty());

    sim->withEngine([](SimEngine& e) { changeMaster(e); });
    const MasterReading changed = readWhole(channel->exchange());
    const QStringList fields = fieldsOf(ConfigurationDiff::compare(file, changed.configuration));
    const QStringList expected{"-1 network.ip",
                               "-1 network.mask",
                               "-1 network.gateway",
                               "0 device.pinConfiguration.inputs",
                               "2 cycleTime",
                               "4 device.applicationSpecificTag",
                               "4 device.parameters[24.0]"};
    QCOMPARE(fields, expected);

    // The plan takes the saved file as the target and the changed reading as the master's present
    // state, so applying it restores the file.
    const ApplyPlan plan = ApplyPlan::make(file, changed);
    QVERIFY(plan.refusal.isEmpty());
    QStringList order;
    for (const ApplyStep& s : plan.steps)
        order << QStringLiteral("%1 %2").arg(s.port).arg(int(s.kind));
    // Block, then devices by port, network last.
    QCOMPARE(order, (QStringList{"-1 0", "0 1", "4 3", "-1 4"}));

    // Cleared so that the log counted below holds only the apply's requests.
    sim->clearRequestLog();
    const QList<ApplyOutcome> outcomes = runPlan(channel->exchange(), plan);
    QCOMPARE(outcomes.size(), plan.steps.size());
    for (const ApplyOutcome& o : outcomes) {
        QVERIFY2(o.ok(), qPrintable(o.step.what + QStringLiteral(": ") + o.problem));
        QCOMPARE(o.entry.acknowledgement, CommissioningEntry::Acknowledgement::Acknowledged);
        QCOMPARE(o.entry.readBack, CommissioningEntry::ReadBack::Matched);
    }
    // One write and one read per step, nothing else.
    QCOMPARE(sim->requestLog().size(), 2 * plan.steps.size());

    const MasterReading restored = readWhole(channel->exchange());
    const QList<ConfigurationChange> left =
        ConfigurationDiff::compare(file, restored.configuration);
    QVERIFY2(left.isEmpty(), qPrintable(fieldsOf(left).join(u", ")));
    // The simulator counted no violations over the whole test.
    QCOMPARE(sim->violationCount(), 0);

    // The windows saw none of the job's answers, and get the answers again once it is over.
    QCOMPARE(master->count(kMsgReadPortFunction), 0);
    const int orderNumbers = master->count(kMsgReadOrderNo);
    // Dropping the channel gives the answers back to the recorder, so an order-number read sent
    // outside any job must then raise its count by one.
    channel.reset();
    std::array<quint8, 64> buf{};
    QVERIFY(SendMsg(buf.data(), quint32(MakeReadOrderNoFrame(buf.data())), udp));
    QTRY_COMPARE(master->count(kMsgReadOrderNo), orderNumbers + 1);
}

void TestMasterJobs::applyRefusesAnotherMaster()
{
    EngineLink link;
    MasterReading reading = readWhole(&link.exchange);
    MasterConfiguration file = reading.configuration;
    file.master.orderNumber = QStringLiteral("QMPL20");
    // The address is changed too, so the plan has a real change and is still refused for the other
    // order number.
    file.network.ip ^= 1;
    const ApplyPlan plan = ApplyPlan::make(file, reading);
    QVERIFY(plan.refusal.contains(QLatin1String("QMPL20")));
    QVERIFY(plan.steps.isEmpty());
}

void TestMasterJobs::readBackFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("readBack");
    QTest::newRow("stored otherwise")
        << 0 << "Read back differs" << int(CommissioningEntry::ReadBack::Mismatch);
    QTest::newRow("write unanswered")
        << 1 << "did not acknowledge" << int(CommissioningEntry::ReadBack::NotDone);
    QTest::newRow("read-back unanswered")
        << 2 << "read-back got no answer" << int(CommissioningEntry::ReadBack::Failed);
    QTest::newRow("read-back not sent")
        << 3 << "no connection" << int(CommissioningEntry::ReadBack::NotSent);
}

// Two ISDU changes give two steps: port 0's pin configuration first, then port 4's tag. The fault
// row decides how only the second step is disturbed.
void TestMasterJobs::readBackFaults()
{
    QFETCH(int, fault);
    QFETCH(QString, problem);
    QFETCH(int, readBack);
    EngineLink link;
    const MasterReading saved = readWhole(&link.exchange);
    link.engine.setIsdu(4, 0x18, 0, QByteArray("moved"));
    link.engine.setIsdu(0, 0x40, 0, QByteArray::fromHex("0A"));
    // Made from the saved file against the changed reading, so the plan writes the saved values
    // back.
    const ApplyPlan plan = ApplyPlan::make(saved.configuration, readWhole(&link.exchange));
    QCOMPARE(plan.steps.size(), 2);

    // Only the parameter write (port 4, function 0xA1) and its read-back are disturbed.
    link.alter = [fault](QByteArray* f) {
        // Byte 3 is the control, byte 4 the port and byte 5 the function; the size check keeps
        // these indexes inside short frames.
        const bool port4 = f->size() > 8 && quint8(f->at(4)) == 4 && quint8(f->at(5)) == kFuncIsdu;
        const bool write = port4 && quint8(f->at(3)) == kControlWrite;
        if (fault == 0 && write)
            (*f)[10] = 'X'; // the master keeps another first byte
        // For fault 0, the checksum at size - 2 is recomputed as the 8-bit sum of bytes 3 to size
        // - 3. The engine then accepts the frame and stores the changed value, so the read-back
        // differs. For example, a sum of 0x1F3 is stored as 0xF3.
        if (fault == 0 && write) {
            quint8 sum = 0;
            for (int i = 3; i < f->size() - 2; ++i)
                sum = quint8(sum + quint8(f->at(i)));
            (*f)[f->size() - 2] = char(sum);
        }
        // Fault 1 drops the write each time it is sent, resend included, so it is never
        // acknowledged.
        if (fault == 1 && write)
            return false;
        // Fault 2 drops port 4's reads, which here means only the read-back; every other frame
        // passes.
        return !(fault == 2 && port4 && !write);
    };
    // Fault 3 refuses port 4's read-back before it is sent, so the write is acknowledged but the
    // read-back never goes out.
    link.refuse = [fault](const QByteArray& f) {
        return fault == 3 && f.size() > 8 && quint8(f.at(4)) == 4 && quint8(f.at(5)) == kFuncIsdu &&
               quint8(f.at(3)) != kControlWrite;
    };
    const QList<ApplyOutcome> outcomes = runPlan(&link.exchange, plan);
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(outcomes[0].ok()); // the pin configuration goes first and is not disturbed
    QVERIFY2(outcomes[1].problem.contains(problem), qPrintable(outcomes[1].problem));
    QCOMPARE(int(outcomes[1].entry.readBack), readBack);
    QCOMPARE(outcomes[1].entry.origin, QStringLiteral("Apply"));
    QCOMPARE(outcomes[1].entry.port, 4);
}

void TestMasterJobs::unsentRequestEndsTheRun()
{
    EngineLink link;
    const MasterReading saved = readWhole(&link.exchange);
    link.engine.setIsdu(0, 0x40, 0, QByteArray::fromHex("0A"));
    link.engine.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
    const ApplyPlan plan = ApplyPlan::make(saved.configuration, readWhole(&link.exchange));
    QCOMPARE(plan.steps.size(), 2);

    // Every send fails, so the first step is never sent and the runner stops there; only one
    // outcome comes back for the two steps.
    MasterExchange refusing([](const QByteArray&, QString* error) {
        *error = QStringLiteral("no connection");
        return false;
    });
    const QList<ApplyOutcome> outcomes = runPlan(&refusing, plan);
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes[0].entry.acknowledgement, CommissioningEntry::Acknowledgement::NotSent);
    QVERIFY(outcomes[0].problem.contains(QLatin1String("no connection")));
}

void TestMasterJobs::exchangeKeepsToItsRequest()
{
    EngineLink link;
    std::array<quint8, 128> buf{};
    // buf is reused; each QByteArray copies the frame bytes before the next frame is built.
    const QByteArray port2(reinterpret_cast<const char*>(buf.data()),
                           MakeReadSlaveStationInfoFrame(buf.data(), 2));
    const QByteArray port3(reinterpret_cast<const char*>(buf.data()),
                           MakeReadSlaveStationInfoFrame(buf.data(), 3));
    // The port 3 answer is taken straight from the engine, to be fed in while the port 2 request
    // waits.
    const QByteArray answer3 = link.engine.handleFrame(port3).value(0);
    QVERIFY(!answer3.isEmpty());

    // The port 2 request is lost: the stray port 3 answer must not end its wait.
    int sends = 0;
    // The first send is dropped and the resend goes through.
    link.alter = [&sends](QByteArray*) { return ++sends > 1; };
    ExchangeResult result;
    bool done = false;
    link.exchange.request(port2, [&](const ExchangeResult& r) {
        result = r;
        done = true;
    });
    // An answer for another port is not taken as this request's answer.
    QVERIFY(!link.exchange.onFrame(answer3));
    QVERIFY(!done);
    // The resend after the 100 ms timeout gets the port 2 answer, and exactly one resend is
    // counted.
    QTRY_VERIFY(done);
    QVERIFY(result.answered());
    QCOMPARE(quint8(result.answer.at(4)), quint8(2));
    QCOMPARE(link.exchange.resendsSent(), 1);
}

void TestMasterJobs::cancelledSaveSaysNothing()
{
    EngineLink link;
    SaveCollector collector(&link.exchange);
    QSignalSpy finished(&collector, &SaveCollector::finished);
    QSignalSpy failed(&collector, &SaveCollector::failed);
    // Cancelled from the progress signal itself: a fast master may finish between polls.
    int answers = 0;
    connect(&collector, &SaveCollector::progress, &collector, [&] {
        if (++answers == 3)
            collector.cancel();
    });
    collector.start();
    QTRY_VERIFY(answers >= 3);
    // Cancel leaves no request waiting in the exchange.
    QVERIFY(link.exchange.isIdle());
    // 300 ms is three answer timeouts: long enough for a stray timer or a late answer to raise a
    // signal if cancel had left one pending.
    QTest::qWait(300);
    QVERIFY(finished.isEmpty());
    QVERIFY(failed.isEmpty());
}

void TestMasterJobs::refusedSendFailsTheSaveOnce()
{
    int sends = 0;
    // Counts sends; every one is refused with the same message.
    MasterExchange refusing([&sends](const QByteArray&, QString* error) {
        ++sends;
        *error = QStringLiteral("no connection");
        return false;
    });
    SaveCollector collector(&refusing);
    QSignalSpy failed(&collector, &SaveCollector::failed);
    collector.start();
    // The refusal ends the save through failed, once, carrying the send's error text.
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.size(), 1);
    QVERIFY(failed.first().first().toString().contains(QLatin1String("no connection")));
    // Nothing more is tried once the save has failed.
    QCOMPARE(sends, 1);
    QVERIFY(refusing.isIdle());
}

void TestMasterJobs::pinValueWiderThanTheField()
{
    EngineLink link;
    const MasterReading reading = readWhole(&link.exchange);
    // Number of input bytes that port 0's module reports. It must be 1 to 3, so a bit just above
    // them still fits in a quint32.
    const int bytes = reading.inputBytes[0];
    QVERIFY(bytes > 0 && bytes < 4);
    // A channel the module does not have: the field cannot hold it.
    MasterConfiguration file = reading.configuration;
    // Sets the lowest bit just above the field: with 1 byte, that is bit 8 (0x100).
    file.ports[0].device.pinConfiguration.inputs |= quint32(1) << (8 * bytes);
    const ApplyPlan plan = ApplyPlan::make(file, reading);
    // The value is neither applied nor counted as a change; only a note naming port 0 says why.
    QVERIFY(plan.steps.isEmpty());
    QVERIFY(plan.changes.isEmpty());
    QCOMPARE(plan.notes.size(), 1);
    QVERIFY2(plan.notes.first().startsWith(QLatin1String("Port 0")) &&
                 plan.notes.first().contains(QLatin1String("do not fit")),
             qPrintable(plan.notes.first()));
}

void TestMasterJobs::cancelledApplyLogsTheWriteInFlight_data()
{
    QTest::addColumn<bool>("writeUnanswered");
    QTest::newRow("waiting for the acknowledgement") << true;
    QTest::newRow("waiting for the read-back") << false;
}

void TestMasterJobs::cancelledApplyLogsTheWriteInFlight()
{
    QFETCH(bool, writeUnanswered);
    EngineLink link;
    const MasterReading saved = readWhole(&link.exchange);
    link.engine.setNetworkSettings(0x7F000063, 0xFFFF0000, 0x7F000001);
    const ApplyPlan plan = ApplyPlan::make(saved.configuration, readWhole(&link.exchange));
    QCOMPARE(plan.steps.size(), 1);

    // The master moves with the write and answers nothing more; the user cancels the wait.
    link.exchange.setAnswerTimeout(600000);
    int writes = 0;
    int reads = 0;
    // Counts writes and reads by the control byte. With writeUnanswered every request is dropped;
    // otherwise writes pass and reads, the read-back included, are dropped.
    link.alter = [&](QByteArray* f) {
        const bool write = quint8(f->at(3)) == kControlWrite;
        ++(write ? writes : reads);
        return !writeUnanswered && write;
    };
    ApplyRunner runner(&link.exchange);
    QSignalSpy steps(&runner, &ApplyRunner::stepFinished);
    QSignalSpy finished(&runner, &ApplyRunner::finished);
    runner.start(plan);
    // Cancels once the request being waited on has been sent.
    QTRY_COMPARE(writeUnanswered ? writes : reads, 1);
    runner.cancel();

    // The cancelled step is still reported once through stepFinished, with its entry filled as far
    // as it got; finished is never emitted.
    QCOMPARE(steps.size(), 1);
    const ApplyOutcome outcome = steps.first().first().value<ApplyOutcome>();
    QCOMPARE(outcome.entry.what, plan.steps.first().what);
    QCOMPARE(outcome.entry.newValue, plan.steps.first().newValue);
    // A dropped write is not acknowledged and its read-back is not done. A dropped read follows an
    // acknowledged write and ends with the read-back failed.
    QCOMPARE(outcome.entry.acknowledgement,
             writeUnanswered ? CommissioningEntry::Acknowledgement::NotAcknowledged
                             : CommissioningEntry::Acknowledgement::Acknowledged);
    QCOMPARE(outcome.entry.readBack, writeUnanswered ? CommissioningEntry::ReadBack::NotDone
                                                     : CommissioningEntry::ReadBack::Failed);
    QVERIFY(!outcome.ok());
    QVERIFY(link.exchange.isIdle());
    QVERIFY(finished.isEmpty());
}

void TestMasterJobs::savedFileOpens_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("note");
    QTest::newRow("control bytes in device and master texts") << 0 << QString();
    QTest::newRow("reserved cycle-time base") << 1 << "Port 6: the cycle time 0xC5";
    QTest::newRow("value longer than a write carries")
        << 2 << "Port 4: ApplicationSpecificTag (index 24) holds 233";
}

// What a master reports, saved and opened again, is what the file holds; what a file cannot
// hold is named in a note.
void TestMasterJobs::savedFileOpens()
{
    QFETCH(int, setup);
    QFETCH(QString, note);
    EngineLink link;
    // Setup 0 puts control characters and markup-like text in the device's identity texts and in
    // the firmware version.
    if (setup == 0) {
        SimDevice device = link.engine.device(4);
        // The literal is split so that B is not read as part of the \x1F escape.
        device.setIdentityText(SimDevice::VendorText, QStringLiteral("A\x01\x1F"
                                                                     "B\x7F"));
        device.setIdentityText(SimDevice::ProductText, QStringLiteral("line 1\nline 2\t<end>"));
        link.engine.setDevice(4, device);
        link.engine.setFirmwareVersion(QStringLiteral("FW\x02 2.0"));
    } else if (setup == 1) {
        QByteArray block = link.engine.portFunctionBlock();
        // Offset 32 + port * 24 reaches the byte the note reports as port 6's cycle time; 0xC5 is
        // the reserved base the note names.
        block[32 + 6 * 24] = char(0xC5);
        link.engine.setPortFunctionBlock(block);
    } else {
        // One byte more than ConfigurationReader accepts for a value.
        link.engine.setIsdu(4, 0x18, 0, QByteArray(ConfigurationReader::kMaxValueBytes + 1, 'T'));
    }
    const MasterReading reading = readWhole(&link.exchange);
    QVERIFY(!reading.configuration.master.orderNumber.isEmpty());
    QStringList notes = reading.notes;
    // storable keeps what a file can hold and adds a note for each value it leaves out.
    const MasterConfiguration saved = ConfigurationWriter::storable(reading.configuration, &notes);
    // Written to JSON and read back; the file must open without problems and equal what was
    // written.
    const ConfigurationReadResult opened =
        ConfigurationReader::fromJson(ConfigurationWriter::toJson(saved), QStringLiteral("x"));
    QVERIFY2(opened.ok(), qPrintable(opened.problems.value(0).text()));
    QCOMPARE(opened.configuration, saved);
    if (note.isEmpty()) {
        // With no note, nothing was dropped, so the stored configuration equals the reading.
        QCOMPARE(saved, reading.configuration);
        QVERIFY2(notes.isEmpty(), qPrintable(notes.join(u'\n')));
    } else {
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().startsWith(note), qPrintable(notes.first()));
    }
    if (setup == 0) {
        // Control characters are kept as they are, not stripped.
        QCOMPARE(saved.ports[4].device.vendorText, QStringLiteral("A\x01\x1F"
                                                                  "B\x7F"));
        QCOMPARE(saved.master.firmwareVersion, QStringLiteral("FW\x02 2.0"));
    }
}

// A value that no file may hold, since it would go back to the master (an undefined
// validation mode): the file is not written, and the user is told why.
void TestMasterJobs::saveRefusesAFileThatWouldNotOpen()
{
    EngineLink link;
    QByteArray block = link.engine.portFunctionBlock();
    // Sets byte 1 of port 5's record to 3; the expected error names ports[5].validation.mode.
    block[32 + 5 * 24 + 1] = char(3);
    link.engine.setPortFunctionBlock(block);
    const MasterReading reading = readWhole(&link.exchange);
    QStringList notes;
    const MasterConfiguration saved = ConfigurationWriter::storable(reading.configuration, &notes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.json"));
    QString error;
    // writeFile checks that the file would open again and refuses before creating it.
    QVERIFY(!ConfigurationWriter::writeFile(path, saved, &error));
    QVERIFY2(error.contains(QLatin1String("would not open again")) &&
                 error.contains(QLatin1String("ports[5].validation.mode")),
             qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

void TestMasterJobs::portStatusSendsNothingAfterFinished()
{
    // The first request finds no connection; the link is back for the next.
    int sends = 0;
    int finished = 0;
    int sentAfterFinished = 0;
    // The first send is refused. Later sends report success, but nothing answers them, so they
    // time out after 100 ms. Any send made after finished is counted.
    MasterExchange exchange([&](const QByteArray&, QString* error) {
        sentAfterFinished += finished > 0 ? 1 : 0;
        if (++sends > 1)
            return true;
        *error = QStringLiteral("no connection");
        return false;
    });
    exchange.setAnswerTimeout(100);
    PortStatusReader reader(&exchange);
    connect(&reader, &PortStatusReader::finished, &reader, [&finished] { ++finished; });
    reader.start();
    QTRY_COMPARE(finished, 1);
    // Waits past several answer timeouts, so a leftover request or timer would show as a second
    // finished or a late send.
    QTest::qWait(300);
    QCOMPARE(finished, 1);
    QCOMPARE(sentAfterFinished, 0);
    QVERIFY(exchange.isIdle());
}

QTEST_GUILESS_MAIN(TestMasterJobs)
#include "tst_masterjobs.moc"
