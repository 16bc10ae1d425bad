#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include "files/folderwalker.h"
#include "files/folderwalkertesting.h"
#include "files/loadclock.h"
#include "files/walkjob.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace FolderWalkerInternal {

class Walker;

// Threads that walk on one spinning disk at once: one listing while the other
// waits for its seek, and no more seeking back and forth.
constexpr int kSpinningDiskThreads = 2;

// The walking threads every parallel measurement of the process shares.
// Created on first use and never destroyed (the threads wait for work until
// the process ends). Threads start when they are first needed, up to the
// maximum concurrency, and never stop; how many of them may walk at once
// (the target) follows the load: see FolderWalker::nextConcurrency.
class WalkPool
{
public:
    // Null when no walking thread could be started. Call while holding
    // nothing of the descriptor budget: starting the first threads may wait
    // for their share of it.
    static WalkPool *instance();

    static quint64 nextSequence() { return s_sequence.fetch_add(1, std::memory_order_relaxed); }

    // Queues a measurement: its first task is its own path.
    void submit(Job &job);

    // Waits until no thread works on `job` any more.
    void wait(Job &job);

    // Stops `job` early: what is not taken yet is dropped, what is under way
    // stops after its current folder. Returns once no thread works on it.
    void abandon(Job &job);

    // Whether more threads are idle than `job` has offered tasks for: the
    // only time a hand-off pays for itself.
    [[nodiscard]] bool wantsWork(const Job &job) const
    {
        const int idle = std::min(m_waiting.load(std::memory_order_relaxed),
                                  m_target.load(std::memory_order_relaxed) - m_walking.load(std::memory_order_relaxed));
        return job.untaken.load(std::memory_order_relaxed) < idle;
    }

    void offer(Job &job, Task task);
    // Puts tasks on the job's shared stack, the last one on top.
    void offer(Job &job, std::vector<Task> tasks);

    // Closes the descriptors of the shared folders no thread is using now,
    // of every measurement: for an open that failed for want of descriptors.
    // True when it closed any.
    bool closeIdleShared();

    // Adds a walking thread's wall and busy time since its last report, at
    // most every few milliseconds unless `now`; now and then the sums decide
    // how many threads may walk.
    void noteLoad(LoadClock &clock, bool now);

    FolderWalkerTesting::PoolStats stats();

    void resetStats();

    static WalkPool *existing() { return s_pool.load(std::memory_order_acquire); }

    // Adds a finished run to its measurement. Call with the mutex held (or
    // without one in a serial walk).
    static void merge(Job &job, const Walker &walker);

    // Set when the limits change: the next measurement starts from them.
    static inline std::atomic<bool> s_limitsChanged{false};
    static inline std::atomic<bool> s_hasShareOverride{false};
    static inline std::atomic<double> s_shareOverride{0.0};

private:
    // The first threads: as many as may walk at the least.
    WalkPool();

    // A walking thread holds its minimum of the descriptor budget for good.
    // Threads start only while together they hold at most half of the budget,
    // so that serial measurements always find room for theirs.
    static bool mayStartAnother(int running);

    // One more thread, if the budget has its minimum to spare now. Call with
    // the mutex held.
    bool startThread();

    // Back to the least concurrency, with the limits now in force. Call with
    // the mutex held.
    void settle();

    // Call with the mutex held.
    void setTarget(int target);

    // Call with the mutex held.
    void addOffer(Job &job, Task task);

    // Takes the most recent task of the earliest measurement that has one
    // and may have another thread. Call with the mutex held.
    bool take(Job *&job, Task &task);

    // Threads walking on a spinning disk now. Call with the mutex held.
    int &walkingOn(dev_t device);

    // A thread of our own rather than std::thread, for its stack size.
    bool startHelper();

    void helperLoop();

    // A forked child has none of the walking threads, and a mutex some other
    // thread held at the fork stays locked there: the child starts a pool of
    // its own on first use and leaves the parent's copy alone.
    static void forgetInChild();

    static inline std::atomic<WalkPool *> s_pool{nullptr};
    static inline std::mutex s_creation;
    static inline std::atomic<quint64> s_sequence{1};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<int> m_threads{0}; // started so far; changed under the mutex
    std::atomic<int> m_target{0};  // how many may walk at once; changed under the mutex
    std::atomic<int> m_walking{0}; // walking now; changed under the mutex
    std::atomic<int> m_waiting{0}; // waiting for work
    int m_peakWalking = 0;
    int m_peakTarget = 0;
    int m_threadsWalked = 0;  // threads that walked since the last reset
    quint64 m_statsEpoch = 1; // counts the resets
    std::atomic<qint64> m_busyNs{0};
    std::atomic<qint64> m_wallNs{0};
    std::atomic<qint64> m_lastDecision{0};
    qint64 m_idleSince = 0; // when the last walk ended with nothing left to do
    std::vector<Job *> m_jobs; // measurements with offers not taken yet, earliest first
    std::vector<std::pair<dev_t, int>> m_spinning; // threads walking per spinning disk
};

} // namespace FolderWalkerInternal
