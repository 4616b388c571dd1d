/*
 * Runs one parsed vyrk command against one or more masters and prints its result. start() prepares
 * what the command needs (the UDP hub, the configuration file, the commissioning log), then hands
 * over to scan() or to runBulk(), which builds a MasterJob per address through makeJob(). Each
 * finished job is turned into a JSON object by masterResult() and kept in its address's slot of
 * m_masters, while m_exitCode gathers the exit code across masters. Every path ends in finish(),
 * which prints the result and emits finished(); lookUpDocument() caches IODD documents so each
 * device kind is read from the store once per run.
 */
#include "cli/CliRun.h"

#include "cli/CliOutput.h"
#include "commissioning/CommissioningLog.h"
#include "configuration/ConfigurationDiff.h"
#include "configuration/ConfigurationReader.h"
#include "configuration/ConfigurationWriter.h"
#include "configuration/ValueText.h"
#include "deviceparameters/IoddStore.h"
#include "deviceparameters/IsduFrames.h"
#include "protocol/ResponseDecoder.h"
#include "protocol/uProtocol.h"
#include "session/BulkRun.h"
#include "session/MasterScanner.h"
#include "session/SessionHub.h"
#include "session/SessionTcp.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// The UTF-8 bytes are written unchanged and flushed at once, so progress on stderr and the result
// on stdout appear in the order they are produced, even when both go to one terminal.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString savePath(const QString& pattern, const QString& address)
{
    QString path = pattern;
    return path.replace(QLatin1String("{address}"), address);
}

} // namespace

// The hub is only constructed here; start() opens its UDP port, and only for the UDP transport.
CliRun::CliRun(const CliOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_tcp(std::make_unique<SessionTcp>(options.timeoutMs)),
      m_hub(std::make_unique<SessionHub>(options.localUdpPort))
{}

CliRun::~CliRun() = default;

void CliRun::start()
{
    const QString& c = m_options.command;
    // The UDP port is opened before anything else, so a port that cannot be bound ends the run
    // with kExitUdpPort before any file is read or log created.
    if (m_options.transport == MasterSession::Transport::Udp) {
        QString error;
        if (!m_hub->open(&error)) {
            finish(QJsonObject{{QStringLiteral("error"), error}}, kExitUdpPort);
            return;
        }
    }
    // diff and apply need the configuration file; every problem the reader reports is joined, one
    // per line, into a single error, and the run ends with kExitFile without contacting any
    // master.
    if (c == QLatin1String("diff") || c == QLatin1String("apply")) {
        const ConfigurationReadResult read = ConfigurationReader::readFile(m_options.file);
        if (!read.ok()) {
            QStringList problems;
            for (const ConfigurationProblem& p : read.problems)
                problems << p.text();
            finish(QJsonObject{{QStringLiteral("error"), problems.join(u'\n')}}, kExitFile);
            return;
        }
        // For every other command m_file stays default-constructed, and makeJob() still passes it
        // to each job.
        m_file = read.configuration;
    }
    if (c == QLatin1String("apply") || c == QLatin1String("isdu") ||
        c == QLatin1String("set-network")) {
        // The log is created for every isdu run, reads included, because only the command name is
        // checked; its failures go straight to stderr, even in quiet mode.
        m_log = std::make_unique<CommissioningLog>(
            m_options.logPath.isEmpty() ? CommissioningLog::defaultPath() : m_options.logPath);
        connect(m_log.get(), &CommissioningLog::failed, this,
                [](const QString& text) { print(stderr, QStringLiteral("vyrk: %1\n").arg(text)); });
    }
    // Everything not matched here, that is set-network and isdu with a write, runs as a Write job
    // whose single step comes from singleWritePlan(); save and diff share the Read kind and differ
    // only in masterResult().
    if (c == QLatin1String("scan"))
        scan();
    else if (c == QLatin1String("identify"))
        runBulk(MasterJob::Kind::Identify);
    else if (c == QLatin1String("save") || c == QLatin1String("diff"))
        runBulk(MasterJob::Kind::Read);
    else if (c == QLatin1String("apply"))
        runBulk(MasterJob::Kind::Apply);
    else if (c == QLatin1String("isdu") && !m_options.isduWrite)
        runBulk(MasterJob::Kind::Ask);
    else
        runBulk(MasterJob::Kind::Write);
}

void CliRun::scan()
{
    AddressRange range;
    QString error;
    AddressRange::parse(m_options.range, &range, &error);
    MasterScanner::Options options;
    options.tcpPort = m_options.tcpPort;
    options.udpPort = m_options.udpPort;
    options.concurrency = m_options.jobs;
    options.answerTimeoutMs = m_options.timeoutMs;
    options.resends = m_options.resends;
    options.overUdp = m_options.transport == MasterSession::Transport::Udp;
    // The scanner is parented to this run, so it lives as long as the CliRun, and it uses the same
    // TCP session and UDP hub objects as bulk jobs do.
    auto* scanner = new MasterScanner(m_tcp.get(), options, this, m_hub.get());
    connect(scanner, &MasterScanner::found, this, [this](const MasterIdentity& m) {
        progress(QStringLiteral("found %1 %2").arg(m.address, m.orderNumber));
    });
    connect(scanner, &MasterScanner::progress, this, [this](int done, int total) {
        // Progress comes every 64 addresses but not at the end: with 256 addresses it prints
        // 64/256, 128/256 and 192/256, while 256/256 is skipped because the finished handler
        // reports next.
        if (done % 64 == 0 && done < total)
            progress(QStringLiteral("%1/%2 addresses").arg(done).arg(total));
    });
    // The address count and transport are captured by value when the scan is set up, for the
    // summary's "scanned" field and the hint below.
    connect(scanner, &MasterScanner::finished, this,
            [this, count = range.count(),
             overUdp = options.overUdp](const QList<MasterIdentity>& found) {
                // An empty TCP scan gets a hint about --udp on stderr (unless quiet), yet it still
                // ends with kExitOk, like any scan that completes.
                if (found.isEmpty() && !overUdp)
                    progress(QStringLiteral("no master answered on TCP port %1; masters that "
                                            "answer only over UDP are found with --udp, which "
                                            "registers this computer with each of them")
                                 .arg(m_options.tcpPort));
                QJsonArray masters;
                for (const MasterIdentity& m : found)
                    masters.append(CliOutput::identity(m));
                finish(QJsonObject{{QStringLiteral("range"), m_options.range},
                                   {QStringLiteral("scanned"), qint64(count)},
                                   {QStringLiteral("masters"), masters}},
                       kExitOk);
            });
    scanner->start(range);
}

void CliRun::runBulk(MasterJob::Kind kind)
{
    auto* bulk = new BulkRun(
        m_options.masters,
        [this, kind](const QHostAddress& a, QObject* parent) { return makeJob(a, kind, parent); },
        m_options.jobs, this);
    // A master's result (a whole configuration for save) is turned into its output at once.
    bulk->setKeepResults(false);
    // There is one empty slot per address, filled through the slot index BulkRun reports, so the
    // final array keeps the address order whatever order the jobs end in.
    m_masters = QList<QJsonObject>(m_options.masters.size());
    // It is reset here because masterResult() only ever raises it, to kExitDifferences or
    // kExitMasterFailed.
    m_exitCode = kExitOk;
    connect(bulk, &BulkRun::masterDone, this,
            [this](const MasterJobResult& r, int slot, int done, int total) {
                const QJsonObject m = masterResult(r, &m_exitCode);
                m_masters[slot] = m;
                const bool ok = m.value(QLatin1String("ok")).toBool();
                // A lone master that succeeds prints no progress line; with several, each prints
                // done/total, its address and "done" or its error.
                if (total > 1 || !ok)
                    progress(QStringLiteral("%1/%2 %3 %4")
                                 .arg(done)
                                 .arg(total)
                                 .arg(r.address, ok ? QStringLiteral("done")
                                                    : m.value(QLatin1String("error")).toString()));
            });
    connect(bulk, &BulkRun::finished, this, [this] {
        QJsonArray masters;
        for (const QJsonObject& m : std::as_const(m_masters))
            masters.append(m);
        m_masters.clear();
        QJsonObject result{{QStringLiteral("masters"), masters}};
        // For save the file option is a path pattern and each master's object already carries its
        // own written path, so the top level names the file only for other commands that set one.
        if (!m_options.file.isEmpty() && m_options.command != QLatin1String("save"))
            result.insert(QStringLiteral("file"), m_options.file);
        finish(result, m_exitCode);
    });
    bulk->start();
}

MasterJob* CliRun::makeJob(const QHostAddress& address, MasterJob::Kind kind, QObject* parent)
{
    // Each job gets its own MasterSession built from the command-line settings, but all sessions
    // use the one SessionTcp and SessionHub of this run.
    MasterSession::Options options;
    options.tcpPort = m_options.tcpPort;
    options.udpPort = m_options.udpPort;
    options.transport = m_options.transport;
    options.answerTimeoutMs = m_options.timeoutMs;
    options.resends = m_options.resends;
    auto* job =
        new MasterJob(new MasterSession(address, options, m_tcp.get(), m_hub.get()), kind, parent);
    // Lookups go through this run's cache, so jobs on several masters with the same device kind
    // share one read of its IODD.
    job->setDocumentLookup(
        [this](quint16 vendorId, quint32 deviceId, std::function<void(const IoddDocument&)> done) {
            lookUpDocument(vendorId, deviceId, std::move(done));
        });
    job->setFile(m_file);
    // Write jobs carry the one-step plan for set-network or an isdu write; Ask jobs carry a ready
    // ISDU read frame with no data bytes for the chosen port, index and subindex.
    if (kind == MasterJob::Kind::Write)
        job->setPlan(singleWritePlan());
    if (kind == MasterJob::Kind::Ask)
        job->setRequest(IsduFrames::build(
            quint8(m_options.isduPort),
            ParameterRequest{
                ParameterRequest::Kind::Read, m_options.isduIndex, m_options.isduSubindex, {}}));
    // Every write a job reports is stamped with the origin "vyrk" and appended to the log, when
    // one exists.
    job->setOnWrite([this](const ApplyOutcome& outcome) {
        CommissioningEntry entry = outcome.entry;
        entry.origin = QStringLiteral("vyrk");
        if (m_log)
            m_log->append(entry);
    });
    return job;
}

ApplyPlan CliRun::singleWritePlan() const
{
    ApplyPlan plan;
    ApplyStep step;
    // One buffer serves both frames: each frame is copied into its QByteArray before the next one
    // is built into the same bytes.
    std::array<quint8, kRequestBufferLen> buf{};
    // set-network builds a Network step; any other command that reaches here is an isdu write and
    // builds a Parameter step on the chosen port.
    if (m_options.command == QLatin1String("set-network")) {
        step.kind = ApplyStep::Kind::Network;
        step.what = QStringLiteral("network settings");
        step.newValue = QStringLiteral("%1 / %2 / %3")
                            .arg(ValueText::ipv4(m_options.ip), ValueText::ipv4(m_options.mask),
                                 ValueText::ipv4(m_options.gateway));
        const int n =
            MakeWriteNetworkFrame(buf.data(), m_options.ip, m_options.mask, m_options.gateway);
        step.writeFrame = QByteArray(reinterpret_cast<const char*>(buf.data()), n);
        step.readFrame =
            QByteArray(reinterpret_cast<const char*>(buf.data()), MakeReadNetworkFrame(buf.data()));
        plan.file.network =
            MasterConfiguration::Network{true, m_options.ip, m_options.mask, m_options.gateway};
    } else {
        step.kind = ApplyStep::Kind::Parameter;
        step.port = m_options.isduPort;
        // The step's label shows the index through ValueText::hexNumber after "0x" and the
        // subindex in decimal after a dot.
        step.what = QStringLiteral("ISDU 0x%1.%2")
                        .arg(ValueText::hexNumber(m_options.isduIndex, 4))
                        .arg(m_options.isduSubindex);
        step.newValue = ValueText::hexBytes(m_options.isduData);
        // The bytes written are also the bytes the step expects to find when the parameter is
        // read.
        step.expected = m_options.isduData;
        const auto port = quint8(m_options.isduPort);
        step.writeFrame = IsduFrames::build(
            port, ParameterRequest{ParameterRequest::Kind::Write, m_options.isduIndex,
                                   m_options.isduSubindex, m_options.isduData});
        // The read frame asks for the same port, index and subindex, with no data bytes.
        step.readFrame = IsduFrames::build(port, ParameterRequest{ParameterRequest::Kind::Read,
                                                                  m_options.isduIndex,
                                                                  m_options.isduSubindex,
                                                                  {}});
    }
    plan.steps.append(step);
    return plan;
}

QJsonObject CliRun::masterResult(const MasterJobResult& r, int* exitCode)
{
    // The object starts from the address alone; fields are added per command, and ok and error are
    // added last for every command.
    QJsonObject m{{QStringLiteral("address"), r.address}};
    QString error = r.error;
    // Notes come from reading the master and from planning the writes; for save, storable() may
    // add more.
    QStringList notes = r.reading.notes + r.plan.notes;
    const QString& c = m_options.command;
    if (c == QLatin1String("identify") && r.ok()) {
        // identify replaces the whole object with the identity's own fields.
        m = CliOutput::identity(r.identity);
    } else if (c == QLatin1String("save") && r.ok()) {
        const QString path = savePath(m_options.file, r.address);
        QString writeError;
        // A file that cannot be written turns an otherwise good master into a failure, with the
        // address in front of the writer's message.
        if (ConfigurationWriter::writeFile(
                path, ConfigurationWriter::storable(r.reading.configuration, &notes), &writeError))
            m.insert(QStringLiteral("file"), path);
        else
            error = QStringLiteral("%1: %2").arg(r.address, writeError);
    } else if (c == QLatin1String("diff") && r.ok()) {
        QJsonArray differences;
        for (const ConfigurationChange& change :
             ConfigurationDiff::compare(m_file, r.reading.configuration))
            differences.append(CliOutput::change(change));
        // Differences raise the exit code only from kExitOk, so a kExitMasterFailed set earlier is
        // kept; a later failure still overwrites kExitDifferences below.
        if (!differences.isEmpty() && *exitCode == kExitOk)
            *exitCode = kExitDifferences;
        m.insert(QStringLiteral("differences"), differences);
    } else if (c == QLatin1String("apply") || c == QLatin1String("set-network") ||
               (c == QLatin1String("isdu") && m_options.isduWrite)) {
        QJsonArray writes;
        for (const ApplyOutcome& o : r.outcomes) {
            // The origin is set on a copy, as the log callback in makeJob() does, so the printed
            // entries read like the logged ones.
            ApplyOutcome shown = o;
            shown.entry.origin = QStringLiteral("vyrk");
            writes.append(CliOutput::write(shown));
        }
        m.insert(QStringLiteral("writes"), writes);
    }
    // isdu results name the parameter asked for, whether it was read or written and even when the
    // job failed.
    if (c == QLatin1String("isdu")) {
        m.insert(QStringLiteral("port"), m_options.isduPort);
        m.insert(QStringLiteral("index"), m_options.isduIndex);
        m.insert(QStringLiteral("subindex"), m_options.isduSubindex);
    }
    // A successful read whose answer DecodeIsduRead cannot take apart counts as a failure;
    // otherwise the value is isdu.len bytes shown as hexadecimal.
    if (c == QLatin1String("isdu") && !m_options.isduWrite && r.ok()) {
        IsduReadResult isdu;
        if (DecodeIsduRead(reinterpret_cast<const quint8*>(r.answer.constData()),
                           std::size_t(r.answer.size()), &isdu))
            m.insert(QStringLiteral("value"),
                     ValueText::hexBytes(
                         QByteArray(reinterpret_cast<const char*>(isdu.data.data()), isdu.len)));
        else
            error = QStringLiteral("%1: the answer holds no value").arg(r.address);
    }
    if (c == QLatin1String("save") || c == QLatin1String("diff") || c == QLatin1String("apply")) {
        m.insert(QStringLiteral("notes"), QJsonArray::fromStringList(notes));
    }
    // ok depends only on the final error text, and error is always present, empty when ok.
    m.insert(QStringLiteral("ok"), error.isEmpty());
    m.insert(QStringLiteral("error"), error);
    // Any failing master sets kExitMasterFailed, and no later master lowers it.
    if (!error.isEmpty())
        *exitCode = kExitMasterFailed;
    return m;
}

void CliRun::lookUpDocument(quint16 vendorId, quint32 deviceId,
                            std::function<void(const IoddDocument&)> done)
{
    // vendorId fills the upper 32 bits and deviceId the lower, so each pair is one key: vendor
    // 0x0001 with device 0x000203 gives 0x0000000100000203.
    const quint64 key = quint64(vendorId) << 32 | deviceId;
    // A cached document, whether or not the store found one, is handed over at once, inside this
    // call.
    if (const auto it = m_documents.constFind(key); it != m_documents.cend()) {
        done(*it);
        return;
    }
    // A program without windows may read the few files here: each kind of device is looked up
    // once per run, and the answer still comes from the event loop.
    const IoddDocument document = IoddStore().find(vendorId, deviceId).document;
    m_documents.insert(key, document);
    // A newly read document reaches done only after control returns to the event loop; the lambda
    // holds its own copy of the document.
    QMetaObject::invokeMethod(
        this, [document, done = std::move(done)] { done(document); }, Qt::QueuedConnection);
}

void CliRun::progress(const QString& line)
{
    // Quiet mode silences only these lines; errors from finish() and log failures still reach
    // stderr.
    if (!m_options.quiet)
        print(stderr, QStringLiteral("vyrk: %1\n").arg(line));
}

void CliRun::finish(QJsonObject result, int exitCode)
{
    // The log is flushed before anything is printed or finished() is emitted, so its entries are
    // written before the program can exit.
    if (m_log)
        m_log->flush();
    // command and exitCode overwrite any keys of the same name already in the result.
    result.insert(QStringLiteral("command"), m_options.command);
    result.insert(QStringLiteral("exitCode"), exitCode);
    // In JSON mode the whole object goes to stdout, errors included.
    if (m_options.json) {
        print(stdout, QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented)));
    } else {
        // Only start()'s early failures put a top-level error; it goes to stderr in place of the
        // table, while per-master errors sit inside "masters" and are printed by the table.
        const QString error = result.value(QLatin1String("error")).toString();
        if (!error.isEmpty())
            print(stderr, QStringLiteral("vyrk: %1\n").arg(error));
        else
            print(stdout, CliOutput::table(result));
    }
    // finished() may be emitted from inside start(); main connects to it with a queued connection,
    // so the exit happens once the event loop runs.
    Q_EMIT finished(exitCode);
}
