/*
 * Runs an ApplyPlan over a MasterExchange as a chain of asynchronous requests. runStep sends a
 * step's write frame, onWritten sends its read frame once the write was answered, and onReadBack
 * compares the answer. endStep then reports the step and moves m_index on to the next one. Every
 * callback captures m_generation and does nothing when it has changed, so after cancel or a new
 * start any late answer is ignored. m_waiting records which half of the current step is in flight,
 * so that cancel can still report it. reportStep appends each outcome to m_outcomes, which
 * finished delivers.
 */
#include "commissioning/ApplyRunner.h"

#include "codecs/ChannelBits.h"
#include "commissioning/MasterExchange.h"
#include "configuration/ValueText.h"
#include "protocol/ResponseDecoder.h"

#include <QDateTime>

#include <utility>

namespace {

using Ack = CommissioningEntry::Acknowledgement;
using ReadBack = CommissioningEntry::ReadBack;
using Config = MasterConfiguration;

// Views the frame's bytes as unsigned. The pointer is only valid while the QByteArray lives
// unchanged.
const quint8* bytes(const QByteArray& frame)
{
    return reinterpret_cast<const quint8*>(frame.constData());
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201. p must have four readable bytes.
quint32 readLe32(const quint8* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

ApplyRunner::ApplyRunner(MasterExchange* exchange, QObject* parent)
    : QObject(parent), m_exchange(exchange)
{}

void ApplyRunner::setMaster(const QString& address, const QString& orderNumber)
{
    m_address = address;
    m_orderNumber = orderNumber;
}

// cancel comes first so that a pending step of an earlier run is reported against its own plan
// before m_plan is replaced. generation is read after cancel has increased it, so the queued call
// runs only if no further cancel or start came in between.
void ApplyRunner::start(const ApplyPlan& plan)
{
    cancel();
    m_plan = plan;
    m_outcomes.clear();
    m_index = 0;
    m_running = true;
    // Every outcome, also a first request that cannot be sent, comes from the event loop.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_generation)
                runStep();
        },
        Qt::QueuedConnection);
}

// Increasing the generation first turns every pending callback and queued runStep into a no-op.
// m_index is not advanced, so reportStep logs the step that was pending.
void ApplyRunner::cancel()
{
    ++m_generation;
    if (m_running)
        m_exchange->cancel();
    m_running = false;
    // A write that left may have changed the master; the log must show it.
    const Waiting waiting = std::exchange(m_waiting, Waiting::Nothing);
    // An unacknowledged write is logged as not acknowledged, and a write awaiting its read-back as
    // acknowledged with a failed read-back.
    if (waiting == Waiting::Write)
        reportStep(Ack::NotAcknowledged, ReadBack::NotDone, QString(),
                   tr("Cancelled before the write was acknowledged."));
    else if (waiting == Waiting::ReadBack)
        reportStep(Ack::Acknowledged, ReadBack::Failed, QString(),
                   tr("Written, but cancelled before the read-back was answered."));
}

// Past the last step the run finishes, so an empty plan emits finished with no outcomes, from the
// event loop.
void ApplyRunner::runStep()
{
    if (m_index >= m_plan.steps.size()) {
        m_running = false;
        Q_EMIT finished(m_outcomes);
        return;
    }
    const ApplyStep& step = m_plan.steps.at(m_index);
    const quint64 generation = m_generation;
    Q_EMIT progress(m_index, int(m_plan.steps.size()), step.what);
    if (generation != m_generation)
        return; // cancelled by a progress slot
    // Set before the request so that a cancel during the exchange knows a write may already have
    // gone out.
    m_waiting = Waiting::Write;
    m_exchange->request(step.writeFrame, [this, generation](const ExchangeResult& result) {
        if (generation == m_generation)
            onWritten(result);
    });
}

// A NotSent write ends the step with Ack::NotSent, which endStep turns into the end of the whole
// run. An unanswered write ends only this step, and the next step still runs.
void ApplyRunner::onWritten(const ExchangeResult& result)
{
    if (result.status == ExchangeResult::Status::NotSent) {
        endStep(Ack::NotSent, ReadBack::NotDone, QString(), tr("Not sent: %1").arg(result.error));
        return;
    }
    if (!result.answered()) {
        endStep(Ack::NotAcknowledged, ReadBack::NotDone, QString(),
                tr("The master did not acknowledge the write."));
        return;
    }
    // The read-back request uses the same generation guard as the write.
    const quint64 generation = m_generation;
    m_waiting = Waiting::ReadBack;
    m_exchange->request(m_plan.steps.at(m_index).readFrame,
                        [this, generation](const ExchangeResult& readBack) {
                            if (generation == m_generation)
                                onReadBack(readBack);
                        });
}

void ApplyRunner::onReadBack(const ExchangeResult& result)
{
    if (result.status == ExchangeResult::Status::NotSent) {
        endStep(Ack::Acknowledged, ReadBack::NotSent, QString(),
                tr("Written, but the read-back was not sent: %1").arg(result.error));
        return;
    }
    if (!result.answered()) {
        endStep(Ack::Acknowledged, ReadBack::Failed, QString(),
                tr("Written, but the read-back got no answer."));
        return;
    }
    // compare fills shown with the value as read, so the log holds it even when it matches.
    QString shown;
    const QString differs = compare(result.answer, &shown);
    if (differs.isEmpty())
        endStep(Ack::Acknowledged, ReadBack::Matched, shown, QString());
    else
        endStep(Ack::Acknowledged, ReadBack::Mismatch, shown,
                tr("Read back differs: %1").arg(differs));
}

// Block: the answer's block is decoded, parsed with PortFunctionBlock::fromBytes, and compared per
// port field by field. Each field that differs, or is missing from the read, is listed as "port N
// field". shown holds the raw read bytes in hex.
QString ApplyRunner::compare(const QByteArray& answer, QString* shown) const
{
    const ApplyStep& step = m_plan.steps.at(m_index);
    const Config& file = m_plan.file;
    switch (step.kind) {
    case ApplyStep::Kind::Block: {
        const DecodedResponse r = DecodeResponse(bytes(answer), std::size_t(answer.size()));
        *shown = ValueText::hexBytes(
            QByteArray(reinterpret_cast<const char*>(r.block.data), qsizetype(r.block.size)));
        Config read;
        read.setBlock(PortFunctionBlock::fromBytes(r.block.data, int(r.block.size)));
        QStringList differs;
        for (int port = 0; port < Config::kPortCount; ++port) {
            const auto want = Config::namedFields(file.ports[port].settings, file.blockHasEntries);
            const auto got = Config::namedFields(read.ports[port].settings, read.blockHasEntries);
            for (qsizetype i = 0; i < want.size(); ++i) {
                if (i >= got.size() || got[i].value != want[i].value)
                    differs << tr("port %1 %2").arg(port).arg(want[i].field);
            }
        }
        return differs.join(QStringLiteral(", "));
    }
    // The network data holds ip, mask and gateway as three little-endian 32-bit words at offsets
    // 0, 4 and 8. Each one that differs from the file is named.
    case ApplyStep::Kind::Network: {
        const DecodedResponse r = DecodeResponse(bytes(answer), std::size_t(answer.size()));
        const quint32 ip = readLe32(r.network.data());
        const quint32 mask = readLe32(r.network.data() + 4);
        const quint32 gateway = readLe32(r.network.data() + 8);
        *shown = QStringLiteral("%1 / %2 / %3")
                     .arg(ValueText::ipv4(ip), ValueText::ipv4(mask), ValueText::ipv4(gateway));
        QStringList differs;
        if (ip != file.network.ip)
            differs << tr("IP address");
        if (mask != file.network.mask)
            differs << tr("subnet mask");
        if (gateway != file.network.gateway)
            differs << tr("gateway");
        return differs.join(QStringLiteral(", "));
    }
    // Pin and parameter steps compare the ISDU data with step.expected byte for byte. Pin values
    // are shown as the number ChannelBits decodes, parameters as hex bytes. An answer that does
    // not decode counts as a difference.
    case ApplyStep::Kind::PinInputs:
    case ApplyStep::Kind::PinOutputs:
    case ApplyStep::Kind::Parameter: {
        IsduReadResult isdu;
        if (!DecodeIsduRead(bytes(answer), std::size_t(answer.size()), &isdu))
            return tr("the answer holds no value");
        const QByteArray data(reinterpret_cast<const char*>(isdu.data.data()), isdu.len);
        *shown =
            step.kind == ApplyStep::Kind::Parameter
                ? ValueText::hexBytes(data)
                : QStringLiteral("0x") +
                      ValueText::hexNumber(ChannelBits::valueOf(isdu.data.data(), isdu.len), 8);
        if (data == step.expected)
            return QString();
        return data.isEmpty()
                   ? tr("no value")
                   : tr("%1 instead of %2")
                         .arg(ValueText::hexBytes(data), ValueText::hexBytes(step.expected));
    }
    }
    // Reached only for a kind outside the switch, which then counts as matching.
    return QString();
}

// m_waiting is cleared before reporting, so a cancel from a stepFinished slot does not report this
// step a second time.
void ApplyRunner::endStep(CommissioningEntry::Acknowledgement ack,
                          CommissioningEntry::ReadBack readBack, const QString& shown,
                          const QString& problem)
{
    m_waiting = Waiting::Nothing;
    reportStep(ack, readBack, shown, problem);
    ++m_index;
    // Without a connection every further step would fail the same way.
    if (ack == Ack::NotSent) {
        m_running = false;
        Q_EMIT finished(m_outcomes);
        return;
    }
    runStep();
}

// Reports the step at m_index, so callers report before advancing it. The entry's time is taken
// now, in UTC, not when the write was sent.
void ApplyRunner::reportStep(CommissioningEntry::Acknowledgement ack,
                             CommissioningEntry::ReadBack readBack, const QString& shown,
                             const QString& problem)
{
    const ApplyStep& step = m_plan.steps.at(m_index);
    ApplyOutcome outcome;
    outcome.step = step;
    outcome.problem = problem;
    CommissioningEntry& e = outcome.entry;
    e.time = QDateTime::currentDateTimeUtc();
    e.masterAddress = m_address;
    e.orderNumber = m_orderNumber;
    e.port = step.port;
    e.what = step.what;
    e.origin = QStringLiteral("Apply");
    e.oldValue = step.oldValue;
    e.newValue = step.newValue;
    e.acknowledgement = ack;
    e.readBack = readBack;
    e.readBackValue = shown;
    m_outcomes.append(outcome);
    Q_EMIT stepFinished(outcome);
}
