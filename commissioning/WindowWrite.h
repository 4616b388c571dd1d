#pragma once

#include "commissioning/CommissioningEntry.h"
#include "link/UdpSendSocket.h"
#include "link/uProtocoProcessing.h"

#include <functional>
#include <mutex>

// Where the windows hand each write they sent once its outcome is known.
using WriteRecorder = std::function<void(const CommissioningEntry&)>;

// A write of a window's own Write button towards the linked master, outcome not known yet.
// GUI thread.
inline CommissioningEntry windowWriteEntry(int port, const QString& what)
{
    CommissioningEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    // Connect points the UDP socket at the master on either transport.
    if (IocpUdpSocket1 != nullptr && !IocpUdpSocket1->remoteAddress().isNull())
        entry.masterAddress = IocpUdpSocket1->remoteAddress().toString();
    {
        std::lock_guard lock(curMasterCS);
        entry.orderNumber = curMasterOrderNo;
    }
    entry.port = port;
    entry.what = what;
    entry.origin = QStringLiteral("Write");
    return entry;
}

// The texts the windows show for a verified write.
inline QString verifiedText(const QString& successText)
{
    return successText + QStringLiteral(" Verified by reading it back.");
}

inline QString readBackDiffersText(const QString& what)
{
    return QStringLiteral("Read back differs: %1").arg(what);
}

inline QString readBackUnansweredText()
{
    return QStringLiteral("Not verified: no answer to the read-back");
}
