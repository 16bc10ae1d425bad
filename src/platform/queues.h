#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <utility>

// The main queue is the GUI thread's event loop: posts from one thread run
// there in posting order, one at a time. `context` is an object living on the
// main thread; a post is dropped if it is destroyed first.
template <typename Fn>
void postToMain(QObject *context, Fn &&fn)
{
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}

// The stack of every worker thread the program starts: what secondary
// threads get on the other platform, set here too so that code that needs
// more (a deep recursion) fails in testing, not only on users' machines.
inline constexpr uint kWorkerStackSize = 512 * 1024;

// The background queue for user-initiated work: one work item per category.
// Its threads have kWorkerStackSize stacks.
[[nodiscard]] QThreadPool &backgroundPool();
