#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QList>

#include <functional>

// A QApplication that logs the delivery of every link message (0x600-0x609) with the time its
// handler started and ended, and notices the first paint of a watched window. A benchmark sees when
// each answer reached the GUI thread and how long the windows worked on it, without timing code in
// the windows.
class TimedApplication : public QApplication
{
public:
    struct Delivery
    {
        int message = 0; // link message, or QEvent::Paint for a finished first paint
        quintptr wParam = 0;
        QObject* receiver = nullptr;
        double startMs = 0;
        double endMs = 0;
        double busyAtEndMs = 0; // busyMs() when the handler ended
    };

    TimedApplication(int& argc, char** argv);

    // Milliseconds on one monotonic clock since the application was created.
    double nowMs() const;
    // Processor time of the GUI thread so far, in milliseconds: what it spent working rather
    // than waiting for events. Call it on the GUI thread.
    static double busyMs();

    // Every delivery, in order; the benchmark clears it.
    QList<Delivery> deliveries;
    // Called after each delivery has been logged.
    std::function<void(const Delivery&)> onDelivered;
    // The next first paint of this top-level widget is logged as a QEvent::Paint delivery
    // whose end is the time painting and flushing were over.
    void watchFirstPaint(QWidget* window);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void deliver(Delivery d);

    QElapsedTimer m_clock;
    QWidget* m_paintWatched = nullptr;
    bool m_paintPending = false;
};
