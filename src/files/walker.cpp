#include "files/walker.h"

#include "files/filehelper.h"
#include "files/walkdescriptors.h"
#include "files/walkpool.h"
#include "platform/pathcodec.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderWalkerInternal {

namespace {

// An estimate of how much lies below a sub-folder, from its own attributes
// only: the size of a folder's own entry grows with the entries it holds, and
// its link count with the sub-folders it holds (on the file systems where that
// is so; elsewhere the estimate is merely flat).
quint64 weightOf(const struct stat &st)
{
    const quint64 subFolders = st.st_nlink > 2 ? quint64(st.st_nlink) - 2 : 0;
    return quint64(st.st_size) + subFolders * 4096;
}

// A shared folder keeps its path (to be opened again by it) and a handed-off
// task carries its own: below a depth no real tree reaches, a thread walks
// on by itself, so that a hostile tree thousands of levels deep costs memory
// and time in proportion to it, not to its square.
constexpr size_t kMaxSharedPath = 4096;

} // namespace

SharedFolder::~SharedFolder()
{
    if (fd >= 0) {
        ::close(fd);
        DescriptorBudget::process().release(1);
    }
}

bool SharedFolder::closeIfIdle()
{
    std::unique_lock held(lock, std::try_to_lock);
    if (!held.owns_lock() || fd < 0)
        return false;
    ::close(fd);
    fd = -1;
    DescriptorBudget::process().release(1);
    return true;
}

void Walker::run(Job &job, Task task)
{
    m_job = &job;
    m_sum = 0;
    m_stats = {};
    m_error.reset();
    m_depth = 0;
    m_firstOpen = 0;
    m_tokens = m_floor + (task.ownsToken ? 1 : 0);
    const bool failed = job.failed.load(std::memory_order_relaxed);
    if (task.parent) {
        // A shared folder's sub-folder, named relative to it.
        std::shared_ptr<SharedFolder> parent = std::move(task.parent);
        m_path = parent->relative;
        if (!m_path.empty())
            m_path += '/';
        m_path += task.relative;
        if (!failed) {
            const int fd = openShared(*parent, task.relative.c_str());
            if (fd >= 0)
                push(fd, task.dev, task.ino);
        }
    } else {
        m_path = std::move(task.relative);
        if (!failed && (!task.isRoot || openRoot(task)))
            push(task.fd, task.dev, task.ino);
        else
            closeFd(task.fd);
    }

    while (m_depth > 0) {
        Frame &frame = m_frames[m_depth - 1];
        if (!frame.listed) {
            frame.listed = true;
            if (!list(frame) || job.failed.load(std::memory_order_relaxed)) {
                closeAll();
                break;
            }
            if (const ListedHook hook = g_listedHook.load(std::memory_order_relaxed))
                hook(m_path.c_str());
            if (m_pool) {
                m_pool->noteLoad(m_clock, false);
                // Only a folder with nothing of this thread's below it is
                // shared: the folders this thread holds stay a single branch.
                if (m_depth == 1 && frame.pending.size() >= 2 && share(frame))
                    continue;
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
                fail(code, job.fullPath(childPath(m_path.size(), name, child.nameLength)),
                     FsError::Operation::listFolder);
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
}

void Walker::pause()
{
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
    root.identity = FileIdentity::of(st);
    root.modifyDate = FileHelper::modifyDateOf(st);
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
    // The folder walked, should it have been replaced since the look above
    // (never by a link: it is opened without following one).
    root.identity = FileIdentity::of(st);
    root.modifyDate = FileHelper::modifyDateOf(st);
    task.fd = fd;
    task.dev = st.st_dev;
    task.ino = st.st_ino;
    return true;
}

// Puts the listed top folder's sub-folders on the job's shared stack, all but
// the most recent, which this thread walks next (it would take it first
// anyway). The folder's descriptor goes with them, holding a place of its own
// in the budget; while the budget is short (or others wait for it) they stay
// here. False when nothing was shared.
bool Walker::share(Frame &frame)
{
    if (m_path.size() >= kMaxSharedPath || m_budget.underPressure() || m_budget.available() <= m_budget.capacity() / 4
        || !m_budget.tryAcquire(1))
        return false;
    auto shared = std::make_shared<SharedFolder>(frame.fd, frame.dev, frame.ino, m_path);
    frame.fd = -1;
    const Pending last = frame.pending.back();
    frame.pending.pop_back();
    std::vector<Task> tasks;
    tasks.reserve(frame.pending.size());
    for (const Pending &child : frame.pending) {
        Task task;
        task.parent = shared;
        task.relative.assign(frame.names.data() + child.nameOffset, child.nameLength);
        task.dev = child.dev;
        task.ino = child.ino;
        tasks.push_back(std::move(task));
    }
    m_stats.handedOff += tasks.size();
    m_pool->offer(*m_job, std::move(tasks));

    const std::string name(frame.names.data() + last.nameOffset, last.nameLength);
    m_depth = 0;
    m_firstOpen = 0;
    if (!m_path.empty())
        m_path += '/';
    m_path += name;
    const int fd = openShared(*shared, name.c_str());
    if (fd >= 0)
        push(fd, last.dev, last.ino);
    return true;
}

// Opens a sub-folder of a shared folder, opening that again first if it was
// closed to give back its descriptor. -1 when it cannot be opened: when for
// want of descriptors or because the shared folder is not the one listed,
// the measurement has failed; otherwise the sub-folder cannot be enumerated
// (its own entry is counted).
int Walker::openShared(SharedFolder &parent, const char *name)
{
    std::unique_lock held(parent.lock);
    for (DescriptorWaitStart waitingSince;;) {
        int transient = -1;
        int from = parent.fd;
        if (from < 0) {
            // This thread's own minimum covers the folder and the sub-folder;
            // the folder stays open for its other sub-folders only when the
            // budget has room.
            transient = reopenByPath(parent);
            if (transient < 0)
                return -1;
            if (!m_budget.underPressure() && m_budget.tryAcquire(1))
                std::swap(parent.fd, transient);
            from = parent.fd >= 0 ? parent.fd : transient;
        }
        const int fd = openFolderAt(from, name);
        const int code = errno;
        closeFd(transient);
        if (fd >= 0)
            return fd;
        if (!isOutOfDescriptors(code)) {
            if (isResourceError(code))
                fail(code, m_job->fullPath(m_path), FsError::Operation::listFolder);
            errno = code;
            return -1;
        }
        ++m_stats.outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        held.unlock();
        // Shared folders no thread is using give back their descriptors
        // first; then other walks are waited for.
        if (m_pool && m_pool->closeIdleShared()) {
            m_budget.notePressure();
        } else if (!waitForDescriptors(waitingSince, code)) {
            fail(code, m_job->fullPath(m_path), FsError::Operation::listFolder);
            return -1;
        }
        held.lock();
    }
}

// Opens a shared folder closed for want of descriptors again by its path, a
// piece at a time (the path may be longer than the system takes at once),
// and checks that it is still the folder that was listed: whatever the way
// there, only that folder is walked.
int Walker::reopenByPath(const SharedFolder &folder)
{
    const QByteArray root = PathCodec::encode(m_job->rootPath);
    std::string path(root.constData(), size_t(root.size()));
    if (!folder.relative.empty())
        path += '/' + folder.relative;
    const auto failHere = [&](int code) {
        fail(code, m_job->fullPath(folder.relative), FsError::Operation::listFolder);
        return -1;
    };
    constexpr size_t kPiece = 3000; // well below PATH_MAX; a name is at most 255 bytes
    int fd = -1;
    for (size_t at = 0; at < path.size();) {
        size_t end = path.size();
        if (end - at > kPiece) {
            end = path.rfind('/', at + kPiece);
            if (end == std::string::npos || end <= at)
                return failHere(ENAMETOOLONG);
        }
        const std::string piece = path.substr(at, end - at);
        const int next = openWaiting(fd >= 0 ? fd : AT_FDCWD, piece.c_str());
        const int code = errno;
        closeFd(fd);
        if (next < 0)
            return failHere(code);
        fd = next;
        at = end + 1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != folder.dev || st.st_ino != folder.ino) {
        ::close(fd);
        return failHere(ENOENT);
    }
    ++m_stats.reopened;
    return fd;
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
    bool delivered = false;
    const auto entry = [&](const char *name) {
        delivered = true;
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            fail(code, m_job->fullPath(childPath(m_path.size(), name, std::strlen(name))),
                 FsError::Operation::readAttributes);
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
    };
    auto result = m_reader.forEach(fd, entry);
    // Where a listing opens a descriptor of its own (kTransient), there may
    // be none to be had before any entry is read: then it goes as an open
    // does, giving back an ancestor's or waiting for other walks to give back
    // theirs.
    DescriptorWaitStart waitingSince;
    while (kTransient > 0 && result == EntryReader::Result::failed && !delivered && isOutOfDescriptors(errno)) {
        const int code = errno;
        ++m_stats.outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        if (closeShallowest())
            m_budget.notePressure();
        else if (!waitForDescriptors(waitingSince, code))
            break;
        result = m_reader.forEach(fd, entry);
    }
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
            fail(code, m_job->fullPath(std::string_view(m_path).substr(0, m_frames[target].pathLength)),
                 FsError::Operation::listFolder);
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
        fail(ENOENT, m_job->fullPath(std::string_view(m_path).substr(0, frame.pathLength)),
             FsError::Operation::listFolder);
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
    for (DescriptorWaitStart waitingSince;;) {
        const int fd = openFolderAt(dirFd, path);
        if (fd >= 0 || !isOutOfDescriptors(errno))
            return fd;
        ++m_stats.outOfDescriptors;
        g_outOfDescriptors.fetch_add(1, std::memory_order_relaxed);
        if (!waitForDescriptors(waitingSince, errno))
            return -1;
    }
}

int Walker::openChild(int parentFd, const char *name)
{
    for (DescriptorWaitStart waitingSince;;) {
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
        if (!waitForDescriptors(waitingSince, code))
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
    if (available < 2 || m_frames[chosen].pathLength >= kMaxSharedPath)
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
    Task task;
    task.fd = fd;
    task.dev = child.dev;
    task.ino = child.ino;
    task.relative = childPath(frame.pathLength, name, child.nameLength);
    task.ownsToken = true;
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

} // namespace FolderWalkerInternal
