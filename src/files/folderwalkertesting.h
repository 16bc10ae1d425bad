#pragma once
// Hooks of the size walker for tests and benchmarks: included by tests/ and
// bench/ only; the program (model/, ui/, cli/, app/) never needs them.

#include "files/folderwalker.h"

#include <QtGlobal>

#include <optional>

namespace FolderWalkerTesting {

// Changes the limits for the measurements that start from now on.
void setConcurrency(FolderWalker::Concurrency limits);

// The walking threads' record.
struct PoolStats {
    int threads = 0;     // walking threads started so far
    int peakWalking = 0; // most threads walking at once since the last reset
    int peakTarget = 0;  // most threads allowed to walk at once, set since the last reset
    int threadsWalked = 0; // threads that walked since the last reset
};
[[nodiscard]] PoolStats poolStats();
void resetPoolStats();
// The busy share to decide by instead of the measured one (none: measure).
void setBusyShareOverride(std::optional<double> share);

// Opens that failed for lack of descriptors in every measurement of the
// process so far (FolderWalker::Stats::outOfDescriptors, summed): none as
// long as the descriptor budget leaves the rest of the program enough.
[[nodiscard]] quint64 outOfDescriptorsSoFar();

} // namespace FolderWalkerTesting
