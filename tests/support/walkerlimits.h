#pragma once

#include "files/folderwalker.h"
#include "files/folderwalkertesting.h"

#include <optional>

// Sets how many threads may walk at once for a test (a minimum of 0 leaves
// the limits as they are), and what busy share the walking threads are seen
// to have (none: as measured). Restores both at the end of the scope and
// starts the walking threads' record afresh.
class WalkerLimits
{
public:
    explicit WalkerLimits(FolderWalker::Concurrency limits, std::optional<double> busyShare = std::nullopt)
        : m_saved(FolderWalker::concurrency())
    {
        if (limits.minimum > 0)
            FolderWalkerTesting::setConcurrency(limits);
        FolderWalkerTesting::setBusyShareOverride(busyShare);
        FolderWalkerTesting::resetPoolStats();
    }
    ~WalkerLimits()
    {
        FolderWalkerTesting::setConcurrency(m_saved);
        FolderWalkerTesting::setBusyShareOverride(std::nullopt);
    }
    WalkerLimits(const WalkerLimits &) = delete;
    WalkerLimits &operator=(const WalkerLimits &) = delete;

private:
    FolderWalker::Concurrency m_saved;
};
