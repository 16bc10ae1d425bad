#include "files/folderwalker.h"

#include "files/filehelper.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"
#include "platform/queues.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Stats = FolderWalker::Stats;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Descriptors a listing opens for a moment beside the folders a walk holds:
// readdir needs a duplicate of the folder's descriptor where there is no
// getdents64.
#if defined(__linux__)
constexpr int kTransient = 0;
#else
constexpr int kTransient = 1;
#endif
// What a walking thread needs to make progress at all: the folder it lists
// and the sub-folder it enters (or the parent it goes back to through "..").
constexpr int kWalkerMinimum = 2 + kTransient;

// Failures that say nothing about the folder but about the process or the
// disk. Skipping the folder on one of these would report a smaller size as if
// it were right, so they fail the measurement instead.
bool isResourceError(int code)
{
    return code == EMFILE || code == ENFILE || code == ENOMEM || code == EIO;
}

int openFolderAt(int dirFd, const char *name)
{
    for (;;) {
        const int fd = ::openat(dirFd, name, kFolderFlags);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// An estimate of how much lies below a sub-folder, from its own attributes
// only: the size of a folder's own entry grows with the entries it holds, and
// its link count with the sub-folders it holds (on the file systems where that
// is so; elsewhere the estimate is merely flat).
quint64 weightOf(const struct stat &st)
{
    const quint64 subFolders = st.st_nlink > 2 ? quint64(st.st_nlink) - 2 : 0;
    return quint64(st.st_size) + subFolders * 4096;
}

bool isOutOfDescriptors(int code)
{
    return code == EMFILE || code == ENFILE;
}

// Opens that failed for lack of descriptors, in the whole process.
std::atomic<quint64> g_outOfDescriptors{0};

// After an open failed with `code` (EMFILE or ENFILE): other code of the
// process holds descriptors the budget counted on, or other processes hold
// the system's. Asks every walk to keep to its minimum for a while and waits
// a little. False, with errno set back to `code`, once waiting has not
// helped for long.
bool waitForDescriptors(int &waits, int code)
{
    constexpr int kMaxWaits = 2000; // about two seconds
    if (++waits > kMaxWaits) {
        errno = code;
        return false;
    }
    DescriptorBudget::process().notePressure();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the entries of an open folder, "." and ".." left out.
class EntryReader
{
public:
    enum class Result { done, stopped, failed };

    // Calls fn(name) for each entry; fn returns false to stop. On `failed`
    // errno tells why.
    template <typename Fn>
    Result forEach(int fd, Fn &&fn)
    {
#if defined(__linux__)
        // getdents64 fills a buffer with many entries per system call.
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(kBufferSize);
        for (;;) {
            const ssize_t n = ::getdents64(fd, m_buffer.get(), kBufferSize);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return Result::failed;
            }
            if (n == 0)
                return Result::done;
            for (ssize_t offset = 0; offset < n;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(m_buffer.get() + offset);
                offset += entry->d_reclen;
                if (!isDotOrDotDot(entry->d_name) && !fn(entry->d_name))
                    return Result::stopped;
            }
        }
#else
        // The folder stays open for the walk, so read through a duplicate.
        const int copy = ::dup(fd);
        if (copy < 0)
            return Result::failed;
        DIR *dir = ::fdopendir(copy);
        if (!dir) {
            const int saved = errno;
            ::close(copy);
            errno = saved;
            return Result::failed;
        }
        Result result = Result::done;
        for (;;) {
            errno = 0;
            const struct dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    result = Result::failed;
                break;
            }
            if (!isDotOrDotDot(entry->d_name) && !fn(entry->d_name)) {
                result = Result::stopped;
                break;
            }
        }
        const int saved = errno;
        ::closedir(dir);
        errno = saved;
        return result;
#endif
    }

private:
#if defined(__linux__)
    static constexpr size_t kBufferSize = 32 * 1024;
    std::unique_ptr<char[]> m_buffer;
#endif
};

// One folder to walk, handed from thread to thread: its open descriptor and
// its path below the measured folder (for error messages and hand-offs). A
// measurement starts with a task for its own path (no descriptor yet): the
// thread that takes it looks at the path and opens it.
struct Task {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string relative;
    quint64 weight = 0;
    bool ownsToken = false; // the descriptor's place in the budget goes with it
    bool isRoot = false;
};

// One measurement, shared by the threads that take part in it. The fields
// below `untaken` are guarded by the pool's mutex in a parallel walk.
struct Job {
    Job(const QString &root, quint64 sequence) : rootPath(root), sequence(sequence) {}

    QString rootPath;
    const quint64 sequence; // the pool serves earlier measurements first
    std::atomic<bool> failed{false}; // failed or abandoned: walks stop early
    std::atomic<int> untaken{0};

    quint64 sum = 0;
    std::optional<FsError> error;
    Stats stats;
    std::vector<Task> offers;
    std::vector<std::thread::id> threads;
    int running = 0;
    std::condition_variable changed;

    [[nodiscard]] bool done() const { return running == 0 && offers.empty(); }

    [[nodiscard]] QString fullPath(std::string_view relative) const
    {
        if (relative.empty())
            return rootPath;
        return FileHelper::joinPath(rootPath, PathCodec::decode(relative));
    }

    void noteThread()
    {
        const auto id = std::this_thread::get_id();
        if (std::find(threads.begin(), threads.end(), id) == threads.end())
            threads.push_back(id);
    }

    // The measurement's outcome, once no thread works on it any more.
    FolderWalker::Result result(Stats *out) const
    {
        if (out) {
            *out = stats;
            out->threads = int(threads.size());
        }
        if (error)
            return std::unexpected(*error);
        return sum;
    }
};

qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long this thread has been running or ready to run (waiting for a
// core), in nanoseconds: the time it did not spend waiting for the disk.
// Where the system does not tell the wait for a core, its CPU time alone
// (then a machine busy with other work looks like a slow disk). Nothing when
// it cannot be read just now.
std::optional<qint64> threadBusyNs()
{
#if defined(__linux__)
    static const bool hasSchedstat = ::access("/proc/thread-self/schedstat", R_OK) == 0;
    if (hasSchedstat) {
        // "<time on a core> <time waiting for one> <timeslices>"
        const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        char text[96];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        quint64 running = 0;
        quint64 waiting = 0;
        const char *end = text + std::max<ssize_t>(n, 0);
        const auto first = std::from_chars(text, end, running);
        if (first.ec != std::errc() || first.ptr == end)
            return std::nullopt;
        if (std::from_chars(first.ptr + 1, end, waiting).ec != std::errc())
            return std::nullopt;
        return qint64(running + waiting);
    }
#endif
    struct timespec now {};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return std::nullopt;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A walking thread's wall and busy time when it last reported them.
struct LoadClock {
    qint64 wall = 0;
    qint64 busy = -1; // -1: not known
    void start()
    {
        wall = monotonicNs();
        busy = threadBusyNs().value_or(-1);
    }
};

class WalkPool;

// Walks one task depth first with an explicit stack. Each folder is listed
// completely (one fstatat per entry, sizes summed) before any of its
// sub-folders is entered; only the sub-folders still to visit are kept.
class Walker
{
public:
    // `floor`: descriptors of the budget this thread already holds and keeps
    // between runs (its minimum).
    Walker(WalkPool *pool, int floor) : m_pool(pool), m_budget(DescriptorBudget::process()), m_floor(floor) {}

    // Walks the task's folder and takes over its descriptor (or measures the
    // job's own path, for its first task). The result is left in sum(),
    // stats() and error() until the next run.
    void run(Job &job, Task task);

    [[nodiscard]] quint64 sum() const { return m_sum; }
    [[nodiscard]] const Stats &stats() const { return m_stats; }
    [[nodiscard]] const std::optional<FsError> &error() const { return m_error; }

private:
    struct Pending {
        quint32 nameOffset;
        quint32 nameLength;
        quint64 weight;
        dev_t dev;
        ino_t ino;
    };
    struct Frame {
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        size_t pathLength = 0; // m_path's length while this folder is on top
        bool listed = false;
        std::string names;     // names of the pending sub-folders, each NUL-terminated
        std::vector<Pending> pending;
    };

    bool openRoot(Task &task);
    bool list(Frame &frame);
    bool pop();
    bool reopen(size_t target, size_t top);
    void push(int fd, dev_t dev, ino_t ino);
    int openWaiting(int dirFd, const char *path);
    int openChild(int parentFd, const char *name);
    void makeRoom();
    void shed();
    bool closeShallowest();
    void closeAll();
    void offerWork();
    bool offerOne();
    void fail(int code, const QString &path, FsError::Operation operation);
    [[nodiscard]] int openCount() const { return int(m_depth - m_firstOpen); }
    [[nodiscard]] std::string childPath(size_t pathLength, const char *name, size_t length) const
    {
        std::string path = m_path.substr(0, pathLength);
        if (!path.empty())
            path += '/';
        path.append(name, length);
        return path;
    }

    WalkPool *m_pool;
    DescriptorBudget &m_budget;
    const int m_floor;
    int m_tokens = 0; // descriptors of the budget held now; openCount() + kTransient stays within it
    Job *m_job = nullptr;
    EntryReader m_reader;
    std::vector<Frame> m_frames; // m_frames[0 .. m_depth) is the stack
    size_t m_depth = 0;
    size_t m_firstOpen = 0; // frames [m_firstOpen, m_depth) hold open descriptors
    std::string m_path;     // path of the top folder below the measured folder
    quint64 m_sum = 0;
    Stats m_stats;
    LoadClock m_clock;
    std::optional<FsError> m_error;
};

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
    static WalkPool *instance()
    {
        WalkPool *pool = s_pool.load(std::memory_order_acquire);
        if (!pool) {
            std::lock_guard lock(s_creation);
            pool = s_pool.load(std::memory_order_relaxed);
            if (!pool) {
                static std::once_flag atFork;
                std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, &WalkPool::forgetInChild); });
                pool = new WalkPool;
                s_pool.store(pool, std::memory_order_release);
            }
        }
        return pool->m_threads.load(std::memory_order_relaxed) > 0 ? pool : nullptr;
    }

    static quint64 nextSequence() { return s_sequence.fetch_add(1, std::memory_order_relaxed); }

    // Queues a measurement: its first task is its own path.
    void submit(Job &job)
    {
        // Work after a pause starts from the minimum again: what a cold disk
        // needed says nothing about the next run. (Within a run the pool may
        // idle for a moment between items; that keeps what it learned.)
        constexpr qint64 kForgetNs = 1'000'000'000;
        std::lock_guard lock(m_mutex);
        const bool idle = m_walking.load(std::memory_order_relaxed) == 0 && m_jobs.empty();
        if (s_limitsChanged.exchange(false, std::memory_order_relaxed)
            || (idle && monotonicNs() - m_idleSince > kForgetNs))
            settle();
        Task root;
        root.isRoot = true;
        addOffer(job, std::move(root));
    }

    // Waits until no thread works on `job` any more.
    void wait(Job &job)
    {
        std::unique_lock lock(m_mutex);
        job.changed.wait(lock, [&job] { return job.done(); });
    }

    // Stops `job` early: what is not taken yet is dropped, what is under way
    // stops after its current folder. Returns once no thread works on it.
    void abandon(Job &job)
    {
        std::unique_lock lock(m_mutex);
        job.failed.store(true, std::memory_order_relaxed);
        if (!job.offers.empty()) {
            for (Task &task : job.offers) {
                closeFd(task.fd);
                if (task.ownsToken)
                    DescriptorBudget::process().release(1);
            }
            job.offers.clear();
            job.untaken.store(0, std::memory_order_relaxed);
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), &job));
        }
        job.changed.wait(lock, [&job] { return job.done(); });
    }

    // Whether more threads are idle than `job` has offered tasks for: the
    // only time a hand-off pays for itself.
    [[nodiscard]] bool wantsWork(const Job &job) const
    {
        const int idle = std::min(m_waiting.load(std::memory_order_relaxed),
                                  m_target.load(std::memory_order_relaxed) - m_walking.load(std::memory_order_relaxed));
        return job.untaken.load(std::memory_order_relaxed) < idle;
    }

    void offer(Job &job, Task task)
    {
        std::lock_guard lock(m_mutex);
        addOffer(job, std::move(task));
    }

    // Adds a walking thread's wall and busy time since its last report, at
    // most every few milliseconds unless `now`; now and then the sums decide
    // how many threads may walk.
    void noteLoad(LoadClock &clock, bool now)
    {
        constexpr qint64 kReportNs = 5'000'000;
        constexpr qint64 kDecideNs = 20'000'000;
        const qint64 wall = monotonicNs();
        if (!now && wall - clock.wall < kReportNs)
            return;
        const std::optional<qint64> busy = threadBusyNs();
        if (!busy)
            return; // try again at the next report
        if (clock.busy >= 0) {
            m_busyNs.fetch_add(*busy - clock.busy, std::memory_order_relaxed);
            m_wallNs.fetch_add(wall - clock.wall, std::memory_order_relaxed);
        }
        clock.wall = wall;
        clock.busy = *busy;
        qint64 last = m_lastDecision.load(std::memory_order_relaxed);
        if (wall - last < kDecideNs || !m_lastDecision.compare_exchange_strong(last, wall))
            return;
        const qint64 wallSum = m_wallNs.exchange(0, std::memory_order_relaxed);
        const qint64 busySum = m_busyNs.exchange(0, std::memory_order_relaxed);
        if (wallSum <= 0)
            return;
        double share = double(busySum) / double(wallSum);
        if (s_hasShareOverride.load(std::memory_order_relaxed))
            share = s_shareOverride.load(std::memory_order_relaxed);

        std::lock_guard lock(m_mutex);
        const int target = m_target.load(std::memory_order_relaxed);
        const bool allBusy = m_walking.load(std::memory_order_relaxed) >= target;
        int next = FolderWalker::nextConcurrency(target, share, allBusy, FolderWalker::concurrency());
        while (m_threads.load(std::memory_order_relaxed) < next && startThread()) {
        }
        next = std::min(next, m_threads.load(std::memory_order_relaxed));
        setTarget(next);
    }

    FolderWalker::PoolStats stats()
    {
        std::lock_guard lock(m_mutex);
        return {m_threads.load(std::memory_order_relaxed), m_peakWalking, m_peakTarget, m_threadsWalked};
    }

    void resetStats()
    {
        std::lock_guard lock(m_mutex);
        // The target counts from the next change on: a run starts from the
        // minimum again.
        m_peakWalking = m_walking.load(std::memory_order_relaxed);
        m_peakTarget = 0;
        m_threadsWalked = 0;
        ++m_statsEpoch;
    }

    static WalkPool *existing() { return s_pool.load(std::memory_order_acquire); }

    // Adds a finished run to its measurement. Call with the mutex held (or
    // without one in a serial walk).
    static void merge(Job &job, const Walker &walker)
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
        if (__builtin_add_overflow(job.sum, walker.sum(), &job.sum) && !job.error) {
            job.error = FsError{EOVERFLOW, job.rootPath, FsError::Operation::access};
            job.failed.store(true, std::memory_order_relaxed);
        }
    }

    // Set when the limits change: the next measurement starts from them.
    static inline std::atomic<bool> s_limitsChanged{false};
    static inline std::atomic<bool> s_hasShareOverride{false};
    static inline std::atomic<double> s_shareOverride{0.0};

private:
    // The first threads: as many as may walk at the least.
    WalkPool()
    {
        DescriptorBudget &budget = DescriptorBudget::process();
        const int wanted = FolderWalker::concurrency().minimum;
        int started = 0;
        while (started < wanted && mayStartAnother(started)) {
            const int held = budget.acquire(kWalkerMinimum);
            if (held < kWalkerMinimum || !startHelper()) {
                budget.release(held);
                break;
            }
            ++started;
        }
        m_threads.store(started, std::memory_order_relaxed);
        m_target.store(started, std::memory_order_relaxed);
    }

    // A walking thread holds its minimum of the descriptor budget for good.
    // Threads start only while together they hold at most half of the budget,
    // so that serial measurements always find room for theirs.
    static bool mayStartAnother(int running)
    {
        return (running + 1) * kWalkerMinimum <= DescriptorBudget::process().capacity() / 2;
    }

    // One more thread, if the budget has its minimum to spare now. Call with
    // the mutex held.
    bool startThread()
    {
        const int running = m_threads.load(std::memory_order_relaxed);
        DescriptorBudget &budget = DescriptorBudget::process();
        if (!mayStartAnother(running) || !budget.tryAcquire(kWalkerMinimum))
            return false;
        if (!startHelper()) {
            budget.release(kWalkerMinimum);
            return false;
        }
        m_threads.store(running + 1, std::memory_order_relaxed);
        return true;
    }

    // Back to the least concurrency, with the limits now in force. Call with
    // the mutex held.
    void settle()
    {
        const int minimum = FolderWalker::concurrency().minimum;
        while (m_threads.load(std::memory_order_relaxed) < minimum && startThread()) {
        }
        setTarget(std::min(minimum, m_threads.load(std::memory_order_relaxed)));
        m_busyNs.store(0, std::memory_order_relaxed);
        m_wallNs.store(0, std::memory_order_relaxed);
        m_lastDecision.store(monotonicNs(), std::memory_order_relaxed);
    }

    // Call with the mutex held.
    void setTarget(int target)
    {
        const int before = m_target.exchange(target, std::memory_order_relaxed);
        m_peakTarget = std::max(m_peakTarget, target);
        if (target > before)
            m_wake.notify_all();
    }

    // Call with the mutex held.
    void addOffer(Job &job, Task task)
    {
        if (job.offers.empty()) {
            // Earlier measurements first: their results are wanted first.
            const auto at = std::upper_bound(m_jobs.begin(), m_jobs.end(), job.sequence,
                                             [](quint64 sequence, const Job *j) { return sequence < j->sequence; });
            m_jobs.insert(at, &job);
        }
        job.offers.push_back(std::move(task));
        job.untaken.fetch_add(1, std::memory_order_relaxed);
        m_wake.notify_one();
    }

    // Takes the biggest offered task of the earliest measurement that has
    // one. Call with the mutex held.
    bool take(Job *&job, Task &task)
    {
        if (m_jobs.empty())
            return false;
        Job *first = m_jobs.front();
        const auto biggest = std::max_element(first->offers.begin(), first->offers.end(),
                                              [](const Task &a, const Task &b) { return a.weight < b.weight; });
        task = std::move(*biggest);
        *biggest = std::move(first->offers.back());
        first->offers.pop_back();
        if (first->offers.empty())
            m_jobs.erase(m_jobs.begin());
        first->untaken.fetch_sub(1, std::memory_order_relaxed);
        first->running += 1;
        first->noteThread();
        job = first;
        return true;
    }

    // A thread of our own rather than std::thread, for its stack size.
    bool startHelper()
    {
        pthread_attr_t attributes;
        if (::pthread_attr_init(&attributes) != 0)
            return false;
        ::pthread_attr_setstacksize(&attributes, kWorkerStackSize);
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        const auto body = [](void *pool) -> void * {
            static_cast<WalkPool *>(pool)->helperLoop();
            return nullptr;
        };
        const bool started = ::pthread_create(&thread, &attributes, body, this) == 0;
        ::pthread_attr_destroy(&attributes);
        return started;
    }

    void helperLoop()
    {
#if defined(__linux__)
        ::pthread_setname_np(::pthread_self(), "brushwick-walk");
#endif
        Walker walker(this, kWalkerMinimum);
        quint64 walkedInEpoch = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            Job *job = nullptr;
            Task task;
            // Beyond the target a thread takes nothing new: extras finish
            // what they walk and then wait.
            const int walking = m_walking.load(std::memory_order_relaxed);
            if (walking >= m_target.load(std::memory_order_relaxed) || !take(job, task)) {
                m_waiting.fetch_add(1, std::memory_order_relaxed);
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
            walker.run(*job, std::move(task));
            lock.lock();
            m_walking.fetch_sub(1, std::memory_order_relaxed);
            merge(*job, walker);
            job->running -= 1;
            // Under the mutex: the owner cannot return and destroy the job
            // before this notification is done.
            if (job->done())
                job->changed.notify_all();
            if (m_walking.load(std::memory_order_relaxed) == 0 && m_jobs.empty())
                m_idleSince = monotonicNs();
        }
    }

    // A forked child has none of the walking threads, and a mutex some other
    // thread held at the fork stays locked there: the child starts a pool of
    // its own on first use and leaves the parent's copy alone.
    static void forgetInChild()
    {
        new (&s_creation) std::mutex;
        s_pool.store(nullptr, std::memory_order_relaxed);
    }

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
};

void Walker::run(Job &job, Task task)
{
    m_job = &job;
    m_sum = 0;
    m_stats = {};
    m_error.reset();
    m_depth = 0;
    m_firstOpen = 0;
    m_tokens = m_floor + (task.ownsToken ? 1 : 0);
    m_path = std::move(task.relative);
    if (m_pool)
        m_clock.start();
    if (!job.failed.load(std::memory_order_relaxed) && (!task.isRoot || openRoot(task)))
        push(task.fd, task.dev, task.ino);
    else
        closeFd(task.fd);

    while (m_depth > 0) {
        Frame &frame = m_frames[m_depth - 1];
        if (!frame.listed) {
            frame.listed = true;
            if (!list(frame) || job.failed.load(std::memory_order_relaxed)) {
                closeAll();
                break;
            }
            if (m_pool) {
                m_pool->noteLoad(m_clock, false);
                if (m_pool->wantsWork(job))
                    offerWork();
            }
            continue;
        }
        if (frame.pending.empty()) {
            if (!pop()) {
                closeAll();
                break;
            }
            continue;
        }
        const Pending child = frame.pending.back();
        frame.pending.pop_back();
        const char *name = frame.names.data() + child.nameOffset;
        makeRoom();
        const int fd = openChild(frame.fd, name);
        if (fd < 0) {
            const int code = errno;
            if (isResourceError(code)) {
                fail(code, job.fullPath(childPath(m_path.size(), name, child.nameLength)), FsError::Operation::listFolder);
                closeAll();
                break;
            }
            // Its own entry is counted; what it holds cannot be enumerated.
            continue;
        }
        if (!m_path.empty())
            m_path += '/';
        m_path.append(name, child.nameLength);
        push(fd, child.dev, child.ino); // invalidates `frame`
    }

    // A walking thread's walker lives on: do not let one huge folder pin its
    // memory.
    constexpr size_t kKeep = 64 * 1024;
    for (Frame &frame : m_frames) {
        if (frame.names.capacity() > kKeep || frame.pending.capacity() * sizeof(Pending) > kKeep) {
            frame.names = {};
            frame.pending = {};
        }
    }
    if (m_frames.size() > 1024)
        m_frames = {};
    m_budget.release(m_tokens - m_floor);
    m_tokens = m_floor;
    if (m_pool)
        m_pool->noteLoad(m_clock, true);
}

// The measured path itself: a file or a link measures its own size, a folder
// is opened for the walk. False when there is nothing to walk.
bool Walker::openRoot(Task &task)
{
    const QByteArray bytes = PathCodec::encode(m_job->rootPath);
    // A name cannot hold a NUL byte: such a path names nothing (and must not
    // be cut short to name something else).
    Stats &root = m_job->stats;
    if (bytes.contains('\0')) {
        root.rootError = ENOENT;
        return false;
    }
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0) {
        root.rootError = errno;
        return false; // missing or out of reach: nothing to measure
    }
    root.identity = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    // A file, or a link (never followed: trashing a link frees only the link).
    if (!S_ISDIR(st.st_mode)) {
        m_stats.entries = 1;
        m_sum = quint64(st.st_size);
        return false;
    }
    const int fd = openWaiting(AT_FDCWD, bytes.constData());
    if (fd < 0) {
        const int code = errno;
        root.rootError = code;
        if (isResourceError(code))
            fail(code, m_job->rootPath, FsError::Operation::listFolder);
        return false; // otherwise it cannot be enumerated (or was replaced by a link just now)
    }
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        fail(code, m_job->rootPath, FsError::Operation::readAttributes);
        return false;
    }
    // The folder walked, should it have been replaced since the look above.
    root.identity = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    task.fd = fd;
    task.dev = st.st_dev;
    task.ino = st.st_ino;
    return true;
}

// Makes room, within what this thread holds of the descriptor budget, for
// the descriptor about to be opened: takes one more while the budget has it
// to spare, else closes ancestors (to be reopened through ".." later).
void Walker::makeRoom()
{
    if (m_budget.underPressure())
        shed();
    const int needed = openCount() + 1 + kTransient;
    if (needed <= m_tokens)
        return;
    if (m_tokens < FolderWalker::kMaxOpenFolders && m_budget.tryAcquire(1)) {
        ++m_tokens;
        return;
    }
    while (openCount() + 1 + kTransient > m_tokens && closeShallowest()) {
    }
}

// Someone waits for descriptors, or there were none to be had: keep only the
// folder being listed open and give back everything above the minimum.
void Walker::shed()
{
    while (closeShallowest()) {
    }
    m_budget.release(m_tokens - m_floor);
    m_tokens = m_floor;
}

bool Walker::list(Frame &frame)
{
    const int fd = frame.fd;
    const auto result = m_reader.forEach(fd, [&](const char *name) {
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            fail(code, m_job->fullPath(childPath(m_path.size(), name, std::strlen(name))), FsError::Operation::readAttributes);
            return false;
        }
        ++m_stats.entries;
        if (__builtin_add_overflow(m_sum, quint64(st.st_size), &m_sum)) {
            fail(EOVERFLOW, m_job->rootPath, FsError::Operation::access);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            const size_t length = std::strlen(name);
            frame.pending.push_back({quint32(frame.names.size()), quint32(length), weightOf(st), st.st_dev, st.st_ino});
            frame.names.append(name, length + 1);
        }
        return true;
    });
    if (result == EntryReader::Result::failed) {
        fail(errno, m_job->fullPath(m_path), FsError::Operation::listFolder);
        return false;
    }
    ++m_stats.folders;
    return result == EntryReader::Result::done;
}

void Walker::push(int fd, dev_t dev, ino_t ino)
{
    if (m_frames.size() == m_depth)
        m_frames.emplace_back();
    Frame &frame = m_frames[m_depth++];
    frame.fd = fd;
    frame.dev = dev;
    frame.ino = ino;
    frame.pathLength = m_path.size();
    frame.listed = false;
    frame.names.clear();
    frame.pending.clear();
    m_stats.peakOpenFolders = std::max(m_stats.peakOpenFolders, openCount());
}

// Leaves the top folder for the nearest folder below which work is left,
// dropping the finished ones in between.
bool Walker::pop()
{
    const size_t top = m_depth - 1;
    size_t keep = top; // frames [0, keep) stay
    while (keep > 0 && m_frames[keep - 1].pending.empty())
        --keep;
    if (keep == 0) {
        closeAll();
        return true;
    }
    const size_t target = keep - 1;
    for (size_t i = target + 1; i < top; ++i)
        closeFd(m_frames[i].fd);
    if (m_frames[target].fd < 0 && !reopen(target, top))
        return false;
    closeFd(m_frames[top].fd);
    m_depth = target + 1;
    m_firstOpen = std::min(m_firstOpen, target);
    m_path.resize(m_frames[target].pathLength);
    return true;
}

// Reopens a closed folder through ".." from the open top folder, and checks
// that it is still the folder that was left (the tree may have been moved
// meanwhile).
bool Walker::reopen(size_t target, size_t top)
{
    constexpr size_t kStepsPerCall = 1000; // "../" a thousand times stays below PATH_MAX
    size_t levels = top - target;
    int from = m_frames[top].fd;
    int fd = -1;
    while (levels > 0) {
        const size_t steps = std::min(levels, kStepsPerCall);
        std::string up;
        for (size_t i = 0; i < steps; ++i)
            up += i == 0 ? ".." : "/..";
        const int next = openWaiting(from, up.c_str());
        if (next < 0) {
            const int code = errno;
            if (fd >= 0)
                ::close(fd);
            fail(code, m_job->fullPath(std::string_view(m_path).substr(0, m_frames[target].pathLength)), FsError::Operation::listFolder);
            return false;
        }
        // What the hop started from is not needed any more: never more than
        // two descriptors at a time, as the budget's minimum allows.
        if (fd >= 0)
            ::close(fd);
        else
            closeFd(m_frames[top].fd);
        fd = next;
        from = next;
        levels -= steps;
    }
    struct stat st;
    Frame &frame = m_frames[target];
    if (::fstat(fd, &st) != 0 || st.st_dev != frame.dev || st.st_ino != frame.ino) {
        ::close(fd);
        fail(ENOENT, m_job->fullPath(std::string_view(m_path).substr(0, frame.pathLength)), FsError::Operation::listFolder);
        return false;
    }
    frame.fd = fd;
    ++m_stats.reopened;
    return true;
}

// Opens a folder; while descriptors are short, waits for other walks to
// give some back (counted), and gives up after a while with errno set.
int Walker::openWaiting(int dirFd, const char *path)
{
    for (int waits = 0;;) {
        const int fd = openFolderAt(dirFd, path);
        if (fd >= 0 || !isOutOfDescriptors(errno))
            return fd;
        ++m_stats.outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        if (!waitForDescriptors(waits, errno))
            return -1;
    }
}

int Walker::openChild(int parentFd, const char *name)
{
    for (int waits = 0;;) {
        const int fd = openFolderAt(parentFd, name);
        if (fd >= 0 || !isOutOfDescriptors(errno))
            return fd;
        const int code = errno;
        ++m_stats.outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        // Out of descriptors all the same: give back an ancestor's and try
        // again, or wait for other walks to give back theirs.
        if (closeShallowest()) {
            m_budget.notePressure();
            continue;
        }
        if (!waitForDescriptors(waits, code))
            return -1;
    }
}

// Closes the outermost open folder other than the top one.
bool Walker::closeShallowest()
{
    if (m_firstOpen + 1 >= m_depth)
        return false;
    closeFd(m_frames[m_firstOpen].fd);
    ++m_firstOpen;
    return true;
}

void Walker::closeAll()
{
    for (size_t i = m_firstOpen; i < m_depth; ++i)
        closeFd(m_frames[i].fd);
    m_depth = 0;
    m_firstOpen = 0;
}

// Hands sub-folders not yet started to the idle threads, one each: the
// biggest of the outermost open folder that has any. Keeps at least one for
// itself.
void Walker::offerWork()
{
    while (offerOne() && m_pool->wantsWork(*m_job)) {
    }
}

bool Walker::offerOne()
{
    size_t chosen = m_depth;
    size_t available = 0;
    for (size_t i = m_firstOpen; i < m_depth && available < 2; ++i) {
        if (m_frames[i].pending.empty())
            continue;
        if (chosen == m_depth)
            chosen = i;
        available += m_frames[i].pending.size();
    }
    if (available < 2)
        return false;
    // The descriptor handed over needs a place in the budget of its own; when
    // descriptors are short, the work stays here.
    if (m_budget.underPressure() || !m_budget.tryAcquire(1))
        return false;
    Frame &frame = m_frames[chosen];
    const auto biggest = std::max_element(frame.pending.begin(), frame.pending.end(),
                                          [](const Pending &a, const Pending &b) { return a.weight < b.weight; });
    const Pending child = *biggest;
    const char *name = frame.names.data() + child.nameOffset;
    const int fd = openFolderAt(frame.fd, name);
    if (fd < 0) {
        const int code = errno;
        m_budget.release(1);
        if (isResourceError(code))
            return false; // keep it and walk it here
        *biggest = frame.pending.back();
        frame.pending.pop_back();
        return true; // cannot be enumerated: its own entry is counted already
    }
    *biggest = frame.pending.back();
    frame.pending.pop_back();
    Task task{fd, child.dev, child.ino, childPath(frame.pathLength, name, child.nameLength), child.weight, true};
    ++m_stats.handedOff;
    m_pool->offer(*m_job, std::move(task));
    return true;
}

void Walker::fail(int code, const QString &path, FsError::Operation operation)
{
    if (!m_error)
        m_error = FsError{code, path, operation};
    m_job->failed.store(true, std::memory_order_relaxed);
}

} // namespace

namespace {

// Measures in the calling thread.
FolderWalker::Result measureHere(const QString &path, Stats *stats)
{
    // This thread's minimum, held until the measurement is done; waits while
    // other walks hold the whole budget.
    struct Held {
        DescriptorBudget &budget;
        const int count;
        ~Held() { budget.release(count); }
    } held{DescriptorBudget::process(), DescriptorBudget::process().acquire(kWalkerMinimum)};

    Job job(path, 0);
    Walker walker(nullptr, held.count);
    job.noteThread();
    Task root;
    root.isRoot = true;
    walker.run(job, std::move(root));
    WalkPool::merge(job, walker);
    return job.result(stats);
}

// The limits, as set; zero: not set (the defaults apply).
std::atomic<int> g_minimumSet{0};
std::atomic<int> g_maximumSet{0};

} // namespace

struct FolderWalker::Batch::State {
    QStringList paths;
    qsizetype submitted = 0;
    qsizetype collected = 0;
    WalkPool *pool = nullptr;
    std::deque<std::unique_ptr<Job>> inFlight; // submitted, not collected, in order
};

FolderWalker::Batch::Batch(QStringList paths, Mode mode) : d(std::make_unique<State>())
{
    d->paths = std::move(paths);
    if (mode == Mode::parallel)
        d->pool = WalkPool::instance();
}

FolderWalker::Batch::~Batch()
{
    for (const auto &job : d->inFlight)
        d->pool->abandon(*job);
}

bool FolderWalker::Batch::atEnd() const
{
    return d->collected >= d->paths.size();
}

FolderWalker::Result FolderWalker::Batch::next(Stats *stats)
{
    Q_ASSERT(!atEnd());
    if (atEnd())
        return 0;
    if (!d->pool)
        return measureHere(d->paths.at(d->collected++), stats);
    // As many items under way as threads may walk: enough to keep them all
    // busy however small the items are, and no more (the memory stays flat).
    const qsizetype ahead = std::max(1, concurrency().maximum);
    while (d->submitted < d->paths.size() && d->submitted - d->collected < ahead) {
        auto job = std::make_unique<Job>(d->paths.at(d->submitted++), WalkPool::nextSequence());
        d->pool->submit(*job);
        d->inFlight.push_back(std::move(job));
    }
    const std::unique_ptr<Job> job = std::move(d->inFlight.front());
    d->inFlight.pop_front();
    ++d->collected;
    d->pool->wait(*job);
    return job->result(stats);
}

FolderWalker::Result FolderWalker::folderSize(const QString &path, Mode mode, Stats *stats)
{
    Batch batch({path}, mode);
    return batch.next(stats);
}

quint64 FolderWalker::outOfDescriptorsSoFar()
{
    return g_outOfDescriptors.load(std::memory_order_relaxed);
}

FolderWalker::Mode FolderWalker::defaultMode()
{
    return concurrency().maximum > 1 && WalkPool::instance() ? Mode::parallel : Mode::serial;
}

int FolderWalker::parallelThreads()
{
    return concurrency().minimum;
}

FolderWalker::Concurrency FolderWalker::concurrency()
{
    static const Concurrency defaults = [] {
        const int cores = std::max(1, QThread::idealThreadCount());
        return Concurrency{std::min(cores, 16), std::clamp(4 * cores, 16, 64)};
    }();
    Concurrency limits = defaults;
    if (const int minimum = g_minimumSet.load(std::memory_order_relaxed); minimum > 0)
        limits.minimum = minimum;
    if (const int maximum = g_maximumSet.load(std::memory_order_relaxed); maximum > 0)
        limits.maximum = maximum;
    limits.maximum = std::max(limits.maximum, limits.minimum);
    return limits;
}

void FolderWalker::setConcurrency(Concurrency limits)
{
    g_minimumSet.store(std::max(1, limits.minimum), std::memory_order_relaxed);
    g_maximumSet.store(std::max(1, limits.maximum), std::memory_order_relaxed);
    WalkPool::s_limitsChanged.store(true, std::memory_order_relaxed);
}

int FolderWalker::nextConcurrency(int current, double busyShare, bool allBusy, Concurrency limits)
{
    // How many of the walking threads were running or ready to run, on
    // average, against the threads that keep the cores busy (the minimum):
    // fewer, and some cores idled while the others waited for the disk, so
    // more may walk (if none of them is idle); clearly more, and threads
    // waited for a core, so one fewer. In between the number stays, so that
    // it does not swing with every sample.
    constexpr double kCoresIdle = 0.8;
    constexpr double kCoresOversubscribed = 1.5;
    const double runnable = busyShare * current;
    int next = current;
    if (runnable < kCoresIdle * limits.minimum && allBusy)
        next = current + 2;
    else if (runnable > kCoresOversubscribed * limits.minimum)
        next = current - 1;
    return std::clamp(next, limits.minimum, std::max(limits.minimum, limits.maximum));
}

FolderWalker::PoolStats FolderWalker::poolStats()
{
    WalkPool *pool = WalkPool::existing();
    return pool ? pool->stats() : PoolStats{};
}

void FolderWalker::resetPoolStats()
{
    if (WalkPool *pool = WalkPool::existing())
        pool->resetStats();
}

void FolderWalker::setBusyShareOverride(std::optional<double> share)
{
    WalkPool::s_shareOverride.store(share.value_or(0.0), std::memory_order_relaxed);
    WalkPool::s_hasShareOverride.store(share.has_value(), std::memory_order_relaxed);
}
