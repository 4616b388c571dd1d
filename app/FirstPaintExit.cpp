/*
 * Filters every event in the application, waiting for the first paint of any widget whose
 * top-level window has the given name. That paint posts one zero-delay call that prints and exits.
 * The filter stays installed, and m_painted lets every later paint pass.
 */
#include "app/FirstPaintExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

FirstPaintExit::FirstPaintExit(QString windowName, QObject* parent)
    : QObject(parent), m_windowName(std::move(windowName))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool FirstPaintExit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_painted || event->type() != QEvent::Paint || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window()->objectName() != m_windowName)
        return false;
    m_painted = true;
    // Runs after the whole window has been painted and handed to the window system.
    QTimer::singleShot(0, this, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return false;
}
