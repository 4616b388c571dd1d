#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <mutex>

class PendingNotices;

// A window that receive threads post notifications to. Guarded: once the window is destroyed
// (or cleared), posts are dropped instead of reaching a dangling object. Notices that would
// only pile up while the window is busy are merged (see PendingNotices); a notice stops being
// pending when its delivery begins, so one posted while the window handles an equal one still
// arrives.
class PostTarget
{
public:
    PostTarget();
    ~PostTarget();
    PostTarget(const PostTarget&) = delete;
    PostTarget& operator=(const PostTarget&) = delete;

    // GUI thread (the target's own thread).
    void set(QObject* target);
    void clear();
    QObject* get() const;

    // Any thread. Returns false when no target is registered; a merged notice counts as posted.
    bool post(int message, quintptr wParam, qintptr lParam) const;
    // Notices of that message posted to the current target and not yet being delivered.
    int pending(int message) const;

private:
    mutable std::mutex m_mutex;
    QObject* m_target = nullptr;
    QMetaObject::Connection m_destroyed;
    QPointer<QObject> m_filter;
    std::shared_ptr<PendingNotices> m_pending;
};
