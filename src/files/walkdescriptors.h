#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include "platform/systemapi.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The folder descriptors a walk opens and holds, and the wait when there are
// none to be had.
namespace FolderWalkerInternal {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Descriptors a listing opens for a moment beside the folders a walk holds:
// readdir needs a duplicate of the folder's descriptor where there is no
// getdents64.
#if BRUSHWICK_LINUX_API()
constexpr int kTransient = 0;
#else
constexpr int kTransient = 1;
#endif
// What a walking thread needs to make progress at all: the folder it lists
// and the sub-folder it enters (or the parent it goes back to through "..").
constexpr int kWalkerMinimum = 2 + kTransient;

// Failures that say nothing about the folder but about the process or the
// disk. Skipping the folder on one of these would report a smaller size as if
// it were right, so they fail the measurement instead.
inline bool isResourceError(int code)
{
    return code == EMFILE || code == ENFILE || code == ENOMEM || code == EIO;
}

inline int openFolderAt(int dirFd, const char *name)
{
    for (;;) {
        const int fd = ::openat(dirFd, name, kFolderFlags);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

inline void closeFd(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

inline bool isOutOfDescriptors(int code)
{
    return code == EMFILE || code == ENFILE;
}

// Opens that failed for lack of descriptors, in the whole process.
extern std::atomic<quint64> g_outOfDescriptors;

// How long an open that keeps failing for lack of descriptors is tried again
// before the measurement fails, unless a test set another deadline
// (FolderWalkerTesting::setDescriptorWaitDeadline).
constexpr std::chrono::milliseconds kDefaultDescriptorWaitDeadline{2000};
extern std::atomic<std::chrono::milliseconds> g_descriptorWaitDeadline;

// Called with a folder's path below the measured folder once it is listed,
// before any of its sub-folders is opened; for tests (FolderWalkerTesting).
using ListedHook = void (*)(const char *relative);
extern std::atomic<ListedHook> g_listedHook;

// When an open first failed for lack of descriptors: none before.
using DescriptorWaitStart = std::optional<std::chrono::steady_clock::time_point>;

// After an open failed with `code` (EMFILE or ENFILE): other code of the
// process holds descriptors the budget counted on, or other processes hold
// the system's. Asks every walk to keep to its minimum for a while and waits
// a little. False, with errno set back to `code`, once the deadline has
// passed since the first failure (`since`, set by the first call).
bool waitForDescriptors(DescriptorWaitStart &since, int code);

} // namespace FolderWalkerInternal
