#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <mutex>

// Work handed to the event loop of another thread. The hand-over takes a lock on both sides so
// that the race checker, which cannot see inside the toolkit's event queue, sees it too.
// A receiving object lets runCallEvent() handle its events first (see ThreadedObject).

std::mutex& handoffMutex();

// Queues fn to run on target's thread; returns at once.
void postCall(QObject* target, std::function<void()> fn);
// Runs fn on target's thread and waits for it; runs it directly on that thread itself.
void blockingCall(QObject* target, const std::function<void()>& fn);
// True when e was a call posted by postCall (and it has run).
bool runCallEvent(QEvent* e);

// A QObject that runs posted calls.
class ThreadedObject : public QObject
{
public:
    using QObject::QObject;

protected:
    bool event(QEvent* e) override { return runCallEvent(e) || QObject::event(e); }
};
