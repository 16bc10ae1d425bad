// The freedesktop.org Trash, done here rather than through GIO: GIO moves the
// item even when it could not write the item's .trashinfo (a full disk), so
// the item ends up in the Trash with an empty info file that no tool can
// restore and that emptying the Trash deletes. Here the info file is written
// and flushed first and the item is moved only after that; if the move fails
// the info file goes again. Either the item stays where it was, or it is in
// the Trash with a complete .trashinfo.
//
// This file moves items and puts them back; which trash folder is used is
// trashfolders_linux.cpp's, and the info text and trash names trashtext.cpp's.

#include "platform/trash.h"

#include "platform/filetime.h"
#include "platform/missingfolder.h"
#include "platform/pathcodec.h"
#include "platform/saferesolve.h"
#include "platform/systemerror.h"
#include "platform/trashfolders_linux.h"
#include "platform/trashtesting.h"
#include "platform/trashtext.h"
#include "platform/uniquefd.h"

#include <QByteArray>

#include <cerrno>
#include <ctime>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fd = UniqueFd;
using TrashFolders::cannotReach;
using TrashFolders::Failure;
using TrashFolders::quoted;
using TrashFolders::systemFailure;
using TrashFolders::TrashFolder;
using TrashText::ItemPath;
using TrashText::kInfoSuffix;
using TrashText::kInfoSuffixLength;

// ---- Moving -----------------------------------------------------------------

// The local time now, as DeletionDate holds it.
QByteArray deletionDateNow()
{
    // The precise clock: time() may lag behind it by a tick at a second's
    // turn, and the date would then come before the move.
    struct timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const std::time_t now = clock.tv_sec;
    struct tm local{};
    if (!::localtime_r(&now, &local))
        return QByteArrayLiteral("9999-12-31T23:59:59");
    return TrashText::deletionDate(local);
}

// Writes all of `data`, then flushes it to the disk and closes: a full disk
// or a quota shows up here, wherever the file system reports it.
int writeAndClose(Fd fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd.get(), p, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += written;
        left -= written;
    }
    if (::fsync(fd.get()) != 0)
        return errno;
    if (::close(fd.release()) != 0 && errno != EINTR)
        return errno;
    return 0;
}

// Moves without ever replacing an entry that appeared in the meantime.
int renameNoReplace(int fromDir, const QByteArray &from, int toDir, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // The file system has no such rename; check, then move.
#endif
    struct stat st{};
    if (::fstatat(toDir, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(fromDir, from.constData(), toDir, to.constData()) == 0 ? 0 : errno;
}

qsizetype nameLimit(int dirFd)
{
    const long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

// What the entry must still be when it moves: the object checked (and, for
// a planned move, with the planned modification time). Asked just before the
// rename and again of what the rename put into the Trash.
using EntryCheck = std::function<std::optional<Failure>(const struct stat &)>;

// Puts back an entry that turned out not to be the object checked: another
// one took its name between the check and the rename (a build tool replacing
// a folder in place). Never over anything that took the name since; then it
// stays in the Trash with its info file, restorable, and the failure says
// exactly where it is.
Failure putBackMismatch(TrashFolder &trash, const QByteArray &name, const QByteArray &infoName, int folderFd,
                        const ItemPath &item, Failure mismatch)
{
    const int code = renameNoReplace(trash.files.get(), name, folderFd, item.name);
    if (code == 0) {
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        return mismatch;
    }
    return Failure{code, leftInTrashReason(mismatch.reason, code, quoted(trash.location + "/files/" + name))};
}

// Moves the item into `trash`; its name in files/ on success.
std::expected<QByteArray, Failure> moveInto(TrashFolder &trash, int folderFd, const ItemPath &item,
                                            const QByteArray &infoPath, const EntryCheck &check)
{
    const QByteArray data = TrashText::infoText(infoPath, deletionDateNow());
    // Names of up to 255 bytes are allowed, but the info file adds ".trashinfo".
    const qsizetype limit = qMin(nameLimit(trash.info.get()) - kInfoSuffixLength, nameLimit(trash.files.get()));
    constexpr int kAttempts = 10000;
    const QByteArray itemPath = item.full();
    TrashTesting::reach(TrashTesting::Moment::beforeInfo, itemPath);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        QByteArray name = TrashText::trashName(item.name, attempt, limit);
        struct stat st{};
        if (::fstatat(trash.files.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT)
            return std::unexpected(systemFailure(errno));
        // The info file is made exclusively: it reserves the name.
        const QByteArray infoName = name + kInfoSuffix;
        Fd info(::openat(trash.info.get(), infoName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC,
                         0600));
        if (!info.isValid()) {
            const int code = errno;
            if (code == EEXIST)
                continue;
            return std::unexpected(
                Failure{code, QStringLiteral("its trash information cannot be made in %1: %2")
                                  .arg(quoted(trash.location + "/info"), SystemError::englishText(code))});
        }
        if (const int code = writeAndClose(std::move(info), data)) {
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            return std::unexpected(
                Failure{code, QStringLiteral("its trash information cannot be written in %1: %2")
                                  .arg(quoted(trash.location + "/info"), SystemError::englishText(code))});
        }
        ::fsync(trash.info.get());

        // The last look before the rename: writing and flushing the info file
        // takes long enough for the entry to be replaced meanwhile.
        if (::fstatat(folderFd, item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            return std::unexpected(systemFailure(code));
        }
        if (auto refused = check(st)) {
            ::unlinkat(trash.info.get(), infoName.constData(), 0);
            return std::unexpected(std::move(*refused));
        }
        TrashTesting::reach(TrashTesting::Moment::beforeRename, itemPath);
        const int code = renameNoReplace(folderFd, item.name, trash.files.get(), name);
        if (code == 0) {
            TrashTesting::reach(TrashTesting::Moment::afterRename, itemPath, trash.location + "/files/" + name);
            // Whatever stood at the name was moved: it must be the object
            // checked. The Trash's files/ is the user's own, so what is there
            // now is what the rename took.
            if (::fstatat(trash.files.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                const int looked = errno;
                return std::unexpected(Failure{
                    looked, QStringLiteral("it was moved to the Trash as %1, but cannot be checked there: %2")
                                .arg(quoted(trash.location + "/files/" + name), SystemError::englishText(looked))});
            }
            if (auto mismatch = check(st)) {
                return std::unexpected(putBackMismatch(trash, name, infoName, folderFd, item, std::move(*mismatch)));
            }
            return name;
        }
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        if (code == EEXIST)
            continue; // the name was taken in files/ meanwhile
        if (code == EXDEV)
            return std::unexpected(Failure{
                code, QStringLiteral("it cannot be moved to %1 on another file system").arg(quoted(trash.location))});
        // The one reason a rename gives EINVAL here: the item is a folder
        // the trash lies in, which cannot go into itself.
        if (code == EINVAL)
            return std::unexpected(
                Failure{code, QStringLiteral("it holds the trash folder %1").arg(quoted(trash.location))});
        return std::unexpected(systemFailure(code));
    }
    return std::unexpected(
        Failure{EEXIST, QStringLiteral("no free name is left for it in %1").arg(quoted(trash.location))});
}

Failure changedFailure()
{
    return {ESTALE, QStringLiteral("it changed since it was analysed")};
}

Failure modifiedFailure()
{
    return {ESTALE, QStringLiteral("it was modified since it was planned")};
}

// Why the item's folder could not be reached step by step.
Failure reachFailure(const SafeResolve::Failure &failure)
{
    switch (failure.kind) {
    case SafeResolve::Failure::Kind::foreignLink:
        return {failure.code, QStringLiteral("its path passes through %1, a link that belongs to another user")
                                  .arg(quoted(failure.path))};
    case SafeResolve::Failure::Kind::linkBelow:
        return {
            failure.code,
            QStringLiteral("its path passes through %1, a link inside the developer folder").arg(quoted(failure.path))};
    case SafeResolve::Failure::Kind::changed:
        return {failure.code, changedFailure().reason};
    case SafeResolve::Failure::Kind::system:
        break;
    }
    return systemFailure(failure.code);
}

std::optional<FileIdentity> identityOfOpen(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

// Where trashItem put the item.
struct Moved {
    QByteArray trashedPath;
    QByteArray infoPath;
    FileIdentity filesFolder;
    FileIdentity infoFolder;
    QByteArray recordedPath;
};

std::expected<Moved, Failure> trashItem(const QByteArray &bytes, const FileIdentity &expected, const QByteArray &within,
                                        std::optional<qint64> expectedModifyMSecs)
{
    const auto item = TrashText::splitItemPath(bytes);
    if (!item)
        return std::unexpected(Failure{EINVAL, item.error()});
    const auto below = SafeResolve::stepsBelow(within, item->folder);
    if (!below)
        return std::unexpected(
            Failure{EINVAL, QStringLiteral("it does not lie in the developer folder %1").arg(quoted(within))});
    // Everything below goes through the folder opened here, reached with no
    // link below the developer folder and none of someone else's above it,
    // so the item moved is the one looked at. The item itself is never followed: a link goes
    // as a link.
    auto reached = SafeResolve::openFolder(within, *below);
    if (!reached)
        return std::unexpected(reachFailure(reached.error()));
    const Fd folder = std::move(*reached);
    struct stat itemStat{}, folderStat{};
    if (::fstatat(folder.get(), item->name.constData(), &itemStat, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(systemFailure(errno));
    // Not the object that was measured: something else stands at its path
    // now, or its folder is another one than before. Checked here, before
    // anything is written, and again as the last step before the rename.
    const EntryCheck check = [&](const struct stat &st) -> std::optional<Failure> {
        if (FileIdentity::of(st) != expected)
            return changedFailure();
        if (expectedModifyMSecs && FileTime::modifyMSecsOf(st) != *expectedModifyMSecs)
            return modifiedFailure();
        return std::nullopt;
    };
    if (auto refused = check(itemStat))
        return std::unexpected(std::move(*refused));
    // The folder's device, not the item's: a rename stays within the
    // folder's mount, and on overlay file systems plain files report the
    // device of the layer below.
    if (::fstat(folder.get(), &folderStat) != 0)
        return std::unexpected(systemFailure(errno));
    const dev_t device = folderStat.st_dev;

    auto chosen = TrashFolders::trashFor(*item, device);
    if (!chosen)
        return std::unexpected(chosen.error());
    TrashFolder &trash = chosen->folder;
    // Before anything is written: a trash folder never goes into itself.
    if (auto refused = TrashFolders::refusedAsTrash(trash, folder.get(), expected))
        return std::unexpected(std::move(*refused));
    // Taken before the move, so a moved item always comes with all a put-back needs.
    const auto filesFolder = identityOfOpen(trash.files.get());
    const auto infoFolder = identityOfOpen(trash.info.get());
    if (!filesFolder || !infoFolder)
        return std::unexpected(systemFailure(errno));
    const auto name = moveInto(trash, folder.get(), *item, chosen->infoPath, check);
    if (!name)
        return std::unexpected(name.error());
    return Moved{trash.location + "/files/" + *name, trash.location + "/info/" + *name + kInfoSuffix, *filesFolder,
                 *infoFolder, chosen->infoPath};
}

// ---- Putting back ---------------------------------------------------------

struct RestoreFailure {
    RestoreError::Kind kind = RestoreError::Kind::other;
    Failure failure;
};

std::unexpected<RestoreFailure> goneFailure(int code, const QString &reason)
{
    return std::unexpected(RestoreFailure{RestoreError::Kind::gone, {code, reason}});
}

std::unexpected<RestoreFailure> otherFailure(Failure failure)
{
    return std::unexpected(RestoreFailure{RestoreError::Kind::other, std::move(failure)});
}

std::unexpected<RestoreFailure> unreachableFailure(const QByteArray &path)
{
    return std::unexpected(RestoreFailure{
        RestoreError::Kind::unreachable,
        {ENOENT, QStringLiteral("the trash folder %1 cannot be reached now: the volume it is on is not mounted")
                     .arg(quoted(path))}});
}

// Opens the trash folder `path` (files/) and checks that it is the one the
// item went into. The home Trash may be reached through a link of the
// user's own, as the move accepted it, so links are followed here; the
// identity check is what makes sure it is still that folder.
//
// A folder missing, or another one in its place, is gone for good only
// while its volume is there: a volume unmounted for a moment (a disk
// unplugged) takes the folder away with it, and it comes back when mounted
// again, so then the item can only not be reached now.
std::expected<Fd, RestoreFailure> openTrashedFolder(const QByteArray &path, const FileIdentity &identity)
{
    Fd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid()) {
        const int code = errno;
        if (code != ENOENT && code != ENOTDIR)
            return otherFailure(cannotReach(path, code));
        const auto missing = MissingFolder::why(path, identity.device);
        if (!missing)
            return otherFailure(cannotReach(path, missing.error()));
        if (*missing == MissingFolder::Why::volumeAway)
            return unreachableFailure(path);
        return goneFailure(code, QStringLiteral("the trash folder %1 no longer exists").arg(quoted(path)));
    }
    const auto found = identityOfOpen(fd.get());
    if (!found)
        return otherFailure(cannotReach(path, errno));
    if (*found != identity) {
        // A folder of another volume stands at its path: the bare mount
        // point of the one it was on, or another volume mounted there.
        if (found->device != identity.device)
            return unreachableFailure(path);
        return goneFailure(ESTALE,
                           QStringLiteral("the trash folder %1 is not the one it was moved into").arg(quoted(path)));
    }
    return fd;
}

// Bytes enough for any info file of ours: a path of PATH_MAX bytes, each
// escaped, and the rest.
constexpr qsizetype kInfoFileLimit = 4 * 4096;

// After a put-back whose info/ was made anew since the move: removes the
// item's record in the new info/, when there is one, which names an entry
// that is no longer in the Trash. Only a file of ours, not a link, that
// records the item's own path; anything else there is left as it is.
void removeStaleRecord(int infoFolder, const QByteArray &name, const QByteArray &recordedPath)
{
    if (recordedPath.isEmpty())
        return;
    Fd record(::openat(infoFolder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!record.isValid() || ::fstat(record.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || st.st_size > kInfoFileLimit)
        return;
    QByteArray text(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(record.get(), text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    text.truncate(got);
    if (TrashText::recordedPath(text) != recordedPath)
        return;
    // Still that file under the name.
    struct stat named{};
    if (::fstatat(infoFolder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev
        || named.st_ino != st.st_ino)
        return;
    ::unlinkat(infoFolder, name.constData(), 0);
}

std::expected<void, RestoreFailure> restoreItem(const TrashedItem &item)
{
    const auto original = TrashText::splitItemPath(PathCodec::encode(item.originalPath));
    if (!original)
        return otherFailure({EINVAL, original.error()});
    const auto entry = TrashText::splitRecordedPath(PathCodec::encode(item.trashedPath));
    const auto info = TrashText::splitRecordedPath(PathCodec::encode(item.infoPath));
    if (!entry || !info)
        return otherFailure({EINVAL, QStringLiteral("its place in the Trash is not plainly named")});

    const auto files = openTrashedFolder(entry->folder, item.filesFolder);
    if (!files)
        return std::unexpected(files.error());

    // Only the object that was moved comes back: an entry emptied from the
    // Trash, or another one under its name since, is not what was asked for.
    struct stat trashed{};
    if (::fstatat(files->get(), entry->name.constData(), &trashed, AT_SYMLINK_NOFOLLOW) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return goneFailure(code, QStringLiteral("it is no longer in the Trash"));
        return otherFailure(systemFailure(code));
    }
    if (FileIdentity::of(trashed) != item.identity)
        return goneFailure(ESTALE, QStringLiteral("another item has taken its place in the Trash"));

    // The info folder only says where the record goes afterwards: the item
    // in files/ is what comes back. Missing or made anew (info/ emptied by
    // hand, files/ left), it stops nothing.
    Fd infos(::open(info->folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (const int code = errno; !infos.isValid() && code != ENOENT && code != ENOTDIR)
        return otherFailure(cannotReach(info->folder, code));
    const bool sameInfoFolder = infos.isValid() && identityOfOpen(infos.get()) == item.infoFolder;

    // Its folder reached as the move reached it: never through a link below
    // the developer folder, so a folder swapped for a link since cannot lead
    // the item out of it.
    const QByteArray within = PathCodec::encode(item.within);
    const auto below = SafeResolve::stepsBelow(within, original->folder);
    if (!below)
        return otherFailure({EINVAL, QStringLiteral("it does not lie in the developer folder %1").arg(quoted(within))});
    auto reached = SafeResolve::openFolder(within, *below);
    if (!reached) {
        const SafeResolve::Failure &failure = reached.error();
        if (failure.kind == SafeResolve::Failure::Kind::system && failure.code == ENOENT)
            return otherFailure(
                {ENOENT, QStringLiteral("its folder %1 no longer exists").arg(quoted(original->folder))});
        return otherFailure(reachFailure(failure));
    }
    const Fd folder = std::move(*reached);

    const int code = renameNoReplace(files->get(), entry->name, folder.get(), original->name);
    if (code == EEXIST)
        return std::unexpected(RestoreFailure{RestoreError::Kind::taken,
                                              {code, QStringLiteral("something else now stands at its place")}});
    if (code == EXDEV)
        return otherFailure({code, QStringLiteral("it is on another file system than its place")});
    if (code != 0)
        return otherFailure(systemFailure(code));

    // The item is back whatever happens to its info file now. Should it stay,
    // it is harmless: it names an entry that is not there, and a later move
    // never reuses its name. So a failure here is not the put-back's.
    if (sameInfoFolder)
        ::unlinkat(infos.get(), info->name.constData(), 0);
    else if (infos.isValid())
        removeStaleRecord(infos.get(), info->name, PathCodec::encode(item.recordedPath));
    return {};
}

} // namespace

std::expected<TrashedItem, TrashError> moveToTrash(const QString &path, const FileIdentity &expected,
                                                   const QString &within, std::optional<qint64> expectedModifyMSecs)
{
    // Qt's own QFile::moveToTrash is not used here: with no ~/.local/share it
    // moves the item into the current folder and reports success.
    const auto moved = trashItem(PathCodec::encode(path), expected, PathCodec::encode(within), expectedModifyMSecs);
    if (!moved)
        return std::unexpected(trashError(path, moved.error().code, moved.error().reason));
    return TrashedItem{path,
                       PathCodec::decode(moved->trashedPath),
                       PathCodec::decode(moved->infoPath),
                       expected,
                       within,
                       moved->filesFolder,
                       moved->infoFolder,
                       PathCodec::decode(moved->recordedPath)};
}

std::expected<void, RestoreError> restoreFromTrash(const TrashedItem &item)
{
    const auto restored = restoreItem(item);
    if (restored)
        return {};
    const RestoreFailure &failure = restored.error();
    return std::unexpected(restoreError(failure.kind, item.originalPath, failure.failure.code, failure.failure.reason));
}
