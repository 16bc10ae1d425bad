/*
 * Reads the calling thread's busy time, from the kernel's scheduler statistics where they are
 * readable and otherwise from the thread's CPU clock. The result is a running total, so it is the
 * difference between two readings on the same thread that tells a share.
 */
#include "files/loadclock.h"

#include "platform/systemapi.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace FolderWalkerInternal {

std::optional<qint64> threadBusyNs()
{
#if BRUSHWICK_LINUX_API()
    static const bool hasSchedstat = ::access("/proc/thread-self/schedstat", R_OK) == 0;
    if (hasSchedstat) {
        // "<time on a core> <time waiting for one> <timeslices>"
        const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        // No fallback to the CPU clock here: it leaves out the wait for a core, so readings from
        // both could not be compared.
        if (fd < 0)
            return std::nullopt;
        char text[96];
        const ssize_t n = ::read(fd, text, sizeof text);
        ::close(fd);
        quint64 running = 0;
        quint64 waiting = 0;
        // A failed read (-1) becomes an empty range, which the parser rejects.
        const char *end = text + std::max<ssize_t>(n, 0);
        const auto first = std::from_chars(text, end, running);
        if (first.ec != std::errc() || first.ptr == end)
            return std::nullopt;
        // The check above ensures a character is left to skip, the space.
        if (std::from_chars(first.ptr + 1, end, waiting).ec != std::errc())
            return std::nullopt;
        return qint64(running + waiting);
    }
#endif
    struct timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return std::nullopt;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace FolderWalkerInternal
