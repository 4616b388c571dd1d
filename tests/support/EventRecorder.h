/*
 * Plays the window that the link posts its notifications to. Link events reaching customEvent are
 * stored in order as their type and two parameters, an optional callback sees each one as it
 * arrives, and count tallies one type.
 */
#pragma once

#include "link/WindowMessages.h"

#include <QList>
#include <QObject>

#include <functional>

// Stands in for a window: records the link notifications posted to it.
class EventRecorder : public QObject
{
public:
    struct Message
    {
        int type;
        quintptr wParam;
        qintptr lParam;
    };

    QList<Message> messages;
    std::function<void(const Message&)> onMessage;

    int count(int type) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.type == type ? 1 : 0;
        return n;
    }

protected:
    void customEvent(QEvent* e) override
    {
        if (!LinkEvent::isLinkMessage(e))
            return;
        const auto* le = static_cast<LinkEvent*>(e);
        const Message m{int(e->type()), le->wParam(), le->lParam()};
        messages.append(m);
        if (onMessage)
            onMessage(m);
    }
};
