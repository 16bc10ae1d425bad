#pragma once
// Hooks of the size walker for tests and benchmarks: included by tests/ and
// bench/ only; the program (model/, ui/, cli/, app/) never needs them.

#include "files/folderwalker.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace FolderWalkerTesting {

// Changes the limits for the measurements that start from now on.
void setConcurrency(FolderWalker::Concurrency limits);

// Where the kernel's device tree is read ("/sys" unless set), to tell
// whether an item's disk spins.
void setDeviceTreeRoot(const QString &root);

// Called on the walking thread with a folder's path below the measured
// folder once the folder is listed, before any of its sub-folders is opened
// (none: not called). For changes to the tree in the middle of a walk.
void setListedHook(void (*hook)(const char *relative));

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

// Descriptors a listing opens for a moment beside its folder's own: none
// where the entries are read with getdents64, one (a duplicate for readdir)
// elsewhere.
[[nodiscard]] int descriptorsPerListing();

// How long an open that keeps failing for lack of descriptors is tried again
// before the measurement fails: two seconds unless set. Tests that run out
// of descriptors on purpose, and do not check the wait itself, shorten it.
[[nodiscard]] std::chrono::milliseconds descriptorWaitDeadline();
void setDescriptorWaitDeadline(std::chrono::milliseconds deadline);

// Sets the deadline for a scope; its end restores the one before (the
// default, unless another scope set one).
class ScopedDescriptorWaitDeadline
{
public:
    explicit ScopedDescriptorWaitDeadline(std::chrono::milliseconds deadline) : m_saved(descriptorWaitDeadline())
    {
        setDescriptorWaitDeadline(deadline);
    }
    ~ScopedDescriptorWaitDeadline() { setDescriptorWaitDeadline(m_saved); }
    ScopedDescriptorWaitDeadline(const ScopedDescriptorWaitDeadline &) = delete;
    ScopedDescriptorWaitDeadline &operator=(const ScopedDescriptorWaitDeadline &) = delete;

private:
    std::chrono::milliseconds m_saved;
};

} // namespace FolderWalkerTesting
