#include "platform/trash.h"

#include "platform/pathcodec.h"
#include "platform/saferesolve.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>


std::expected<void, TrashError> moveToTrash(const QString &path, const FileIdentity &expected, const QString &within)
{
    // The system moves by path, so the check comes just before it: the
    // folder reached step by step, and the object there the one measured.
    const QByteArray bytes = PathCodec::encode(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    if (!bytes.startsWith('/') || bytes.contains('\0') || slash == bytes.size() - 1)
        return std::unexpected(trashError(path, EINVAL, QStringLiteral("its path is not plain")));
    // The item's folder must lie in `within`; below it no link is followed.
    const QByteArray anchor = PathCodec::encode(within);
    const auto below = SafeResolve::stepsBelow(anchor, slash == 0 ? QByteArray() : bytes.left(slash));
    if (!below)
        return std::unexpected(trashError(path, EINVAL, QStringLiteral("it does not lie in the developer folder")));
    const auto folder = SafeResolve::openFolder(anchor, *below);
    if (!folder) {
        const int code = folder.error().code;
        return std::unexpected(trashError(path, code, folder.error().kind == SafeResolve::Failure::Kind::system
                                                       ? QString::fromLocal8Bit(std::strerror(code))
                                                       : QStringLiteral("it changed since it was analysed")));
    }
    struct stat st {};
    if (::fstatat(folder->get(), bytes.mid(slash + 1).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(trashError(path, errno, QString::fromLocal8Bit(std::strerror(errno))));
    if (FileIdentity{quint64(st.st_dev), quint64(st.st_ino)} != expected)
        return std::unexpected(trashError(path, ESTALE, QStringLiteral("it changed since it was analysed")));

    QFile file(path);
    if (file.moveToTrash())
        return {};
    // QFile keeps only a sentence; the code is its FileError value.
    TrashError error;
    error.description = file.errorString();
    error.fullDescription = QStringLiteral("Error Domain=QFileDevice Code=%1 \"%2\" UserInfo={path=%3}")
                                .arg(int(file.error()))
                                .arg(error.description, path);
    return std::unexpected(std::move(error));
}
