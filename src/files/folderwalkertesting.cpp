/*
 * Gives tests access to the size walker's process-wide state: the walking threads' record, and the
 * atomics through which a busy share, a wait deadline and a hook are set. The atomics are loaded
 * and stored relaxed, so setting one puts no other memory in order.
 */
#include "files/folderwalkertesting.h"

#include "files/walkdescriptors.h"
#include "files/walkpool.h"

#include <atomic>

using namespace FolderWalkerInternal;

// setConcurrency is beside FolderWalker::concurrency (folderwalker.cpp),
// whose limits it sets.

FolderWalkerTesting::PoolStats FolderWalkerTesting::poolStats()
{
    // With no pool the record is all zeros.
    WalkPool *pool = WalkPool::existing();
    return pool ? pool->stats() : PoolStats{};
}

void FolderWalkerTesting::resetPoolStats()
{
    if (WalkPool *pool = WalkPool::existing())
        pool->resetStats();
}

void FolderWalkerTesting::setBusyShareOverride(std::optional<double> share)
{
    // The flag, not the value, tells whether a share is set: none stores 0.0 with false, while a
    // real share of 0.0 stores true.
    WalkPool::s_shareOverride.store(share.value_or(0.0), std::memory_order_relaxed);
    WalkPool::s_hasShareOverride.store(share.has_value(), std::memory_order_relaxed);
}

quint64 FolderWalkerTesting::outOfDescriptorsSoFar()
{
    return g_outOfDescriptors.load(std::memory_order_relaxed);
}

int FolderWalkerTesting::descriptorsPerListing()
{
    return kTransient;
}

std::chrono::milliseconds FolderWalkerTesting::descriptorWaitDeadline()
{
    return g_descriptorWaitDeadline.load(std::memory_order_relaxed);
}

void FolderWalkerTesting::setDescriptorWaitDeadline(std::chrono::milliseconds deadline)
{
    g_descriptorWaitDeadline.store(deadline, std::memory_order_relaxed);
}

void FolderWalkerTesting::setListedHook(void (*hook)(const char *relative))
{
    g_listedHook.store(hook, std::memory_order_relaxed);
}
