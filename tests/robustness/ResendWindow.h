#pragma once

#include "link/RetryTimer.h"
#include "link/WindowMessages.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"

#include <QList>
#include <QObject>

#include <cstring>
#include <functional>

// Stands in for the main window at the link's edge: records the notices posted to it and
// resends its last request with the window's rule (a timer tick resends while fewer than four
// ticks have passed; the fourth gives up and resets the count; an answer only stops the timer).
class ResendWindow : public QObject
{
public:
    struct Message
    {
        int type;
        quintptr wParam;
        qintptr lParam;
    };

    explicit ResendWindow(int intervalMs)
    {
        Timer1.setInterval(intervalMs);
        Timer1.registerIn(&curMasterTimer);
        QObject::connect(&Timer1, &RetryTimer::timeout, this, [this] { Timer1Timer(); });
        curMasterHandle.set(this);
    }
    ~ResendWindow() override { curMasterHandle.clear(); }

    // Builds a request with builder and sends it like SendFrame, the timer running on both
    // transports (as for the block read that ends the identification).
    void send(const std::function<int(quint8*)>& builder)
    {
        std::memset(szMsg, 0, sizeof szMsg);
        msgLen = builder(szMsg);
        SendMsg(szMsg, quint32(msgLen), UsedUDP.load());
        Timer1.start();
    }

    int count(int type) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.type == type ? 1 : 0;
        return n;
    }

    RetryTimer Timer1;
    quint8 szMsg[kRequestBufferLen] = {};
    int msgLen = 0;
    int RetryCount = 0;
    QList<Message> messages;
    std::function<void(const Message&)> onMessage;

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

private:
    void Timer1Timer()
    {
        ++RetryCount;
        if (RetryCount > 3) {
            Timer1.stop();
            RetryCount = 0;
            return;
        }
        SendMsg(szMsg, quint32(msgLen), UsedUDP.load());
    }
};
