#pragma once

#include "link/AnswerKey.h"

#include <QObject>
#include <QTimer>

#include <mutex>

class RetryTimerSlot;

// A window's resend timer that a receive thread may stop. The timer is armed for one request
// and remembers the answer that request awaits; only that answer stops it, so a late answer to
// an earlier request leaves the resends of the request sent since alone. Each request armed
// gets its own resends. A stop request takes effect at once for the next tick and is
// delivered to the GUI thread ahead of any notification the receive thread posts after it, so
// a window never resends a request whose answer it is handling.
class RetryTimer : public QObject
{
    Q_OBJECT
public:
    // What the ticks of an armed request do.
    enum class Resend
    {
        ThreeTimes, // the first three ticks resend; the fourth gives up
        Never,      // sent once; the fourth tick gives up
        Forever,    // every tick resends until the answer comes
    };
    static constexpr int kResends = 3;

    explicit RetryTimer(QObject* parent = nullptr);
    ~RetryTimer() override;

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    // GUI thread. Arms the timer for a new request; the previous one's wait ends.
    void start(const AnswerKey& awaited, Resend resend = Resend::ThreeTimes);
    void stop();
    bool isActive() const;
    AnswerKey awaited() const;
    // Resends made for the armed request.
    int resendsMade() const { return m_resendsMade; }
    // True for the first failed send of the armed request only: a platform error is shown
    // once, not again at each resend.
    bool takeFailureReport();

    // Any thread. Ends the wait when `answer` is what the armed request awaits.
    void requestStop(const AnswerKey& answer);

    // The slot through which the receive path stops this timer; cleared on destruction.
    void registerIn(RetryTimerSlot* slot);

Q_SIGNALS:
    // Resend now.
    void timeout();
    // The armed request's time is up without its answer.
    void unanswered();

protected:
    void customEvent(QEvent* event) override;

private:
    void tick();
    bool stopRequested() const;

    QTimer m_timer;
    // Guards the generation of the armed request, its key and the generation stopped last.
    mutable std::mutex m_mutex;
    quint64 m_generation = 1;
    quint64 m_stoppedGeneration = 0;
    AnswerKey m_awaited;
    // GUI thread only.
    Resend m_resend = Resend::ThreeTimes;
    int m_ticks = 0;
    int m_resendsMade = 0;
    bool m_failureReported = false;
    RetryTimerSlot* m_slot = nullptr;
};

// The link state's reference to a window's retry timer.
class RetryTimerSlot
{
public:
    void set(RetryTimer* timer);
    void clearIf(RetryTimer* timer);
    void requestStop(const AnswerKey& answer);
    RetryTimer* get() const;

private:
    mutable std::mutex m_mutex;
    RetryTimer* m_timer = nullptr;
};
