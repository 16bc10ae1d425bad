/*
 * Runs folder measurements on detached threads shared by the whole process. A submitted job enters
 * m_jobs with one root task; helperLoop() takes tasks, runs its Walker on them outside the lock,
 * merges each result and wakes the owner once the job is done. m_mutex guards the queue and the
 * job bookkeeping, and a job is in m_jobs exactly while its offers are not empty. The queue keeps
 * raw pointers, so a submitted job must go through wait() or abandon() before it is destroyed.
 * Times reported to noteLoad() move the target that limits how many threads take work.
 */
#include "files/walkpool.h"

#include "files/walkdescriptors.h"
#include "files/walker.h"
#include "platform/descriptorbudget.h"
#include "platform/queues.h"
#include "platform/systemapi.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <optional>

#include <cerrno>

#include <pthread.h>

namespace FolderWalkerInternal {

// Double-checked creation: the acquire load pairs with the release store, so a caller that skips
// the lock still sees a fully built pool. A pool that got no threads stays stored, so later calls
// return null without building another.
WalkPool *WalkPool::instance()
{
    WalkPool *pool = s_pool.load(std::memory_order_acquire);
    if (!pool) {
        std::lock_guard lock(s_creation);
        pool = s_pool.load(std::memory_order_relaxed);
        if (!pool) {
            static std::once_flag atFork;
            // Fork handlers cannot be unregistered and a child inherits them, as it does the used
            // once_flag, so a pool rebuilt in a child does not register a second one.
            std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, &WalkPool::forgetInChild); });
            pool = new WalkPool;
            s_pool.store(pool, std::memory_order_release);
        }
    }
    return pool->m_threads.load(std::memory_order_relaxed) > 0 ? pool : nullptr;
}

void WalkPool::submit(Job &job)
{
    // Work after a pause starts from the minimum again: what a cold disk
    // needed says nothing about the next run. (Within a run the pool may
    // idle for a moment between items; that keeps what it learned.)
    constexpr qint64 kForgetNs = 1'000'000'000;
    std::lock_guard lock(m_mutex);
    const bool idle = m_walking.load(std::memory_order_relaxed) == 0 && m_jobs.empty();
    // The exchange comes first so that a change of limits is consumed whether or not the pool is
    // idle. After 1.5 s of idleness the pool settles; after 0.3 s it keeps its target.
    if (s_limitsChanged.exchange(false, std::memory_order_relaxed) || (idle && monotonicNs() - m_idleSince > kForgetNs))
        settle();
    Task root;
    root.isRoot = true;
    addOffer(job, std::move(root));
}

void WalkPool::wait(Job &job)
{
    std::unique_lock lock(m_mutex);
    // A task still being walked keeps `running` above zero, so sub-folders it offers later cannot
    // slip in after done() was seen as true.
    job.changed.wait(lock, [&job] { return job.done(); });
}

// Tasks that running walkers offer after the queue is cleared are still queued and taken; the
// final wait covers them too, because done() needs both no runner and no offer.
void WalkPool::abandon(Job &job)
{
    std::unique_lock lock(m_mutex);
    job.failed.store(true, std::memory_order_relaxed);
    if (!job.offers.empty()) {
        for (Task &task : job.offers) {
            closeFd(task.fd);
            // A dropped task will not reach a walker, so the budget place travelling with it has
            // to be given back here.
            if (task.ownsToken)
                DescriptorBudget::process().release(1);
        }
        job.offers.clear();
        job.untaken.store(0, std::memory_order_relaxed);
        // Only valid inside this branch: a job without offers is not in m_jobs, and erasing the
        // end iterator is undefined.
        m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
    }
    job.changed.wait(lock, [&job] { return job.done(); });
}

void WalkPool::offer(Job &job, Task task)
{
    std::lock_guard lock(m_mutex);
    addOffer(job, std::move(task));
}

void WalkPool::offer(Job &job, std::vector<Task> tasks)
{
    // One lock for the whole batch keeps the tasks adjacent on the stack and in order, with no
    // take() in between.
    std::lock_guard lock(m_mutex);
    for (Task &task : tasks)
        addOffer(job, std::move(task));
}

bool WalkPool::closeIdleShared()
{
    std::lock_guard lock(m_mutex);
    bool closed = false;
    for (Job *job : m_jobs) {
        for (const Task &task : job->offers) {
            // Several tasks can share one parent, so a later one may find it closed already; the
            // flag is only ever set, never cleared.
            if (task.parent && task.parent->closeIfIdle())
                closed = true;
        }
    }
    return closed;
}

// Sums the time of all walking threads and lets one of them turn it into a new target. It locks
// m_mutex itself, so the caller must not hold it.
void WalkPool::noteLoad(LoadClock &clock, bool now)
{
    constexpr qint64 kReportNs = 5'000'000;
    constexpr qint64 kDecideNs = 20'000'000;
    const qint64 wall = monotonicNs();
    // Returning early loses no time: clock.wall stays put, so the next report covers the whole
    // interval.
    if (!now && wall - clock.wall < kReportNs)
        return;
    const std::optional<qint64> busy = threadBusyNs();
    if (!busy)
        return; // try again at the next report
    // A negative busy value means there is no starting point yet; such a report only sets one.
    if (clock.busy >= 0) {
        m_busyNs.fetch_add(*busy - clock.busy, std::memory_order_relaxed);
        m_wallNs.fetch_add(wall - clock.wall, std::memory_order_relaxed);
    }
    clock.wall = wall;
    clock.busy = *busy;
    qint64 last = m_lastDecision.load(std::memory_order_relaxed);
    // Of the threads arriving after 20 ms only the one whose exchange succeeds decides; the others
    // have already added their time to the sums.
    if (wall - last < kDecideNs || !m_lastDecision.compare_exchange_strong(last, wall))
        return;
    const qint64 wallSum = m_wallNs.exchange(0, std::memory_order_relaxed);
    const qint64 busySum = m_busyNs.exchange(0, std::memory_order_relaxed);
    if (wallSum <= 0)
        return;
    // Two threads that each report 20 ms of wall time, with 5 ms and 15 ms busy, give 20 / 40 =
    // 0.5.
    double share = double(busySum) / double(wallSum);
    if (s_hasShareOverride.load(std::memory_order_relaxed))
        share = s_shareOverride.load(std::memory_order_relaxed);

    std::lock_guard lock(m_mutex);
    const int target = m_target.load(std::memory_order_relaxed);
    const bool allBusy = m_walking.load(std::memory_order_relaxed) >= target;
    int next = FolderWalker::nextConcurrency(target, share, allBusy, FolderWalker::concurrency());
    while (m_threads.load(std::memory_order_relaxed) < next && startThread()) {
    }
    // The target must not exceed the threads that exist: if 8 are wanted but starting stops at 6,
    // the target becomes 6.
    next = std::min(next, m_threads.load(std::memory_order_relaxed));
    setTarget(next);
}

FolderWalkerTesting::PoolStats WalkPool::stats()
{
    std::lock_guard lock(m_mutex);
    return {m_threads.load(std::memory_order_relaxed), m_peakWalking, m_peakTarget, m_threadsWalked};
}

void WalkPool::resetStats()
{
    std::lock_guard lock(m_mutex);
    // The target counts from the next change on: a run starts from the
    // minimum again.
    m_peakWalking = m_walking.load(std::memory_order_relaxed);
    m_peakTarget = 0;
    m_threadsWalked = 0;
    // Each helper compares this with the epoch it last walked in, so it is counted once more after
    // a reset.
    ++m_statsEpoch;
}

// Counts add up, but peakOpenFolders is the highest of any single run, not a total. A run with an
// error adds its counts and not its sum, and the first error is kept.
void WalkPool::merge(Job &job, const Walker &walker)
{
    const Stats &s = walker.stats();
    job.stats.entries += s.entries;
    job.stats.folders += s.folders;
    job.stats.reopened += s.reopened;
    job.stats.handedOff += s.handedOff;
    job.stats.outOfDescriptors += s.outOfDescriptors;
    job.stats.peakOpenFolders = std::max(job.stats.peakOpenFolders, s.peakOpenFolders);
    if (walker.error()) {
        if (!job.error)
            job.error = walker.error();
        return;
    }
    // On overflow the builtin stores the wrapped value in job.sum; the error set here makes
    // result() return that instead of the sum.
    if (__builtin_add_overflow(job.sum, walker.sum(), &job.sum) && !job.error) {
        job.error = FsError{EOVERFLOW, job.rootPath, FsError::Operation::access};
        job.failed.store(true, std::memory_order_relaxed);
    }
}

WalkPool::WalkPool()
{
    DescriptorBudget &budget = DescriptorBudget::process();
    const int wanted = FolderWalker::concurrency().minimum;
    int started = 0;
    while (started < wanted && mayStartAnother(started)) {
        // May return fewer places than asked for; whatever was obtained is released if no thread
        // comes of it.
        const int held = budget.acquire(kWalkerMinimum);
        if (held < kWalkerMinimum || !startHelper()) {
            budget.release(held);
            break;
        }
        ++started;
    }
    m_threads.store(started, std::memory_order_relaxed);
    // Helpers already running may still see a target of 0 and go to sleep. That is harmless, as no
    // job can arrive before instance() publishes the pool.
    m_target.store(started, std::memory_order_relaxed);
}

bool WalkPool::mayStartAnother(int running)
{
    // For example, with a minimum of 8 and a capacity of 100, a sixth thread fits (48 <= 50) and a
    // seventh does not (56).
    return (running + 1) * kWalkerMinimum <= DescriptorBudget::process().capacity() / 2;
}

bool WalkPool::startThread()
{
    const int running = m_threads.load(std::memory_order_relaxed);
    DescriptorBudget &budget = DescriptorBudget::process();
    // tryAcquire() rather than acquire(): waiting for places with the mutex held would keep the
    // helpers from taking or merging work.
    if (!mayStartAnother(running) || !budget.tryAcquire(kWalkerMinimum))
        return false;
    if (!startHelper()) {
        budget.release(kWalkerMinimum);
        return false;
    }
    m_threads.store(running + 1, std::memory_order_relaxed);
    return true;
}

void WalkPool::settle()
{
    const int minimum = FolderWalker::concurrency().minimum;
    while (m_threads.load(std::memory_order_relaxed) < minimum && startThread()) {
    }
    setTarget(std::min(minimum, m_threads.load(std::memory_order_relaxed)));
    m_busyNs.store(0, std::memory_order_relaxed);
    m_wallNs.store(0, std::memory_order_relaxed);
    // Restarts the decision interval along with the emptied sums, so the next target rests on load
    // measured from now on.
    m_lastDecision.store(monotonicNs(), std::memory_order_relaxed);
}

// Raising the target must wake the sleepers, since addOffer() wakes nobody while the target is
// reached. Lowering needs no wake: helpers compare against it between tasks.
void WalkPool::setTarget(int target)
{
    const int before = m_target.exchange(target, std::memory_order_relaxed);
    m_peakTarget = std::max(m_peakTarget, target);
    if (target > before)
        m_wake.notify_all();
}

void WalkPool::addOffer(Job &job, Task task)
{
    if (job.offers.empty()) {
        // Earlier measurements first: their results are wanted first.
        const auto at = std::upper_bound(m_jobs.begin(), m_jobs.end(), job.sequence,
                                         [](quint64 sequence, const Job *j) { return sequence < j->sequence; });
        // Keeps m_jobs ascending by sequence: a job numbered 5 goes between 3 and 7. This must
        // precede the push, while the empty stack still shows that the job is not queued.
        m_jobs.insert(at, &job);
    }
    job.offers.push_back(std::move(task));
    job.untaken.fetch_add(1, std::memory_order_relaxed);
    // Only a thread that may walk now is worth waking.
    if (m_waiting.load(std::memory_order_relaxed) > 0
        && m_walking.load(std::memory_order_relaxed) < m_target.load(std::memory_order_relaxed))
        m_wake.notify_one();
}

bool WalkPool::take(Job *&job, Task &task)
{
    for (auto at = m_jobs.begin(); at != m_jobs.end(); ++at) {
        Job *candidate = *at;
        if (candidate->spinningDevice && walkingOn(*candidate->spinningDevice) >= kSpinningDiskThreads)
            continue;
        // The most recent first: the walk stays depth first, so the folders
        // held open for their waiting sub-folders stay few.
        task = std::move(candidate->offers.back());
        candidate->offers.pop_back();
        if (candidate->offers.empty())
            m_jobs.erase(at);
        candidate->untaken.fetch_sub(1, std::memory_order_relaxed);
        // Raised under the same lock as the pop, so done() cannot see a moment with neither an
        // offer nor a runner.
        candidate->running += 1;
        candidate->noteThread();
        if (candidate->spinningDevice)
            ++walkingOn(*candidate->spinningDevice);
        job = candidate;
        return true;
    }
    return false;
}

// Adds a zero count for a device seen for the first time. The reference points into a vector that
// may grow on a later call, so use it at once.
int &WalkPool::walkingOn(dev_t device)
{
    for (auto &[dev, count] : m_spinning) {
        if (dev == device)
            return count;
    }
    return m_spinning.emplace_back(device, 0).second;
}

bool WalkPool::startHelper()
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return false;
    ::pthread_attr_setstacksize(&attributes, kWorkerStackSize);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create() expects;
    // the pool comes in through the argument.
    const auto body = [](void *pool) -> void * {
        static_cast<WalkPool *>(pool)->helperLoop();
        return nullptr;
    };
    const bool started = ::pthread_create(&thread, &attributes, body, this) == 0;
    ::pthread_attr_destroy(&attributes);
    return started;
}

void WalkPool::helperLoop()
{
#if BRUSHWICK_LINUX_API()
    ::pthread_setname_np(::pthread_self(), "brushwick-walk");
#endif
    Walker walker(this, kWalkerMinimum);
    // m_statsEpoch starts at 1, so the first walk of each thread counts.
    quint64 walkedInEpoch = 0;
    std::unique_lock lock(m_mutex);
    Job *job = nullptr;
    Task task;
    for (;;) {
        // Beyond the target a thread takes nothing new: extras finish
        // what they walk and then wait.
        const int walking = m_walking.load(std::memory_order_relaxed);
        if (walking >= m_target.load(std::memory_order_relaxed) || !take(job, task)) {
            m_waiting.fetch_add(1, std::memory_order_relaxed);
            // Needs no predicate: the loop checks target and queue again after any wake-up, and
            // the mutex is held from check to wait, so no notification is missed.
            m_wake.wait(lock);
            m_waiting.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        m_walking.store(walking + 1, std::memory_order_relaxed);
        m_peakWalking = std::max(m_peakWalking, walking + 1);
        if (walkedInEpoch != m_statsEpoch) {
            walkedInEpoch = m_statsEpoch;
            ++m_threadsWalked;
        }
        lock.unlock();
        walker.resume();
        // Task after task while there are any: the clock keeps running.
        Job *next = job;
        while (next) {
            job = next;
            next = nullptr;
            // The exchange leaves `task` empty for the take() below. The walker keeps this run's
            // result only until its next run, so merge() has to come first.
            walker.run(*job, std::exchange(task, Task{}));
            lock.lock();
            if (job->spinningDevice)
                --walkingOn(*job->spinningDevice);
            // The next task before this one's end is told: the thread's time
            // counts for the load before a measurement it took part in ends.
            if (m_walking.load(std::memory_order_relaxed) > m_target.load(std::memory_order_relaxed)
                || !take(next, task)) {
                lock.unlock();
                walker.pause();
                lock.lock();
            }
            merge(*job, walker);
            job->running -= 1;
            // Its work may have waited for this thread's place on the disk.
            if (job->spinningDevice && !job->offers.empty())
                m_wake.notify_one();
            // Under the mutex: the owner cannot return and destroy the job
            // before this notification is done.
            if (job->done())
                job->changed.notify_all();
            // With another task the walk goes on unlocked; without one the loop ends with the
            // mutex held, as the code after it requires.
            if (next)
                lock.unlock();
        }
        // Once the mutex is released the owner may destroy the job, so the pointer is not kept.
        job = nullptr;
        m_walking.fetch_sub(1, std::memory_order_relaxed);
        if (m_walking.load(std::memory_order_relaxed) == 0 && m_jobs.empty())
            m_idleSince = monotonicNs();
    }
}

// Constructs a fresh, unlocked mutex over the inherited one without touching its old state, then
// clears s_pool so that instance() builds a new pool.
void WalkPool::forgetInChild()
{
    new (&s_creation) std::mutex;
    s_pool.store(nullptr, std::memory_order_relaxed);
}

} // namespace FolderWalkerInternal
