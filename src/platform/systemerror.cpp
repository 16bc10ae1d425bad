/*
 * Turns an errno value into words. reasonText searches a fixed table and hands the matching key
 * and English text to localizedOr; a code without a row falls through to englishText. That one
 * asks the C library, in whichever form the platform offers, and builds a text from the number
 * when it gets none. It never consults the table, so its wording does not depend on an installed
 * translation.
 */
#include "platform/systemerror.h"

#include "platform/localized.h"
#include "platform/systemapi.h"

#include <cerrno>
#include <cstring>

namespace {

// The reasons the program meets, with their keys in the string table and the
// English text used when no table is installed (the headless report, tests).
struct Reason {
    int code;
    const char *key;
    const char *english;
};

// Searched from the top, the first matching code wins. QT_TRID_NOOP only marks a key for the
// translation tools and leaves the literal as it is; the lookup happens in reasonText, at each
// call.
const Reason kReasons[] = {
    {ENOENT, QT_TRID_NOOP("error.reason.not_found"), "No such file or directory"},
    {EACCES, QT_TRID_NOOP("error.reason.permission_denied"), "Permission denied"},
    {EPERM, QT_TRID_NOOP("error.reason.not_permitted"), "Operation not permitted"},
    {ENOTDIR, QT_TRID_NOOP("error.reason.not_a_folder"), "Not a directory"},
    {EISDIR, QT_TRID_NOOP("error.reason.is_a_folder"), "Is a directory"},
    {ELOOP, QT_TRID_NOOP("error.reason.too_many_links"), "Too many levels of symbolic links"},
    {ENAMETOOLONG, QT_TRID_NOOP("error.reason.name_too_long"), "File name too long"},
    {EIO, QT_TRID_NOOP("error.reason.io_error"), "Input/output error"},
    {ENOSPC, QT_TRID_NOOP("error.reason.no_space"), "No space left on device"},
    {EDQUOT, QT_TRID_NOOP("error.reason.quota_exceeded"), "Disk quota exceeded"},
    {EROFS, QT_TRID_NOOP("error.reason.read_only"), "Read-only file system"},
    {EMFILE, QT_TRID_NOOP("error.reason.too_many_open_files"), "Too many open files"},
    {ENFILE, QT_TRID_NOOP("error.reason.too_many_open_files_in_system"), "Too many open files in system"},
    {ENOMEM, QT_TRID_NOOP("error.reason.out_of_memory"), "Cannot allocate memory"},
    {EBUSY, QT_TRID_NOOP("error.reason.busy"), "Device or resource busy"},
    {EEXIST, QT_TRID_NOOP("error.reason.exists"), "File exists"},
    {ENOTEMPTY, QT_TRID_NOOP("error.reason.not_empty"), "Directory not empty"},
    {EXDEV, QT_TRID_NOOP("error.reason.cross_device"), "Invalid cross-device link"},
    {ENODEV, QT_TRID_NOOP("error.reason.no_device"), "No such device"},
    {ENXIO, QT_TRID_NOOP("error.reason.no_device_or_address"), "No such device or address"},
    {ESTALE, QT_TRID_NOOP("error.reason.stale"), "Stale file handle"},
    {EOVERFLOW, QT_TRID_NOOP("error.reason.overflow"), "Value too large for defined data type"},
    {EINVAL, QT_TRID_NOOP("error.reason.invalid_argument"), "Invalid argument"},
    {EBADF, QT_TRID_NOOP("error.reason.bad_descriptor"), "Bad file descriptor"},
    {ENOTSUP, QT_TRID_NOOP("error.reason.not_supported"), "Operation not supported"},
};

#if !BRUSHWICK_GLIBC_ERROR_TEXTS()
// strerror_r is POSIX's (0 or an error, the text in the buffer) on most
// systems and GNU's (the text itself) with glibc's extensions.
[[maybe_unused]] const char *strerrorText(int result, const char *buffer)
{
    // The type strerror_r returns picks the overload at compile time, which leaves the other one
    // unused. Here a non-zero result means the buffer cannot be relied on, and null sends the
    // caller on to the numbered text.
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char *strerrorText(const char *result, const char *)
{
    // GNU's version may return a fixed string and leave the buffer untouched, so only the returned
    // pointer counts.
    return result;
}
#endif

} // namespace

QString SystemError::reasonText(int code)
{
    for (const Reason &reason : kReasons) {
        if (reason.code == code)
            return localizedOr(reason.key, reason.english);
    }
    return englishText(code);
}

QString SystemError::englishText(int code)
{
#if BRUSHWICK_GLIBC_ERROR_TEXTS()
    // Null for a code glibc does not know, which falls through to the numbered text.
    if (const char *text = ::strerrordesc_np(code))
        return QString::fromUtf8(text);
#else
    // The text may point into this buffer, so it is copied into a QString before the function
    // returns.
    char buffer[256] = {};
    if (const char *text = strerrorText(::strerror_r(code, buffer, sizeof buffer), buffer))
        return QString::fromUtf8(text);
#endif
    // Keeps the number visible, so the result is never empty for an unknown code: 9999 gives
    // "Unknown error 9999".
    return QStringLiteral("Unknown error %1").arg(code);
}
