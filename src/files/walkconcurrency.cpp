// The rule by which the number of walking threads follows the load
// (FolderWalker::nextConcurrency): a pure function, kept apart from the pool
// that applies it.

#include "files/folderwalker.h"

#include <algorithm>

int FolderWalker::nextConcurrency(int current, double busyShare, bool allBusy, Concurrency limits)
{
    // How many of the walking threads were running or ready to run, on
    // average, against the threads that keep the cores busy (the minimum).
    // More may walk (if none of them is idle) while some cores idled because
    // the threads waited for the disk, and also while each thread spends a
    // good part of its time waiting for the disk though the cores look busy:
    // a disk that is slow to answer one request (a cold cache, a network)
    // answers many at once nearly as fast, so more requests in flight pay.
    // Twice as many while they mostly wait, so that a slow disk gets its
    // requests in flight soon. One fewer once threads mostly wait for a
    // core, clearly more of them than there are. In between the number
    // stays, so that it does not swing with every sample.
    constexpr double kCoresIdle = 0.9;
    constexpr double kWaitsForTheDisk = 0.85;
    constexpr double kWantsACore = 0.9;
    constexpr double kMostlyWaiting = 0.5;
    constexpr double kCoresOversubscribed = 1.5;
    const double runnable = busyShare * current;
    int next = current;
    if ((runnable < kCoresIdle * limits.minimum || busyShare < kWaitsForTheDisk) && allBusy)
        next = busyShare < kMostlyWaiting ? 2 * current : current + 2;
    else if (busyShare >= kWantsACore && runnable > kCoresOversubscribed * limits.minimum)
        next = current - 1;
    return std::clamp(next, limits.minimum, std::max(limits.minimum, limits.maximum));
}
