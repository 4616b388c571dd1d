#pragma once

#include <QObject>

#include <mutex>

// A window that receive threads post notifications to. Guarded: once the window is destroyed
// (or cleared), posts are dropped instead of reaching a dangling object.
class PostTarget
{
public:
    PostTarget() = default;
    PostTarget(const PostTarget&) = delete;
    PostTarget& operator=(const PostTarget&) = delete;

    // GUI thread.
    void set(QObject* target);
    void clear();
    QObject* get() const;

    // Any thread. Returns false when no target is registered.
    bool post(int message, quintptr wParam, qintptr lParam) const;

private:
    mutable std::mutex m_mutex;
    QObject* m_target = nullptr;
    QMetaObject::Connection m_destroyed;
};
