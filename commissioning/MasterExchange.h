#pragma once

#include "link/AnswerKey.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// How one request of an exchange ended.
struct ExchangeResult
{
    enum class Status
    {
        Answered,
        NoAnswer, // every send went unanswered
        NotSent,  // the sender refused it; error says why
    };
    Status status = Status::NoAnswer;
    // The answer frame, as it passed the frame checks.
    QByteArray answer;
    QString error;

    bool answered() const { return status == Status::Answered; }
};

// One request at a time to one master, for jobs that read or write a whole master. Frames
// carry no transaction number, so an answer belongs to the request in flight when it answers
// what that request asks (AnswerKey); anything else is ignored. A request without an answer is
// sent again after the answer time-out, up to the given number of resends.
class MasterExchange : public QObject
{
    Q_OBJECT
public:
    // Sends one bare device frame; false with *error set when nothing was sent.
    using Sender = std::function<bool(const QByteArray& frame, QString* error)>;
    using Done = std::function<void(const ExchangeResult&)>;

    explicit MasterExchange(Sender sender, QObject* parent = nullptr);

    void setAnswerTimeout(int ms) { m_timer.setInterval(ms); }
    int answerTimeout() const { return m_timer.interval(); }
    void setResends(int resends) { m_resends = resends; }

    // Queues a request; done runs once with its outcome, from the event loop or from onFrame().
    void request(const QByteArray& frame, Done done);
    // Forgets the queue and the request in flight; their done functions never run.
    void cancel();
    bool isIdle() const { return !m_current && m_queue.isEmpty(); }

    // Takes one frame that passed the frame checks; true when it answered the request in
    // flight.
    bool onFrame(const QByteArray& frame);

    // Frames sent, resends included, since construction.
    int framesSent() const { return m_framesSent; }
    int resendsSent() const { return m_resendsSent; }

private:
    struct Pending
    {
        QByteArray frame;
        AnswerKey awaited;
        Done done;
    };

    void sendNext();
    bool sendCurrent();
    void onTimeout();
    void finish(const ExchangeResult& result);

    Sender m_sender;
    QList<Pending> m_queue;
    std::optional<Pending> m_current;
    QTimer m_timer;
    int m_resends = 2;
    int m_sendsLeft = 0;
    int m_framesSent = 0;
    int m_resendsSent = 0;
    // Bumped by cancel(), so that a send already scheduled for the old queue does nothing.
    quint64 m_generation = 0;
};
