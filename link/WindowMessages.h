#pragma once

#include "link/CrossThread.h"

#include <QEvent>

#include <atomic>

// Notifications from the receive threads to the windows. The event type is the message
// number; events are only ever posted, never sent.
enum WindowMessage : int
{
    kMsgReadSingle = 0x600,
    kMsgReadNetwork = 0x601,
    kMsgReadHardwareVer = 0x602,
    kMsgReadFirmwareVer = 0x603,
    kMsgReadMac = 0x604,
    kMsgReadOrderNo = 0x605,
    kMsgReadPortFunction = 0x606,
    kMsgReadSlaveStationInfo = 0x607,
    kMsgConnect = 0x608,
    kMsgWrite = 0x609,
};

class LinkEvent : public QEvent
{
public:
    LinkEvent(int message, quintptr wParam, qintptr lParam)
        : QEvent(QEvent::Type(message)), m_wParam(wParam), m_lParam(lParam)
    {}
    ~LinkEvent() override { std::lock_guard lock(handoffMutex()); }

    // Written on a receive thread, read on the GUI thread: atomics make the hand-over visible
    // to the race checker, which cannot see inside the toolkit's event queue.
    quintptr wParam() const { return m_wParam.load(std::memory_order_acquire); }
    qintptr lParam() const { return m_lParam.load(std::memory_order_acquire); }

    static bool isLinkMessage(const QEvent* e)
    {
        const int t = int(e->type());
        return t >= int(kMsgReadSingle) && t <= int(kMsgWrite);
    }

private:
    std::atomic<quintptr> m_wParam;
    std::atomic<qintptr> m_lParam;
};
