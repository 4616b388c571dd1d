/*
 * Times event delivery inside the application. notify() measures each link message around the base
 * delivery and, once armed by watchFirstPaint(), the first paint of one window. deliver() stamps
 * thread CPU time on each record, appends it to deliveries and calls onDelivered if set.
 */
#include "bench/TimedApplication.h"

#include "link/WindowMessages.h"

#include <QTimer>
#include <QWidget>

#include <ctime>

TimedApplication::TimedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    m_clock.start();
}

double TimedApplication::nowMs() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

double TimedApplication::busyMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Gives the CPU time of the calling thread in ms, from the POSIX thread clock.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void TimedApplication::watchFirstPaint(QWidget* window)
{
    m_paintWatched = window;
    m_paintPending = false;
}

void TimedApplication::deliver(Delivery d)
{
    d.busyAtEndMs = busyMs();
    deliveries.append(d);
    if (onDelivered)
        onDelivered(d);
}

bool TimedApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_paintWatched != nullptr && !m_paintPending &&
        receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window() == m_paintWatched) {
        // Set on the first paint so that the child widgets painting in the same pass do not
        // schedule more timers.
        m_paintPending = true;
        const double start = nowMs();
        QWidget* window = m_paintWatched;
        // Runs once the whole window has been painted and flushed.
        QTimer::singleShot(0, window, [this, window, start] {
            // Cleared only if no other window was armed meanwhile, so later paints of this window
            // are not timed.
            if (m_paintWatched == window)
                m_paintWatched = nullptr;
            m_paintPending = false;
            Delivery d;
            d.message = int(QEvent::Paint);
            d.receiver = window;
            d.startMs = start;
            d.endMs = nowMs();
            deliver(d);
        });
    }
    if (!LinkEvent::isLinkMessage(event))
        return QApplication::notify(receiver, event);
    Delivery d;
    d.message = int(event->type());
    d.wParam = static_cast<LinkEvent*>(event)->wParam();
    d.receiver = receiver;
    d.startMs = nowMs();
    const bool result = QApplication::notify(receiver, event);
    d.endMs = nowMs();
    deliver(d);
    return result;
}
