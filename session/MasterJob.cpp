/*
 * Runs one job against one master. start() opens the session, and the session's ready signal picks
 * the path by kind. Read and Apply collect the whole setup through a SaveCollector; Apply then
 * builds a plan from the file and that reading and writes it with an ApplyRunner. Ask sends one
 * request and keeps its answer. Identify and Write read the identity first, and Write then writes
 * the given plan. Every path ends in finish(), which records the error, closes the session and
 * emits finished().
 */
#include "session/MasterJob.h"

#include "commissioning/MasterExchange.h"
#include "configuration/ValueText.h"
#include "session/IdentityReader.h"
#include "session/MasterSession.h"

MasterJob::MasterJob(MasterSession* session, Kind kind, QObject* parent)
    : QObject(parent), m_session(session), m_kind(kind)
{
    // From here on the job owns the session, so deleting the job also deletes the session.
    m_session->setParent(this);
    m_result.address = session->addressText();
    m_result.identity.address = m_result.address;
}

void MasterJob::start()
{
    // A failure while opening ends the job through finish(), like every other outcome.
    connect(m_session, &MasterSession::failed, this, [this](const QString& text) { finish(text); });
    connect(m_session, &MasterSession::ready, this, &MasterJob::onReady);
    m_session->open();
}

void MasterJob::onReady()
{
    if (m_kind == Kind::Read || m_kind == Kind::Apply) {
        read();
        return;
    }
    if (m_kind == Kind::Ask) {
        m_session->exchange()->request(m_request, [this](const ExchangeResult& r) {
            m_result.answer = r.answer;
            finish(r.answered() ? QString()
                                : QStringLiteral("%1: %2").arg(
                                      m_result.address,
                                      r.error.isEmpty() ? QStringLiteral("no answer") : r.error));
        });
        return;
    }
    // Only Identify and Write reach this point; both read the identity first.
    auto* reader = new IdentityReader(m_session->exchange(), m_result.address, this);
    connect(reader, &IdentityReader::notAMaster, this, [this](const QString& text) {
        finish(QStringLiteral("%1: %2").arg(m_result.address, text));
    });
    connect(reader, &IdentityReader::finished, this, [this](const MasterIdentity& identity) {
        m_result.identity = identity;
        if (m_kind == Kind::Write) {
            // The plan is copied, so m_plan stays as given. Only the copy's network steps get an
            // old value from the identity just read, as "ip / mask / gateway".
            ApplyPlan plan = m_plan;
            for (ApplyStep& step : plan.steps) {
                if (step.kind == ApplyStep::Kind::Network && identity.hasNetwork)
                    step.oldValue =
                        QStringLiteral("%1 / %2 / %3")
                            .arg(ValueText::ipv4(identity.ip), ValueText::ipv4(identity.mask),
                                 ValueText::ipv4(identity.gateway));
            }
            write(plan);
            return;
        }
        finish(identity.complete()
                   ? QString()
                   : QStringLiteral("%1: %2").arg(m_result.address, identity.problem));
    });
    reader->start();
}

void MasterJob::read()
{
    auto* collector = new SaveCollector(m_session->exchange(), this);
    collector->setDocumentLookup(m_lookup);
    connect(collector, &SaveCollector::failed, this, [this](const QString& text) {
        finish(QStringLiteral("%1: %2").arg(m_result.address, text));
    });
    connect(collector, &SaveCollector::finished, this, [this](const MasterReading& reading) {
        m_result.reading = reading;
        m_result.identity.orderNumber = reading.configuration.master.orderNumber;
        if (m_kind == Kind::Read) {
            finish(QString());
            return;
        }
        // A plan that carries a refusal is kept in the result, but nothing is written.
        const ApplyPlan plan = ApplyPlan::make(m_file, reading);
        if (!plan.refusal.isEmpty()) {
            m_result.plan = plan;
            finish(QStringLiteral("%1: %2").arg(m_result.address, plan.refusal));
            return;
        }
        write(plan);
    });
    collector->start();
}

void MasterJob::write(const ApplyPlan& plan)
{
    m_result.plan = plan;
    // An empty plan finishes at once as a success, and no runner is created.
    if (plan.isEmpty()) {
        finish(QString());
        return;
    }
    auto* runner = new ApplyRunner(m_session->exchange(), this);
    runner->setMaster(m_result.address, m_result.identity.orderNumber);
    connect(runner, &ApplyRunner::stepFinished, this, [this](const ApplyOutcome& outcome) {
        if (m_onWrite)
            m_onWrite(outcome);
    });
    connect(runner, &ApplyRunner::finished, this, [this](const QList<ApplyOutcome>& outcomes) {
        m_result.outcomes = outcomes;
        int failed = 0;
        for (const ApplyOutcome& o : outcomes)
            failed += o.ok() ? 0 : 1;
        // A run ended by an unsent request leaves steps without an outcome.
        const int missing = int(m_result.plan.steps.size() - outcomes.size());
        // For example, 5 steps with 3 outcomes, one of them failed: 1 + 2 = 3 gives "3 of 5
        // write(s) not verified".
        finish(failed + missing == 0 ? QString()
                                     : QStringLiteral("%1: %2 of %3 write(s) not verified")
                                           .arg(m_result.address)
                                           .arg(failed + missing)
                                           .arg(m_result.plan.steps.size()));
    });
    runner->start(plan);
}

void MasterJob::finish(const QString& error)
{
    // A callback that arrives after the first finish is ignored, so finished() is emitted only
    // once.
    if (m_done)
        return;
    m_done = true;
    m_result.error = error;
    // The session is closed before the signal, so receivers of finished() already see the link
    // ended.
    m_session->close();
    Q_EMIT finished(m_result);
}
