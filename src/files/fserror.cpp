/*
 * Turns a failed call's errno, path and operation into text. One form is the localized sentence
 * for users, where the operation picks the wording and SystemError supplies the reason; the other
 * is an English diagnostic line that adds the symbolic errno name. Nothing is kept between calls,
 * so the texts depend on the value's fields and, for the localized ones, the language.
 */
#include "files/fserror.h"

#include "platform/localized.h"
#include "platform/systemapi.h"
#include "platform/systemerror.h"

#include <cerrno>
#include <cstring>

namespace {

QString errnoName(int code)
{
#if BRUSHWICK_GLIBC_ERROR_TEXTS()
    // A null name means the C library does not know the code; it then falls through to the numeric
    // form at the end.
    if (const char *name = ::strerrorname_np(code))
        return QString::fromLatin1(name);
#else
    // Without the library's lookup just these codes get a name; others end as their number, so
    // 9999 gives "errno 9999".
    switch (code) {
    case EPERM:
        return QStringLiteral("EPERM");
    case ENOENT:
        return QStringLiteral("ENOENT");
    case EIO:
        return QStringLiteral("EIO");
    case EBADF:
        return QStringLiteral("EBADF");
    case ENOMEM:
        return QStringLiteral("ENOMEM");
    case EACCES:
        return QStringLiteral("EACCES");
    case EBUSY:
        return QStringLiteral("EBUSY");
    case EEXIST:
        return QStringLiteral("EEXIST");
    case ENOTDIR:
        return QStringLiteral("ENOTDIR");
    case EISDIR:
        return QStringLiteral("EISDIR");
    case EINVAL:
        return QStringLiteral("EINVAL");
    case ENFILE:
        return QStringLiteral("ENFILE");
    case EMFILE:
        return QStringLiteral("EMFILE");
    case ENOSPC:
        return QStringLiteral("ENOSPC");
    case EROFS:
        return QStringLiteral("EROFS");
    case ELOOP:
        return QStringLiteral("ELOOP");
    case ENAMETOOLONG:
        return QStringLiteral("ENAMETOOLONG");
    case EOVERFLOW:
        return QStringLiteral("EOVERFLOW");
    case ESTALE:
        return QStringLiteral("ESTALE");
    default:
        break;
    }
#endif
    return QStringLiteral("errno %1").arg(code);
}

} // namespace

QString FsError::description() const
{
    // One pass over both arguments, so a "%2" in the path stays as it is.
    const QString reason = SystemError::reasonText(code);
    switch (operation) {
    case Operation::listFolder:
        return localizedOr(QT_TRID_NOOP("error.list_folder"), "The folder \u201C%1\u201D couldn\u2019t be opened: %2.")
            .arg(path, reason);
    case Operation::readAttributes:
        return localizedOr(QT_TRID_NOOP("error.read_attributes"),
                           "The attributes of \u201C%1\u201D couldn\u2019t be read: %2.")
            .arg(path, reason);
    // Leaves the switch for the general sentence below, which thus also serves as the fallback and
    // gives every path a return.
    case Operation::access:
        break;
    }
    return localizedOr(QT_TRID_NOOP("error.access"), "The item \u201C%1\u201D couldn\u2019t be accessed: %2.")
        .arg(path, reason);
}

QString FsError::reasonDescription(int code)
{
    return SystemError::reasonText(code);
}

QString FsError::systemReasonText(int code)
{
    return SystemError::englishText(code);
}

// The code is made a string first so that all four arguments go through one multi-argument arg()
// call, which leaves a "%1" inside the path untouched. Code 2 with path /x starts "Domain=POSIX
// Code=2 (ENOENT)".
QString FsError::fullDescription() const
{
    // Diagnostics stay in English, whatever the language of the window.
    return QStringLiteral("Domain=POSIX Code=%1 (%2) \"%3\" Path=\u201C%4\u201D")
        .arg(QString::number(code), errnoName(code), SystemError::englishText(code), path);
}
