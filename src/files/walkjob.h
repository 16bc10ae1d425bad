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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace FolderWalkerInternal {

using Stats = FolderWalker::Stats;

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

} // namespace FolderWalkerInternal
