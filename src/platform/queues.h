#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define BRUSHWICK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRUSHWICK_THREAD_SANITIZER 1
#endif
#endif

#if defined(BRUSHWICK_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
extern "C" {
// ThreadSanitizer's runtime has these; its header declares them only in newer versions.
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

// What Qt's own locks order, told to ThreadSanitizer. Qt is not built with
// it, so a hand-over through a Qt queue (a queued call, a thread pool) looks
// unordered to it: every queue has one lock that each hand-over and each
// take-over passes through, and these stand for that lock. Nothing in other
// builds.
namespace QueueOrder {

#if defined(BRUSHWICK_THREAD_SANITIZER)
// Everything this thread did so far is seen by whoever takes over from `queue` later.
inline void handOver(const void *queue)
{
    __tsan_release(const_cast<void *>(queue));
}
// This thread sees everything handed over to `queue` before.
inline void takeOver(const void *queue)
{
    __tsan_acquire(const_cast<void *>(queue));
}
// Runs `call`, which hands work to a Qt queue, unwatched: the copy of the
// work the queue keeps is written by this thread after handOver, yet
// ordered by the queue's lock, which the sanitizer cannot see.
template <typename Call>
void insideQueue(Call &&call)
{
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    std::forward<Call>(call)();
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}
#else
inline void handOver(const void *) {}
inline void takeOver(const void *) {}
template <typename Call>
void insideQueue(Call &&call)
{
    std::forward<Call>(call)();
}
#endif

// The lock of the main thread's queue of posted steps.
inline const char mainQueue = 0;
// The locks of the thread pools' queues, as one: a work item takes over
// before it reads anything the starting thread handed it, even which pool
// it came through. (Orders a little more than the pools do; it can hide a
// race, never report one that is not.)
inline const char poolQueues = 0;

} // namespace QueueOrder

// The main queue is the GUI thread's event loop: posts from one thread run
// there in posting order, one at a time. `context` is an object living on the
// main thread; a post is dropped if it is destroyed first.
template <typename Fn>
void postToMain(QObject *context, Fn &&fn)
{
#if defined(BRUSHWICK_THREAD_SANITIZER)
    auto step = [fn = std::forward<Fn>(fn)]() mutable {
        QueueOrder::takeOver(&QueueOrder::mainQueue);
        fn();
    };
    QueueOrder::handOver(&QueueOrder::mainQueue);
    QueueOrder::insideQueue([&] { QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection); });
#else
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
#endif
}

// The stack of every worker thread the program starts: what secondary
// threads get on the other platform, set here too so that code that needs
// more (a deep recursion) fails in testing, not only on users' machines.
inline constexpr uint kWorkerStackSize = 512 * 1024;

// The background queue for user-initiated work: one work item per category.
// Its threads have kWorkerStackSize stacks.
[[nodiscard]] QThreadPool &backgroundPool();

// Queues `fn` as one work item on `pool`. The program's work goes through
// here (and waits through waitForBackground), never through the pool itself.
template <typename Fn>
void startInBackground(QThreadPool &pool, Fn &&fn)
{
#if defined(BRUSHWICK_THREAD_SANITIZER)
    std::function<void()> work = [&pool, fn = std::forward<Fn>(fn)]() mutable {
        QueueOrder::takeOver(&QueueOrder::poolQueues);
        {
            // What the work holds ends here, before the hand-back below.
            auto run = std::move(fn);
            run();
        }
        // For waitForBackground, which waits on this pool.
        QueueOrder::handOver(&pool);
    };
    QueueOrder::handOver(&QueueOrder::poolQueues);
    QueueOrder::insideQueue([&] { pool.start(std::move(work)); });
#else
    pool.start(std::forward<Fn>(fn));
#endif
}

// Waits until every work item queued on `pool` has ended (at most `msecs`,
// -1: no limit); true when they have. Everything they did is then seen here.
bool waitForBackground(QThreadPool &pool, int msecs = -1);
