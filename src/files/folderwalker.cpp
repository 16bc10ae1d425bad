#include "files/folderwalker.h"

#include "files/filehelper.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"
#include "platform/queues.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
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

// One sub-folder to walk, handed from thread to thread: its open descriptor
// and its path below the measured folder (for error messages and hand-offs).
struct Task {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string relative;
    quint64 weight = 0;
    bool ownsToken = false; // the descriptor's place in the budget goes with it
};

// One measurement, shared by the threads that take part in it. The fields
// below `untaken` are guarded by the pool's mutex in a parallel walk.
struct Job {
    Job(const QString &root, bool parallel) : rootPath(root), parallel(parallel) {}

    QString rootPath;
    const bool parallel;
    std::atomic<bool> failed{false};
    std::atomic<bool> ownerWaiting{false};
    std::atomic<int> untaken{0};

    quint64 sum = 0;
    std::optional<FsError> error;
    Stats stats;
    std::vector<Task> offers;
    std::vector<std::thread::id> threads;
    int running = 0;
    std::condition_variable changed;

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

    // Walks the task's folder and takes over its descriptor. The result is
    // left in sum(), stats() and error() until the next run.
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

    bool list(Frame &frame);
    bool pop();
    bool reopen(size_t target, size_t top);
    void push(int fd, dev_t dev, ino_t ino);
    int openChild(int parentFd, const char *name);
    void makeRoom();
    void shed();
    bool closeShallowest();
    void closeAll();
    void offerWork();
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
    std::optional<FsError> m_error;
};

// The helper threads shared by every parallel measurement in the process.
// Created on first use and never destroyed (the threads wait for work until
// the process ends).
class WalkPool
{
public:
    // Null when there is nothing to share the work with. Call while holding
    // nothing of the descriptor budget: creating the pool may wait for the
    // helpers' share of it.
    static WalkPool *instance()
    {
        static const int helpers = FolderWalker::parallelThreads() - 1;
        if (helpers <= 0)
            return nullptr;
        WalkPool *pool = s_pool.load(std::memory_order_acquire);
        if (!pool) {
            std::lock_guard lock(s_creation);
            pool = s_pool.load(std::memory_order_relaxed);
            if (!pool) {
                static std::once_flag atFork;
                std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, &WalkPool::forgetInChild); });
                pool = new WalkPool(helpers);
                s_pool.store(pool, std::memory_order_release);
            }
        }
        return pool->m_helpers > 0 ? pool : nullptr;
    }

    // Whether someone is idle and nothing is offered yet: the only time a
    // hand-off pays for itself.
    [[nodiscard]] bool wantsWork(const Job &job) const
    {
        return job.untaken.load(std::memory_order_relaxed) == 0
            && (m_idle.load(std::memory_order_relaxed) > 0 || job.ownerWaiting.load(std::memory_order_relaxed));
    }

    void offer(Job &job, Task task)
    {
        std::lock_guard lock(mutex);
        if (job.offers.empty())
            m_jobs.push_back(&job);
        job.offers.push_back(std::move(task));
        job.untaken.fetch_add(1, std::memory_order_relaxed);
        m_wake.notify_one();
        if (job.ownerWaiting.load(std::memory_order_relaxed))
            job.changed.notify_all();
    }

    // Takes the biggest offered sub-folder, of `only` or of any measurement.
    // Call with the mutex held.
    bool take(Job *only, Job *&job, Task &task)
    {
        Job *best = nullptr;
        size_t bestIndex = 0;
        for (Job *candidate : m_jobs) {
            if (only && candidate != only)
                continue;
            for (size_t i = 0; i < candidate->offers.size(); ++i) {
                if (!best || candidate->offers[i].weight > best->offers[bestIndex].weight) {
                    best = candidate;
                    bestIndex = i;
                }
            }
        }
        if (!best)
            return false;
        task = std::move(best->offers[bestIndex]);
        best->offers.erase(best->offers.begin() + ptrdiff_t(bestIndex));
        if (best->offers.empty())
            m_jobs.erase(std::find(m_jobs.begin(), m_jobs.end(), best));
        best->untaken.fetch_sub(1, std::memory_order_relaxed);
        best->running += 1;
        best->noteThread();
        job = best;
        return true;
    }

    std::mutex mutex;

private:
    // A helper holds its minimum of the descriptor budget for good. Helpers
    // start only while together they hold at most half of the budget, so that
    // the measurements themselves always find room for theirs.
    explicit WalkPool(int helpers)
    {
        DescriptorBudget &budget = DescriptorBudget::process();
        while (m_helpers < helpers && (m_helpers + 1) * kWalkerMinimum <= budget.capacity() / 2) {
            const int held = budget.acquire(kWalkerMinimum);
            if (held < kWalkerMinimum || !startHelper()) {
                budget.release(held);
                break;
            }
            ++m_helpers;
        }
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
        std::unique_lock lock(mutex);
        for (;;) {
            Job *job = nullptr;
            Task task;
            if (!take(nullptr, job, task)) {
                m_idle.fetch_add(1, std::memory_order_relaxed);
                m_wake.wait(lock);
                m_idle.fetch_sub(1, std::memory_order_relaxed);
                continue;
            }
            lock.unlock();
            walker.run(*job, std::move(task));
            lock.lock();
            merge(*job, walker);
            job->running -= 1;
            // Under the mutex: the owner cannot return and destroy the job
            // before this notification is done.
            job->changed.notify_all();
        }
    }

public:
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

private:
    // A forked child has none of the helper threads, and a mutex some other
    // thread held at the fork stays locked there: the child starts a pool of
    // its own on first use and leaves the parent's copy alone.
    static void forgetInChild()
    {
        new (&s_creation) std::mutex;
        s_pool.store(nullptr, std::memory_order_relaxed);
    }

    static inline std::atomic<WalkPool *> s_pool{nullptr};
    static inline std::mutex s_creation;
    int m_helpers = 0;
    std::condition_variable m_wake;
    std::atomic<int> m_idle{0};
    std::vector<Job *> m_jobs; // measurements with offers not taken yet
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
    if (job.failed.load(std::memory_order_relaxed))
        closeFd(task.fd);
    else
        push(task.fd, task.dev, task.ino);

    while (m_depth > 0) {
        Frame &frame = m_frames[m_depth - 1];
        if (!frame.listed) {
            frame.listed = true;
            if (!list(frame) || job.failed.load(std::memory_order_relaxed)) {
                closeAll();
                break;
            }
            if (job.parallel && m_pool && m_pool->wantsWork(job))
                offerWork();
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

    // A helper's walker lives on: do not let one huge folder pin its memory.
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
        int next;
        for (int waits = 0;;) {
            next = openFolderAt(from, up.c_str());
            if (next >= 0 || !isOutOfDescriptors(errno))
                break;
            ++m_stats.outOfDescriptors;
            g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
            if (!waitForDescriptors(waits, errno))
                break;
        }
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

// Hands the biggest sub-folder not yet started, from the outermost open
// folder that has one, to whoever is idle. Keeps at least one for itself.
void Walker::offerWork()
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
        return;
    // The descriptor handed over needs a place in the budget of its own; when
    // descriptors are short, the work stays here.
    if (m_budget.underPressure() || !m_budget.tryAcquire(1))
        return;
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
            return; // keep it and walk it here
        *biggest = frame.pending.back();
        frame.pending.pop_back();
        return; // cannot be enumerated: its own entry is counted already
    }
    *biggest = frame.pending.back();
    frame.pending.pop_back();
    Task task{fd, child.dev, child.ino, childPath(frame.pathLength, name, child.nameLength), child.weight, true};
    ++m_stats.handedOff;
    m_pool->offer(*m_job, std::move(task));
}

void Walker::fail(int code, const QString &path, FsError::Operation operation)
{
    if (!m_error)
        m_error = FsError{code, path, operation};
    m_job->failed.store(true, std::memory_order_relaxed);
}

} // namespace

std::expected<quint64, FsError> FolderWalker::folderSize(const QString &path, Mode mode, Stats *stats)
{
    if (stats)
        *stats = {};
    const QByteArray bytes = PathCodec::encode(path);
    // A name cannot hold a NUL byte: such a path names nothing (and must not
    // be cut short to name something else).
    if (bytes.contains('\0'))
        return 0;

    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return 0; // missing or out of reach: nothing to measure
    // A file, or a link (never followed: trashing a link frees only the link).
    if (!S_ISDIR(st.st_mode)) {
        if (stats)
            stats->entries = 1;
        return quint64(st.st_size);
    }

    // The pool first: creating it may wait for the helpers' share of the
    // descriptor budget, which must not happen while this thread holds some.
    WalkPool *pool = mode == Mode::parallel ? WalkPool::instance() : nullptr;
    // This thread's minimum, held until the measurement is done; waits while
    // other walks hold the whole budget.
    struct Held {
        DescriptorBudget &budget;
        const int count;
        ~Held() { budget.release(count); }
    } held{DescriptorBudget::process(), DescriptorBudget::process().acquire(kWalkerMinimum)};

    quint64 outOfDescriptors = 0;
    int fd;
    for (int waits = 0;;) {
        do
            fd = ::open(bytes.constData(), kFolderFlags);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || !isOutOfDescriptors(errno))
            break;
        ++outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        if (!waitForDescriptors(waits, errno))
            break;
    }
    if (fd < 0) {
        const int code = errno;
        if (stats)
            stats->outOfDescriptors = outOfDescriptors;
        if (isResourceError(code))
            return std::unexpected(FsError{code, path, FsError::Operation::listFolder});
        return 0; // cannot be enumerated (or was replaced by a link just now)
    }
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return std::unexpected(FsError{code, path, FsError::Operation::readAttributes});
    }

    // On the heap, not on this stack: ThreadSanitizer takes the helpers'
    // locked reads of a job for races with whatever this thread's earlier,
    // deeper calls had kept in that stack memory.
    const auto jobHolder = std::make_unique<Job>(path, pool != nullptr);
    Job &job = *jobHolder;
    job.stats.outOfDescriptors = outOfDescriptors;
    Walker walker(pool, held.count);
    job.running = 1;
    job.noteThread();
    walker.run(job, Task{fd, st.st_dev, st.st_ino, {}, 0});

    if (!pool) {
        WalkPool::merge(job, walker);
    } else {
        std::unique_lock lock(pool->mutex);
        WalkPool::merge(job, walker);
        job.running -= 1;
        for (;;) {
            Job *taken = nullptr;
            Task task;
            if (pool->take(&job, taken, task)) {
                lock.unlock();
                walker.run(job, std::move(task));
                lock.lock();
                WalkPool::merge(job, walker);
                job.running -= 1;
                continue;
            }
            if (job.running == 0)
                break;
            job.ownerWaiting.store(true, std::memory_order_relaxed);
            job.changed.wait(lock);
            job.ownerWaiting.store(false, std::memory_order_relaxed);
        }
    }

    if (stats) {
        *stats = job.stats;
        stats->threads = int(job.threads.size());
    }
    if (job.error)
        return std::unexpected(*job.error);
    return job.sum;
}

quint64 FolderWalker::outOfDescriptorsSoFar()
{
    return g_outOfDescriptors.load(std::memory_order_relaxed);
}

FolderWalker::Mode FolderWalker::defaultMode()
{
    return parallelThreads() > 1 ? Mode::parallel : Mode::serial;
}

int FolderWalker::parallelThreads()
{
    static const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    return threads;
}
