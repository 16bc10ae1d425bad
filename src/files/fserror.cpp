#include "files/fserror.h"

#include <cerrno>
#include <cstring>

namespace {

// The reason in words, as the C library has it (English, not localized: the
// rest of the sentence is English too).
QString reasonText(int code)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    if (const char *text = ::strerrordesc_np(code))
        return QString::fromUtf8(text);
    return QStringLiteral("Unknown error %1").arg(code);
#else
    char buffer[256] = {};
    if (::strerror_r(code, buffer, sizeof buffer) != 0)
        return QStringLiteral("Unknown error %1").arg(code);
    return QString::fromUtf8(buffer);
#endif
}

QString errnoName(int code)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    if (const char *name = ::strerrorname_np(code))
        return QString::fromLatin1(name);
#else
    switch (code) {
    case EPERM: return QStringLiteral("EPERM");
    case ENOENT: return QStringLiteral("ENOENT");
    case EIO: return QStringLiteral("EIO");
    case EBADF: return QStringLiteral("EBADF");
    case ENOMEM: return QStringLiteral("ENOMEM");
    case EACCES: return QStringLiteral("EACCES");
    case EBUSY: return QStringLiteral("EBUSY");
    case EEXIST: return QStringLiteral("EEXIST");
    case ENOTDIR: return QStringLiteral("ENOTDIR");
    case EISDIR: return QStringLiteral("EISDIR");
    case EINVAL: return QStringLiteral("EINVAL");
    case ENFILE: return QStringLiteral("ENFILE");
    case EMFILE: return QStringLiteral("EMFILE");
    case ENOSPC: return QStringLiteral("ENOSPC");
    case EROFS: return QStringLiteral("EROFS");
    case ELOOP: return QStringLiteral("ELOOP");
    case ENAMETOOLONG: return QStringLiteral("ENAMETOOLONG");
    case EOVERFLOW: return QStringLiteral("EOVERFLOW");
    case ESTALE: return QStringLiteral("ESTALE");
    default: break;
    }
#endif
    return QStringLiteral("errno %1").arg(code);
}

} // namespace

QString FsError::description() const
{
    const QString reason = reasonText(code);
    switch (operation) {
    case Operation::listFolder:
        return QStringLiteral("The folder \u201C%1\u201D couldn\u2019t be opened: %2.").arg(path, reason);
    case Operation::readAttributes:
        return QStringLiteral("The attributes of \u201C%1\u201D couldn\u2019t be read: %2.").arg(path, reason);
    case Operation::access:
        break;
    }
    return QStringLiteral("The item \u201C%1\u201D couldn\u2019t be accessed: %2.").arg(path, reason);
}

QString FsError::fullDescription() const
{
    return QStringLiteral("Domain=POSIX Code=%1 (%2) \"%3\" Path=\u201C%4\u201D")
        .arg(QString::number(code), errnoName(code), reasonText(code), path);
}
