/*
 * Formats frames for trace lines as hex dumps and FrameDescriber text, describing requests as sent
 * and responses as received.
 */
#include "sim/SimTrace.h"

#include "traffic/FrameDescriber.h"

QString SimTrace::hex(const QByteArray& bytes, int maxBytes)
{
    // 100 bytes with maxBytes 48 give 48 hex pairs followed by "... (100 bytes)".
    if (maxBytes <= 0 || bytes.size() <= maxBytes)
        return QString::fromLatin1(bytes.toHex(' ').toUpper());
    return QStringLiteral("%1 ... (%2 bytes)")
        .arg(QString::fromLatin1(bytes.left(maxBytes).toHex(' ').toUpper()))
        .arg(bytes.size());
}

QString SimTrace::describeRequest(const QByteArray& frame)
{
    return FrameDescriber::describe(reinterpret_cast<const quint8*>(frame.constData()),
                                    std::size_t(frame.size()), TrafficDirection::Sent);
}

QString SimTrace::describeResponse(const QByteArray& frame)
{
    return FrameDescriber::describe(reinterpret_cast<const quint8*>(frame.constData()),
                                    std::size_t(frame.size()), TrafficDirection::Received);
}
