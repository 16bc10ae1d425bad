// The Trash by QFile::moveToTrash: the system Trash on macOS, and on Linux
// the portable flavour's (BRUSHWICK_PORTABLE), which tests this code there.
#include "platform/trash.h"

#include "platform/exclusiverename.h"
#include "platform/filetime.h"
#include "platform/missingfolder.h"
#include "platform/pathcodec.h"
#include "platform/saferesolve.h"
#include "platform/systemerror.h"
#include "platform/trashtesting.h"
#include "platform/uniquefd.h"

#include <QFile>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::optional<FileIdentity> identityAt(int folder, const char *name)
{
    struct stat st{};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

// The entry's own attributes, its identity and modification time; none when
// they cannot be read (errno says why).
std::optional<struct stat> attributesAt(int folder, const char *name)
{
    struct stat st{};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

// The folder part and the name of an absolute path; none when the path does
// not plainly name an entry in a folder.
struct SplitPath {
    QByteArray folder;
    QByteArray name;
};

std::optional<SplitPath> splitPath(const QByteArray &bytes)
{
    const qsizetype slash = bytes.lastIndexOf('/');
    if (!bytes.startsWith('/') || bytes.contains('\0') || slash == bytes.size() - 1)
        return std::nullopt;
    return SplitPath{slash == 0 ? QByteArray("/") : bytes.left(slash), bytes.mid(slash + 1)};
}

// The folder of `path` reached from "/" step by step, with no link below
// `within`, as a move or a put-back must reach it.
std::expected<UniqueFd, std::pair<int, QString>> reachFolder(const QByteArray &folder, const QByteArray &within)
{
    const auto below = SafeResolve::stepsBelow(within, folder);
    if (!below)
        return std::unexpected(std::pair{EINVAL, QStringLiteral("it does not lie in the developer folder")});
    auto reached = SafeResolve::openFolder(within, *below);
    if (!reached) {
        const SafeResolve::Failure &failure = reached.error();
        QString reason;
        switch (failure.kind) {
        case SafeResolve::Failure::Kind::foreignLink:
            reason = QStringLiteral("its path passes through \u201C%1\u201D, a link that belongs to another user")
                         .arg(PathCodec::decode(failure.path));
            break;
        case SafeResolve::Failure::Kind::linkBelow:
            reason = QStringLiteral("its path passes through \u201C%1\u201D, a link inside the developer folder")
                         .arg(PathCodec::decode(failure.path));
            break;
        case SafeResolve::Failure::Kind::changed:
            reason = QStringLiteral("it changed since it was analysed");
            break;
        case SafeResolve::Failure::Kind::system:
            reason = failure.code == ENOENT
                         ? QStringLiteral("its folder \u201C%1\u201D no longer exists").arg(PathCodec::decode(folder))
                         : SystemError::englishText(failure.code);
            break;
        }
        return std::unexpected(std::pair{failure.code, reason});
    }
    return std::move(*reached);
}

} // namespace

std::expected<TrashedItem, TrashError> moveToTrash(const QString &path, const FileIdentity &expected,
                                                   const QString &within, std::optional<qint64> expectedModifyMSecs)
{
    // The system moves by path, so the check comes just before it: the
    // folder reached step by step, and the object there the one measured.
    const QByteArray bytes = PathCodec::encode(path);
    const auto split = splitPath(bytes);
    if (!split)
        return std::unexpected(trashError(path, EINVAL, QStringLiteral("its path is not plain")));
    const auto folder = reachFolder(split->folder, PathCodec::encode(within));
    if (!folder)
        return std::unexpected(trashError(path, folder.error().first, folder.error().second));
    // Why an entry is not the object to move, if it is not.
    const auto mismatch = [&](const struct stat &st) -> std::optional<QString> {
        if (FileIdentity::of(st) != expected)
            return QStringLiteral("it changed since it was analysed");
        if (expectedModifyMSecs && FileTime::modifyMSecsOf(st) != *expectedModifyMSecs)
            return QStringLiteral("it was modified since it was planned");
        return std::nullopt;
    };
    // No info file of ours here: the one look is the last, just before the move.
    TrashTesting::reach(TrashTesting::Moment::beforeInfo, bytes);
    const auto last = attributesAt(folder->get(), split->name.constData());
    if (!last) {
        const int code = errno;
        return std::unexpected(trashError(path, code, SystemError::englishText(code)));
    }
    if (const auto why = mismatch(*last))
        return std::unexpected(trashError(path, ESTALE, *why));
    TrashTesting::reach(TrashTesting::Moment::beforeRename, bytes);
    QFile file(path);
    if (!file.moveToTrash()) {
        // QFile keeps only the system's reason and its own FileError value,
        // not the errno: the sentence is the one every refusal has, and the
        // full description names QFile's domain.
        QString reason = file.errorString();
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        TrashError error = trashError(path, 0, reason);
        error.fullDescription = QStringLiteral("Error Domain=QFileDevice Code=%1 \"%2\" UserInfo={path=%3}")
                                    .arg(int(file.error()))
                                    .arg(error.description, path);
        return std::unexpected(std::move(error));
    }
    // On success QFile names the item where it now is, in the Trash. It
    // moved whatever stood at the path by then: that must be the object
    // checked, or it goes back where it was, never over anything new there.
    // Where the Trash cannot be looked into (macOS guards it from programs
    // the user has not let in), the move stands as the system made it.
    const QByteArray trashedBytes = PathCodec::encode(file.fileName());
    TrashTesting::reach(TrashTesting::Moment::afterRename, bytes, trashedBytes);
    if (const auto trashed = splitPath(trashedBytes)) {
        UniqueFd trash(::open(trashed->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto there = trash.isValid() ? attributesAt(trash.get(), trashed->name.constData()) : std::nullopt;
        if (there) {
            if (const auto why = mismatch(*there)) {
                const int code =
                    renameExclusive(trash.get(), trashed->name.constData(), folder->get(), split->name.constData());
                if (code == 0)
                    return std::unexpected(trashError(path, ESTALE, *why));
                return std::unexpected(trashError(
                    path, code, leftInTrashReason(*why, code, QStringLiteral("\u201C%1\u201D").arg(file.fileName()))));
            }
        }
    }
    TrashedItem moved;
    moved.originalPath = path;
    moved.trashedPath = file.fileName();
    moved.identity = expected;
    moved.within = within;
    // The folder it went into, as it is now; an unknown one (all zero) makes
    // a later put-back say the item is gone rather than guess.
    if (const auto trashed = splitPath(PathCodec::encode(moved.trashedPath))) {
        UniqueFd trash(::open(trashed->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st{};
        if (trash.isValid() && ::fstat(trash.get(), &st) == 0)
            moved.filesFolder = FileIdentity::of(st);
    }
    return moved;
}

std::expected<void, RestoreError> restoreFromTrash(const TrashedItem &item)
{
    const QString &path = item.originalPath;
    const auto original = splitPath(PathCodec::encode(path));
    const auto trashed = splitPath(PathCodec::encode(item.trashedPath));
    if (!original || !trashed)
        return std::unexpected(
            restoreError(RestoreError::Kind::other, path, EINVAL, QStringLiteral("its path is not plain")));

    // The trash folder it went into, and in it the very object that was moved.
    // A volume's trash that is missing, or another folder in its place, is
    // gone for good only while the volume is mounted: unplugged for a
    // moment, it comes back with the volume.
    // An unknown folder (all zero, see moveToTrash) is never guessed at.
    const bool folderKnown = item.filesFolder != FileIdentity{};
    const auto unreachable = [&path](int code) {
        return std::unexpected(restoreError(RestoreError::Kind::unreachable, path, code,
                                            QStringLiteral("the volume it is on cannot be reached now")));
    };
    UniqueFd trash(::open(trashed->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.isValid()) {
        const int code = errno;
        if (code != ENOENT && code != ENOTDIR)
            return std::unexpected(restoreError(RestoreError::Kind::other, path, code, SystemError::englishText(code)));
        const auto missing = MissingFolder::why(trashed->folder, item.filesFolder.device);
        if (!missing)
            return std::unexpected(restoreError(RestoreError::Kind::other, path, missing.error(),
                                                SystemError::englishText(missing.error())));
        if (folderKnown && *missing == MissingFolder::Why::volumeAway)
            return unreachable(code);
        return std::unexpected(
            restoreError(RestoreError::Kind::gone, path, code, QStringLiteral("it is no longer in the Trash")));
    }
    struct stat trashStat{};
    if (::fstat(trash.get(), &trashStat) != 0) {
        const int code = errno;
        return std::unexpected(restoreError(RestoreError::Kind::other, path, code, SystemError::englishText(code)));
    }
    if (FileIdentity::of(trashStat) != item.filesFolder) {
        if (folderKnown && quint64(trashStat.st_dev) != item.filesFolder.device)
            return unreachable(ENOENT);
        return std::unexpected(
            restoreError(RestoreError::Kind::gone, path, ESTALE, QStringLiteral("it is no longer in the Trash")));
    }
    const auto seen = identityAt(trash.get(), trashed->name.constData());
    if (!seen) {
        const int code = errno;
        if (code == ENOENT)
            return std::unexpected(
                restoreError(RestoreError::Kind::gone, path, code, QStringLiteral("it is no longer in the Trash")));
        return std::unexpected(restoreError(RestoreError::Kind::other, path, code, SystemError::englishText(code)));
    }
    if (*seen != item.identity)
        return std::unexpected(restoreError(RestoreError::Kind::gone, path, ESTALE,
                                            QStringLiteral("another item has taken its place in the Trash")));

    const auto folder = reachFolder(original->folder, PathCodec::encode(item.within));
    if (!folder)
        return std::unexpected(
            restoreError(RestoreError::Kind::other, path, folder.error().first, folder.error().second));

    // Never replaces what stands at its place now.
    if (const int code =
            renameExclusive(trash.get(), trashed->name.constData(), folder->get(), original->name.constData())) {
        if (code == EEXIST)
            return std::unexpected(restoreError(RestoreError::Kind::taken, path, code,
                                                QStringLiteral("something else now stands at its place")));
        if (code == EXDEV)
            return std::unexpected(restoreError(RestoreError::Kind::other, path, code,
                                                QStringLiteral("it is on another file system than its place")));
        return std::unexpected(restoreError(RestoreError::Kind::other, path, code, SystemError::englishText(code)));
    }
    return {};
}
