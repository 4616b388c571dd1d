/*
 * Makes a MasterExchange whose sender writes each frame over the link with SendMsg, and installs
 * an answer tap that posts each received frame to that exchange on the channel's thread. A shared
 * Guard outlives the channel: the tap locks it and forwards only while target is set, and close()
 * clears target under the same lock before removing the tap. A file-wide count of open channels
 * backs anyOpen().
 */
#include "commissioning/LinkChannel.h"

#include "commissioning/MasterExchange.h"
#include "link/uProtocoProcessing.h"

#include <mutex>

namespace {

// Channels made on the GUI thread and not closed yet.
int openChannels = 0;

} // namespace

// Lets the receive threads reach the channel only while it exists.
struct LinkChannel::Guard
{
    std::mutex mutex;
    LinkChannel* target = nullptr;
};

LinkChannel::LinkChannel(QObject* parent)
    : ThreadedObject(parent), m_guard(std::make_shared<Guard>())
{
    m_exchange = new MasterExchange(
        [](const QByteArray& frame, QString* error) {
            SendFailure failure = SendFailure::None;
            if (SendMsg(reinterpret_cast<const quint8*>(frame.constData()), quint32(frame.size()),
                        UsedUDP.load(), &failure, error))
                return true;
            if (failure == SendFailure::NoConnection)
                *error = NotSentText();
            return false;
        },
        this);
    m_guard->target = this;
    ++openChannels;
    SetAnswerTap([guard = m_guard](const quint8* frame, std::size_t len) {
        // Copied because the posted call runs later, after the tap has returned.
        const QByteArray copy(reinterpret_cast<const char*>(frame), qsizetype(len));
        std::lock_guard lock(guard->mutex);
        if (guard->target == nullptr)
            return;
        LinkChannel* channel = guard->target;
        postCall(channel, [channel, copy] { channel->m_exchange->onFrame(copy); });
    });
}

LinkChannel::~LinkChannel()
{
    close();
}

void LinkChannel::close()
{
    {
        std::lock_guard lock(m_guard->mutex);
        // A second call returns here, so close() followed by the destructor decrements
        // openChannels once.
        if (m_guard->target == nullptr)
            return;
        m_guard->target = nullptr;
    }
    --openChannels;
    SetAnswerTap({});
}

bool LinkChannel::anyOpen()
{
    return openChannels > 0;
}
