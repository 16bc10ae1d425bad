#include "platform/filetime.h"

#include <sys/stat.h>

qint64 FileTime::modifyMSecsOf(const struct stat &attributes)
{
#if defined(__APPLE__)
    const struct timespec &mtime = attributes.st_mtimespec;
#else
    const struct timespec &mtime = attributes.st_mtim;
#endif
    // A file system can hold any 64-bit time; dates are shown and written
    // with four-digit years, so anything outside 0001-01-01 .. 9999-12-31 UTC
    // is clamped there (which also keeps the milliseconds below from
    // overflowing).
    constexpr qint64 kFirstSecond = -62135596800; // 0001-01-01T00:00:00Z
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31T23:59:59Z
    const qint64 seconds = qint64(mtime.tv_sec);
    if (seconds < kFirstSecond)
        return kFirstSecond * 1000;
    if (seconds > kLastSecond)
        return kLastSecond * 1000 + 999;
    // Round toward the past, as the seconds are.
    return seconds * 1000 + mtime.tv_nsec / 1000000;
}
