#pragma once

#include "files/fserror.h"

#include <QString>

#include <expected>

// The size walk behind FileHelper::folderSize: the sum of st_size of every
// item below a folder, read with system calls relative to open folder
// descriptors.
//
// - No recursion: an explicit stack of folders, so depth costs heap, not stack.
// - A bounded number of open folders per walking thread, and one budget of
//   descriptors for all walking threads of the process together, sized from
//   the open-file limit (DescriptorBudget). A thread that finds the budget
//   spent closes its outermost folders and goes on with two; one that has
//   not started yet waits for its two. A folder whose descriptor was closed
//   is reopened through ".." from its child and checked to be the same
//   folder (device and inode).
// - Running out of descriptors or memory fails the measurement (after
//   waiting a while for descriptors): it never passes for a smaller size.
// - No path lists: only the sub-folders still to visit on the current branch
//   are remembered, so memory does not grow with the number of files.
// - Optionally shared with a small pool of helper threads: whenever a helper
//   is idle, a walker hands it the biggest sub-folder it has not started yet.
//   The sum is the same as the serial walk's; only the time changes.
class FolderWalker
{
public:
    enum class Mode { serial, parallel };

    // What one measurement did; for tests and the benchmark.
    struct Stats {
        quint64 entries = 0;     // items whose attributes were read
        quint64 folders = 0;     // folders listed
        quint64 reopened = 0;    // folders reopened after being closed to stay in bound
        quint64 handedOff = 0;   // sub-folders handed to another thread
        quint64 outOfDescriptors = 0; // opens that failed for lack of descriptors and were tried again
        int peakOpenFolders = 0; // most folder descriptors one walking thread held at once
        int threads = 0;         // threads that took part
    };

    // Folder descriptors one walking thread keeps open at most, when the
    // process's descriptor budget has them to spare.
    static constexpr int kMaxOpenFolders = 64;

    [[nodiscard]] static std::expected<quint64, FsError> folderSize(const QString &path, Mode mode, Stats *stats = nullptr);
    [[nodiscard]] static std::expected<quint64, FsError> folderSize(const QString &path)
    {
        return folderSize(path, defaultMode());
    }

    // Opens that failed for lack of descriptors in every measurement of the
    // process so far (Stats::outOfDescriptors, summed): none as long as the
    // descriptor budget leaves the rest of the program enough.
    [[nodiscard]] static quint64 outOfDescriptorsSoFar();

    // Parallel when helper threads are available.
    [[nodiscard]] static Mode defaultMode();
    // Threads a parallel walk may use, the calling thread included.
    [[nodiscard]] static int parallelThreads();
};
