/*
 * Runs a first-in, first-out queue of requests with at most one in flight. request() appends and
 * sends at once when idle; a single-shot timer bounds the wait after each send; onFrame() or the
 * last time-out ends the current request through finish(), which then starts the next one. Each
 * request is sent once and then up to m_resends more times before it ends as NoAnswer.
 */
#include "commissioning/MasterExchange.h"

#include <utility>

MasterExchange::MasterExchange(Sender sender, QObject* parent)
    : QObject(parent), m_sender(std::move(sender))
{
    m_timer.setSingleShot(true);
    // With this default and the default two resends, a silent master costs three sends and three
    // time-outs, 4.5 s, per request.
    m_timer.setInterval(1500);
    connect(&m_timer, &QTimer::timeout, this, &MasterExchange::onTimeout);
}

void MasterExchange::request(const QByteArray& frame, Done done)
{
    const auto* bytes = reinterpret_cast<const quint8*>(frame.constData());
    m_queue.append(
        Pending{frame, AnswerKey::awaitedBy(bytes, std::size_t(frame.size())), std::move(done)});
    if (!m_current)
        sendNext();
}

void MasterExchange::cancel()
{
    // finish() compares this after running done, so a cancel() from inside done stops it sending
    // the next request.
    ++m_generation;
    m_timer.stop();
    m_queue.clear();
    m_current.reset();
}

bool MasterExchange::onFrame(const QByteArray& frame)
{
    if (!m_current)
        return false;
    const AnswerKey key = AnswerKey::answeredBy(reinterpret_cast<const quint8*>(frame.constData()),
                                                std::size_t(frame.size()));
    // A frame for anything but the request in flight is refused with false and left to the caller.
    if (!key.answers(m_current->awaited))
        return false;
    finish(ExchangeResult{ExchangeResult::Status::Answered, frame, QString()});
    return true;
}

void MasterExchange::sendNext()
{
    if (m_current || m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    // The resend allowance restarts for each request.
    m_sendsLeft = m_resends;
    // A request nothing can answer would only wait out its resends.
    if (m_current->awaited.kind == AnswerKey::Kind::None) {
        finish(ExchangeResult{ExchangeResult::Status::NotSent, QByteArray(),
                              tr("The request is not one the master answers.")});
        return;
    }
    if (sendCurrent())
        m_timer.start();
}

bool MasterExchange::sendCurrent()
{
    QString error;
    ++m_framesSent;
    // A missing sender counts as a refusal. Every attempt, first send or resend, counts in
    // m_framesSent.
    if (m_sender && m_sender(m_current->frame, &error))
        return true;
    finish(ExchangeResult{ExchangeResult::Status::NotSent, QByteArray(),
                          error.isEmpty() ? tr("Not sent.") : error});
    return false;
}

void MasterExchange::onTimeout()
{
    if (!m_current)
        return;
    if (m_sendsLeft <= 0) {
        finish(ExchangeResult{ExchangeResult::Status::NoAnswer, QByteArray(), QString()});
        return;
    }
    --m_sendsLeft;
    ++m_resendsSent;
    if (sendCurrent())
        m_timer.start();
}

void MasterExchange::finish(const ExchangeResult& result)
{
    m_timer.stop();
    // m_current is cleared before done runs, so a request() made from inside done finds the
    // exchange idle and sends at once.
    Done done = std::move(m_current->done);
    m_current.reset();
    const quint64 generation = m_generation;
    if (done)
        done(result);
    // done may have queued the next request itself, or cancelled everything.
    if (generation == m_generation)
        sendNext();
}
