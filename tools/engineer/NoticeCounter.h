#pragma once

#include "link/WindowMessages.h"

#include <QHash>
#include <QObject>

// Counts the link notices that reach the watched windows, just before their handlers run.
class NoticeCounter : public QObject
{
public:
    void watch(QObject* window) { window->installEventFilter(this); }
    int count(int message) const { return m_counts.value(message); }
    int total() const
    {
        int n = 0;
        for (int c : m_counts)
            n += c;
        return n;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (LinkEvent::isLinkMessage(event))
            ++m_counts[int(event->type())];
        return false;
    }

private:
    QHash<int, int> m_counts;
};
