#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <mutex>

class RetryTimerSlot;

// A window's resend timer that a receive thread may stop. A stop request takes effect at once
// for the next tick and is delivered to the GUI thread ahead of any notification the receive
// thread posts after it, so a window never resends a request whose answer it is handling.
class RetryTimer : public QObject
{
    Q_OBJECT
public:
    explicit RetryTimer(QObject* parent = nullptr);
    ~RetryTimer() override;

    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    // GUI thread.
    void start();
    void stop();
    bool isActive() const;

    // Any thread.
    void requestStop();

    // The slot through which the receive path stops this timer; cleared on destruction.
    void registerIn(RetryTimerSlot* slot);

Q_SIGNALS:
    void timeout();

protected:
    void customEvent(QEvent* event) override;

private:
    void tick();

    QTimer m_timer;
    std::atomic<quint64> m_generation{1};
    std::atomic<quint64> m_stoppedGeneration{0};
    RetryTimerSlot* m_slot = nullptr;
};

// The link state's reference to a window's retry timer.
class RetryTimerSlot
{
public:
    void set(RetryTimer* timer);
    void clearIf(RetryTimer* timer);
    void requestStop();
    RetryTimer* get() const;

private:
    mutable std::mutex m_mutex;
    RetryTimer* m_timer = nullptr;
};
