#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a function once, right after a window has been painted for the first time and the
// picture handed to the window system: work that must not delay the first picture but should
// be done before the user can act. Owned by the window; removes itself once it has run.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<void()> m_work;
    bool m_queued = false;
};
