#pragma once

#include "files/fserror.h"
#include "platform/fileidentity.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>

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
// - Optionally walked by the process's walking threads, which every parallel
//   measurement shares: a thread that lists a folder puts its sub-folders on
//   the measurement's shared stack (the folder's descriptor, shared, plus
//   their names) and walks the most recent itself; the others take the most
//   recent from the stack, so the walk stays depth first and every thread
//   has work as long as any is left. While the descriptor budget is short a
//   thread walks its sub-folders itself. The sum is the same as the serial
//   walk's; only the time changes.
// - As many threads walk at once as there are cores while they keep the
//   cores busy; while they wait for the disk (a cold cache, a network), more
//   join in, up to a cap, as long as none of them is idle. On a disk that
//   spins, at most two walk at once.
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
        // The measured item itself: the object that was measured (none when
        // it could not be looked at), and the errno when it could not be
        // looked at or, being a folder, opened for listing. The size is 0
        // then, for want of anything read, not because the item is empty.
        std::optional<FileIdentity> identity;
        int rootError = 0;
        // The measured item's own modification time, read with its identity
        // and as FileHelper::itemModifyDate gives it; none when it could not
        // be looked at.
        std::optional<QDateTime> modifyDate;
    };

    // Folder descriptors one walking thread keeps open at most, when the
    // process's descriptor budget has them to spare.
    static constexpr int kMaxOpenFolders = 64;

    using Result = std::expected<quint64, FsError>;

    [[nodiscard]] static Result folderSize(const QString &path, Mode mode, Stats *stats = nullptr);
    [[nodiscard]] static Result folderSize(const QString &path) { return folderSize(path, defaultMode()); }

    // Measures a list of items, several at a time on the walking threads,
    // and hands the sizes back in the list's order, each as folderSize would
    // give it. Used by one thread. Items not yet asked for when the batch is
    // destroyed are abandoned (their walks stop early).
    class Batch
    {
    public:
        explicit Batch(QStringList paths, Mode mode = defaultMode());
        ~Batch();
        Q_DISABLE_COPY_MOVE(Batch)

        [[nodiscard]] bool atEnd() const;
        // The next item's size; waits until it is measured.
        [[nodiscard]] Result next(Stats *stats = nullptr);

    private:
        struct State;
        std::unique_ptr<State> d;
    };

    // How many threads walk at once: `minimum` while they keep the cores
    // busy, and up to `maximum` while they mostly wait.
    struct Concurrency {
        int minimum = 1;
        int maximum = 1;
    };
    // The process's limits: the core count (at most 16), and eight times that
    // but at least 32 and at most 64 (a cold disk or a network answers many
    // requests at once far faster than one by one).
    [[nodiscard]] static Concurrency concurrency();
    // The next number of walking threads, from the present one, the share of
    // their time the walking threads lately spent running or ready to run
    // (not waiting for the disk), and whether none of them is idle: more
    // while the cores idle because the threads wait and none is idle, fewer
    // while more of them want a core than there are.
    [[nodiscard]] static int nextConcurrency(int current, double busyShare, bool allBusy, Concurrency limits);

    // Parallel when walking threads can be started.
    [[nodiscard]] static Mode defaultMode();
    // Threads a parallel walk uses while they keep the cores busy.
    [[nodiscard]] static int parallelThreads();
};
