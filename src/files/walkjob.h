#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/fserror.h"
#include "platform/pathcodec.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace FolderWalkerInternal {

using Stats = FolderWalker::Stats;

// A listed folder whose sub-folders wait on a measurement's shared stack,
// each named relative to it: its descriptor stays open, with its own place in
// the descriptor budget, until the last of them is opened (the last reference
// goes). When descriptors run short an idle one is closed, and opened again
// by its path when one of its sub-folders is taken, checked to be the same
// folder (device and inode).
struct SharedFolder {
    SharedFolder(int fd, dev_t dev, ino_t ino, std::string relative)
        : fd(fd)
        , dev(dev)
        , ino(ino)
        , relative(std::move(relative))
    {}
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;

    // Closes the descriptor unless a thread is opening a sub-folder from it
    // now. True when it closed one.
    bool closeIfIdle();

    std::mutex lock; // guards fd
    int fd;          // -1 while closed; holds a place in the budget while open
    const dev_t dev;
    const ino_t ino;
    const std::string relative; // below the measured folder
};

// One folder to walk, handed from thread to thread. Either a sub-folder of a
// shared folder, by name (`parent`), or a folder already open (`fd`, handed
// to an idle thread). Its path below the measured folder (`relative`) is for
// error messages and hand-offs. A measurement starts with a task for its own
// path (no descriptor yet): the thread that takes it looks at the path and
// opens it.
struct Task {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string relative; // for a shared folder's sub-folder: its name only
    std::shared_ptr<SharedFolder> parent;
    bool ownsToken = false; // the descriptor's place in the budget goes with it
    bool isRoot = false;
};

// One measurement, shared by the threads that take part in it. The fields
// below `untaken` are guarded by the pool's mutex in a parallel walk.
struct Job {
    Job(const QString &root, quint64 sequence) : rootPath(root), sequence(sequence) {}

    QString rootPath;
    const quint64 sequence; // the pool serves earlier measurements first
    // The device the measured item lies on, when its disk spins: then at most
    // two threads walk on that device at once (seeks cost more than what
    // more requests in flight gain). Set before the job is submitted.
    std::optional<dev_t> spinningDevice;
    std::atomic<bool> failed{false}; // failed or abandoned: walks stop early
    std::atomic<int> untaken{0};

    quint64 sum = 0;
    std::optional<FsError> error;
    Stats stats;
    std::vector<Task> offers; // a stack: the most recent is taken first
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

} // namespace FolderWalkerInternal
