#include "app/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::function<void()> work)
    : QObject(window), m_window(window), m_work(std::move(work))
{
    // The first paint event may go to the window or to any of its children.
    QCoreApplication::instance()->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_queued && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == m_window) {
        m_queued = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The window is painted first, its children after it, then the whole is flushed; a
        // zero timer queued now runs after all of that. The second one lets whatever else the
        // paint queued go first.
        QTimer::singleShot(0, this, [this] {
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> work = std::move(m_work);
                deleteLater();
                work();
            });
        });
    }
    return false;
}
