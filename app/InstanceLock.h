#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Keeps a second copy of the tool on the same computer from starting: both would listen on the
// same UDP port and each would take answers meant for the other. The lock is a file in the
// user's runtime directory; one left behind by a copy that crashed does not count.
class InstanceLock
{
public:
    InstanceLock();

    // False only when another running copy holds the lock. Without a directory where a lock
    // can be made the tool still starts.
    bool tryLock();

    // Says that the tool is already running: a message box, or standard error where there is
    // no display to show one on.
    static void reportAlreadyRunning();

private:
    std::unique_ptr<QLockFile> m_lock;
};
