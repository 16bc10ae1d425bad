// The rule by which the number of walking threads follows the load
// (FolderWalker::nextConcurrency): a pure function, kept apart from the pool
// that applies it.

#include "files/folderwalker.h"

#include <algorithm>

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
