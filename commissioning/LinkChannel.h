#pragma once

#include "link/CrossThread.h"

#include <memory>

class MasterExchange;

// A MasterExchange over the process's link to the connected master. While it exists it takes
// every answer for itself (the link's answer tap), so the windows see none of a job's answers;
// destroying it gives the answers back. One at a time.
class LinkChannel : public ThreadedObject
{
public:
    explicit LinkChannel(QObject* parent = nullptr);
    ~LinkChannel() override;

    MasterExchange* exchange() const { return m_exchange; }
    // Gives the answers back to the windows now; the channel takes no more.
    void close();
    // True while a channel holds the link's answers (GUI thread): the link has room for one.
    static bool anyOpen();

private:
    struct Guard;
    std::shared_ptr<Guard> m_guard;
    MasterExchange* m_exchange;
};
