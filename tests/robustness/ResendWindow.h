#pragma once

#include "link/RetryTimer.h"
#include "link/WindowMessages.h"
#include "link/uProtocoProcessing.h"
#include "protocol/uProtocol.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <cstring>
#include <functional>

// Stands in for the main window at the link's edge: records the notices posted to it and
// resends its last request with the window's rule (each request gets three resends, one per
// tick; the fourth tick gives up; only the answer the request awaits stops the timer).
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
        QObject::connect(&Timer1, &RetryTimer::unanswered, this, [this] {
            RetryCount = 0;
            ++unanswered;
        });
        curMasterHandle.set(this);
    }
    ~ResendWindow() override { curMasterHandle.clear(); }

    // Builds a request with builder and sends it like SendFrame, the timer running on both
    // transports (as for the block read that ends the identification).
    void send(const std::function<int(quint8*)>& builder)
    {
        std::memset(szMsg, 0, sizeof szMsg);
        msgLen = builder(szMsg);
        const QByteArray frame(reinterpret_cast<const char*>(szMsg), msgLen);
        ++armed[frame];
        RetryCount = 0;
        Timer1.start(AnswerKey::awaitedBy(szMsg, std::size_t(msgLen)));
        SendMsg(szMsg, quint32(msgLen), UsedUDP.load());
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
    // Requests that went unanswered, and how often each frame was sent as a new request.
    int unanswered = 0;
    QMap<QByteArray, int> armed;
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
        RetryCount = Timer1.resendsMade();
        SendMsg(szMsg, quint32(msgLen), UsedUDP.load());
    }
};
