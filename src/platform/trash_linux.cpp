// The freedesktop.org Trash, done here rather than through GIO: GIO moves the
// item even when it could not write the item's .trashinfo (a full disk), so
// the item ends up in the Trash with an empty info file that no tool can
// restore and that emptying the Trash deletes. Here the info file is written
// and flushed first and the item is moved only after that; if the move fails
// the info file goes again. Either the item stays where it was, or it is in
// the Trash with a complete .trashinfo.

#include "platform/trash.h"

#include "platform/mounttable.h"
#include "platform/pathcodec.h"
#include "platform/saferesolve.h"
#include "platform/systemerror.h"
#include "platform/uniquefd.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why one step failed: the errno, and the reason in words.
struct Failure {
    int code = 0;
    QString reason;
};

Failure systemFailure(int code)
{
    // The C library's wording, English like the rest of the sentence.
    return {code, SystemError::englishText(code)};
}

QString quoted(const QByteArray &path)
{
    return QStringLiteral("\u201C%1\u201D").arg(PathCodec::decode(path));
}

Failure cannotMake(const QByteArray &folder, int code)
{
    return {
        code,
        QStringLiteral("the trash folder %1 cannot be made: %2").arg(quoted(folder), SystemError::englishText(code))};
}

Failure cannotReach(const QByteArray &folder, int code)
{
    return {code, QStringLiteral("the trash folder %1 cannot be reached: %2")
                      .arg(quoted(folder), SystemError::englishText(code))};
}

using Fd = UniqueFd;

// ---- Paths ------------------------------------------------------------------

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder part of an absolute path without trailing slashes ("/" for "/x").
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

struct ItemPath {
    QByteArray folder; // absolute, without "." steps or repeated slashes
    QByteArray name;
    [[nodiscard]] QByteArray full() const { return joined(folder, name); }
};

// Splits an absolute path into its folder and name. A relative path, a NUL
// byte or a ".." step is refused: which item such a path names is not plain.
std::expected<ItemPath, Failure> splitItemPath(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return std::unexpected(Failure{EINVAL, QStringLiteral("its path holds a NUL character")});
    if (!bytes.startsWith('/'))
        return std::unexpected(Failure{EINVAL, QStringLiteral("its path is not absolute")});
    QList<QByteArray> steps;
    for (const QByteArray &step : bytes.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..")
            return std::unexpected(Failure{EINVAL, QStringLiteral("its path goes up a folder (\u201C..\u201D)")});
        steps << step;
    }
    if (steps.isEmpty())
        return std::unexpected(Failure{EINVAL, QStringLiteral("the root folder cannot be trashed")});
    ItemPath item;
    item.name = steps.takeLast();
    item.folder = '/' + steps.join('/');
    return item;
}

// ---- Trash folders ------------------------------------------------------------

// A trash folder ready for use: its files/ and info/ folders, open.
struct TrashFolder {
    QByteArray location;  // for messages
    QByteArray topDir;    // empty for the home trash, whose info holds absolute paths
    Fd files;
    Fd info;
};

// How a trash folder may stand in its parent.
enum class LinkPolicy {
    refuse,
    // A link of ours may stand for the folder (a home Trash kept elsewhere
    // on the same file system, as other Trash tools accept it); the folder it
    // leads to must still be ours, and the caller checks its device.
    followOwn,
};

// Opens the folder `name` in `parent` (making it with 0700 when `create` and
// missing) and checks that it is a real folder owned by us, and not a link
// unless `links` allows one of ours.
std::expected<Fd, Failure> openOwnFolder(int parent, const QByteArray &name, const QByteArray &shownPath, bool create,
                                         LinkPolicy links = LinkPolicy::refuse)
{
    bool made = false;
    if (create) {
        if (::mkdirat(parent, name.constData(), 0700) == 0)
            made = true;
        else if (const int code = errno; code != EEXIST)
            return std::unexpected(cannotMake(shownPath, code));
    }
    Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid() && (errno == ELOOP || errno == ENOTDIR)) {
        // A link gives ENOTDIR as often as ELOOP: ask what stands there.
        struct stat entry{};
        const bool isLink =
            ::fstatat(parent, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
        if (!isLink)
            return std::unexpected(
                Failure{ENOTDIR, QStringLiteral("the trash folder %1 is not a folder").arg(quoted(shownPath))});
        if (links == LinkPolicy::refuse)
            return std::unexpected(
                Failure{ELOOP, QStringLiteral("the trash folder %1 is a link").arg(quoted(shownPath))});
        if (entry.st_uid != ::geteuid())
            return std::unexpected(Failure{
                EPERM,
                QStringLiteral("the trash folder %1 is a link that belongs to someone else").arg(quoted(shownPath))});
        fd = Fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.isValid()) {
            const int code = errno;
            return std::unexpected(
                Failure{code, QStringLiteral("the trash folder %1 is a link that cannot be followed: %2")
                                  .arg(quoted(shownPath), SystemError::englishText(code))});
        }
    }
    if (!fd.isValid()) {
        const int code = errno;
        return std::unexpected(Failure{code, QStringLiteral("the trash folder %1 cannot be opened: %2")
                                                 .arg(quoted(shownPath), SystemError::englishText(code))});
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(systemFailure(errno));
    if (st.st_uid != ::geteuid()) {
        // A folder made just now with another owner is a file system that
        // cannot keep ours (FAT): leave nothing behind.
        if (made)
            ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
        return std::unexpected(
            Failure{EPERM, QStringLiteral("the trash folder %1 belongs to someone else").arg(quoted(shownPath))});
    }
    return fd;
}

// Opens files/ and info/ of the trash folder `trash`, making them if missing.
std::expected<TrashFolder, Failure> openTrashFolder(Fd trash, const QByteArray &location, const QByteArray &topDir,
                                                    dev_t device)
{
    struct stat st{};
    if (::fstat(trash.get(), &st) != 0)
        return std::unexpected(systemFailure(errno));
    if (st.st_dev != device)
        return std::unexpected(
            Failure{EXDEV, QStringLiteral("the trash folder %1 is on another file system").arg(quoted(location))});
    TrashFolder folder;
    folder.location = location;
    folder.topDir = topDir;
    auto files = openOwnFolder(trash.get(), "files", location + "/files", true);
    if (!files)
        return std::unexpected(files.error());
    auto info = openOwnFolder(trash.get(), "info", location + "/info", true);
    if (!info)
        return std::unexpected(info.error());
    folder.files = std::move(*files);
    folder.info = std::move(*info);
    return folder;
}

QByteArray homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return home;
    struct passwd entry{};
    struct passwd *result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir
        && result->pw_dir[0] == '/')
        return QByteArray(result->pw_dir);
    return {};
}

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash. Read each time: nothing
// here caches the environment.
QByteArray homeTrashPath()
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.startsWith('/'))
        return joined(dataHome, "Trash");
    const QByteArray home = homeFolder();
    return home.isEmpty() ? QByteArray() : joined(home, ".local/share/Trash");
}

// The device the home trash is on, or will be on once made (that of its
// nearest existing ancestor), and the folders still to be made, outermost first.
struct HomeTrashPlace {
    dev_t device = 0;
    QList<QByteArray> missing;
};

std::expected<HomeTrashPlace, Failure> placeOfHomeTrash(const QByteArray &trashPath)
{
    HomeTrashPlace place;
    QByteArray path = trashPath;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    for (;;) {
        struct stat st{};
        if (::stat(path.constData(), &st) == 0) {
            place.device = st.st_dev;
            return place;
        }
        if (const int code = errno; code != ENOENT || path == "/")
            return std::unexpected(cannotReach(trashPath, code));
        place.missing.prepend(path);
        path = folderOf(path);
    }
}

std::expected<TrashFolder, Failure> homeTrash(const QByteArray &trashPath, const HomeTrashPlace &place, dev_t device)
{
    for (const QByteArray &folder : place.missing) {
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(cannotMake(folder, errno));
    }
    // The data folder holding the Trash may well be a link; the Trash
    // itself only a link of ours to a folder of ours.
    Fd parent(::open(folderOf(trashPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isValid())
        return std::unexpected(cannotReach(trashPath, errno));
    const QByteArray name = trashPath.mid(trashPath.lastIndexOf('/') + 1);
    auto trash = openOwnFolder(parent.get(), name, trashPath, false, LinkPolicy::followOwn);
    if (!trash)
        return std::unexpected(trash.error());
    return openTrashFolder(std::move(*trash), trashPath, {}, device);
}

// The real path of `folder`, then upwards while the device stays the same:
// the top of the file system the item is on.
std::expected<QByteArray, Failure> topDirectoryOf(const QByteArray &folder, dev_t device)
{
    char *real = ::realpath(folder.constData(), nullptr);
    if (!real)
        return std::unexpected(systemFailure(errno));
    QByteArray dir(real);
    std::free(real);
    while (dir != "/") {
        const QByteArray up = folderOf(dir);
        struct stat st{};
        if (::stat(up.constData(), &st) != 0)
            return std::unexpected(systemFailure(errno));
        if (st.st_dev != device)
            break;
        dir = up;
    }
    return dir;
}

// $topdir/.Trash/$uid when $topdir/.Trash is a real folder with the sticky
// bit (shared by all users, made by the administrator), else $topdir/.Trash-$uid.
std::expected<TrashFolder, Failure> topDirectoryTrash(const QByteArray &topDir, dev_t device)
{
    switch (MountTable::trashingAt(topDir)) {
    case MountTable::Trashing::notMounted:
        return std::unexpected(Failure{
            ENOTSUP, QStringLiteral("its mount %1 is not in the system\u2019s mount table").arg(quoted(topDir))});
    case MountTable::Trashing::systemInternal:
        return std::unexpected(Failure{
            ENOTSUP,
            QStringLiteral("trashing on system-internal mounts such as %1 is not supported").arg(quoted(topDir))});
    case MountTable::Trashing::disabled:
        return std::unexpected(
            Failure{ENOTSUP, QStringLiteral("the mount %1 is set to have no trash").arg(quoted(topDir))});
    case MountTable::Trashing::allowed:
        break;
    }

    Fd top(::open(topDir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.isValid())
        return std::unexpected(systemFailure(errno));
    const QByteArray uid = QByteArray::number(qulonglong(::geteuid()));

    const QByteArray sharedPath = joined(topDir, ".Trash");
    struct stat shared{};
    if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
        && (shared.st_mode & S_ISVTX)) {
        Fd sharedFd(::openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.isValid()) {
            const QByteArray location = sharedPath + '/' + uid;
            if (auto trash = openOwnFolder(sharedFd.get(), uid, location, true)) {
                if (auto folder = openTrashFolder(std::move(*trash), location, topDir, device))
                    return folder;
            }
        }
    }

    const QByteArray name = ".Trash-" + uid;
    const QByteArray location = joined(topDir, name);
    auto trash = openOwnFolder(top.get(), name, location, true);
    if (!trash)
        return std::unexpected(
            Failure{trash.error().code,
                    QStringLiteral("no trash can be had on its file system: %1").arg(trash.error().reason)});
    return openTrashFolder(std::move(*trash), location, topDir, device);
}

// ---- Moving -----------------------------------------------------------------

constexpr char kInfoSuffix[] = ".trashinfo";
constexpr qsizetype kInfoSuffixLength = sizeof kInfoSuffix - 1;

// The byte length of the longest start of `name` of at most `limit` bytes
// that does not end inside a UTF-8 sequence (bytes that are not UTF-8 are cut
// anywhere).
qsizetype utf8Prefix(const QByteArray &name, qsizetype limit)
{
    if (name.size() <= limit)
        return name.size();
    qsizetype cut = limit;
    // Step back over continuation bytes to the start of the sequence that the
    // cut would split, at most three of them.
    for (int back = 0; back < 3 && cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return (uchar(name[cut]) & 0xC0) == 0x80 ? limit : cut;
}

// The name in files/ for the `attempt`th try: the item's own name, then with
// ".2", ".3"… before its extension, shortened to at most `limit` bytes.
QByteArray trashName(const QByteArray &name, int attempt, qsizetype limit)
{
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    qsizetype dot = name.indexOf('.', 1);
    // An extension too long to keep whole is treated as part of the stem.
    if (dot < 0 || name.size() - dot > limit / 4)
        dot = name.size();
    const QByteArray extension = name.mid(dot);
    const QByteArray stem = name.left(dot);
    const qsizetype room = qMax(limit - suffix.size() - extension.size(), qsizetype(1));
    return stem.left(utf8Prefix(stem, room)) + suffix + extension;
}

// Percent-encodes the path bytes as a URL path: unreserved characters and
// "/" stay, every other byte is escaped, so any name survives.
QByteArray infoText(const QByteArray &path)
{
    // The precise clock: time() may lag behind it by a tick at a second's
    // turn, and the date would then come before the move.
    struct timespec clock{};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    const std::time_t now = clock.tv_sec;
    struct tm local{};
    char date[32] = "9999-12-31T23:59:59";
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + date + '\n';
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

// Moves the item into `trash`; its name in files/ on success.
std::expected<QByteArray, Failure> moveInto(TrashFolder &trash, int folderFd, const ItemPath &item,
                                            const QByteArray &infoPath)
{
    const QByteArray data = infoText(infoPath);
    // Names of up to 255 bytes are allowed, but the info file adds ".trashinfo".
    const qsizetype limit = qMin(nameLimit(trash.info.get()) - kInfoSuffixLength, nameLimit(trash.files.get()));
    constexpr int kAttempts = 10000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        QByteArray name = trashName(item.name, attempt, limit);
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
        const int code = renameNoReplace(folderFd, item.name, trash.files.get(), name);
        if (code == 0)
            return name;
        ::unlinkat(trash.info.get(), infoName.constData(), 0);
        if (code == EEXIST)
            continue; // the name was taken in files/ meanwhile
        if (code == EXDEV)
            return std::unexpected(Failure{
                code, QStringLiteral("it cannot be moved to %1 on another file system").arg(quoted(trash.location))});
        return std::unexpected(systemFailure(code));
    }
    return std::unexpected(
        Failure{EEXIST, QStringLiteral("no free name is left for it in %1").arg(quoted(trash.location))});
}

Failure changedFailure()
{
    return {ESTALE, QStringLiteral("it changed since it was analysed")};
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
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
}

// Where trashItem put the item.
struct Moved {
    QByteArray trashedPath;
    QByteArray infoPath;
    FileIdentity filesFolder;
    FileIdentity infoFolder;
};

std::expected<Moved, Failure> trashItem(const QByteArray &bytes, const FileIdentity &expected, const QByteArray &within)
{
    const auto item = splitItemPath(bytes);
    if (!item)
        return std::unexpected(item.error());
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
    // now, or its folder is another one than before.
    if (FileIdentity{quint64(itemStat.st_dev), quint64(itemStat.st_ino)} != expected)
        return std::unexpected(changedFailure());
    // The folder's device, not the item's: a rename stays within the
    // folder's mount, and on overlay file systems plain files report the
    // device of the layer below.
    if (::fstat(folder.get(), &folderStat) != 0)
        return std::unexpected(systemFailure(errno));
    const dev_t device = folderStat.st_dev;

    const QByteArray homeTrashLocation = homeTrashPath();
    std::optional<HomeTrashPlace> homePlace;
    if (!homeTrashLocation.isEmpty()) {
        auto place = placeOfHomeTrash(homeTrashLocation);
        if (place && place->device == device)
            homePlace = std::move(*place);
    }
    std::expected<TrashFolder, Failure> trash = std::unexpected(Failure{});
    QByteArray infoPath;
    if (homePlace) {
        trash = homeTrash(homeTrashLocation, *homePlace, device);
        infoPath = item->full();
    } else {
        // Never copied across file systems: the trash of its own or none.
        const auto topDir = topDirectoryOf(item->folder, device);
        if (!topDir)
            return std::unexpected(topDir.error());
        trash = topDirectoryTrash(*topDir, device);
        if (trash) {
            // Relative to the top directory, so it still holds when the
            // file system is mounted elsewhere.
            char *real = ::realpath(item->folder.constData(), nullptr);
            if (!real)
                return std::unexpected(systemFailure(errno));
            const QByteArray realFolder(real);
            std::free(real);
            infoPath = realFolder == *topDir
                           ? item->name
                           : realFolder.mid(topDir->size() + (*topDir == "/" ? 0 : 1)) + '/' + item->name;
        }
    }
    if (!trash)
        return std::unexpected(trash.error());
    // Taken before the move, so a moved item always comes with all a put-back needs.
    const auto filesFolder = identityOfOpen(trash->files.get());
    const auto infoFolder = identityOfOpen(trash->info.get());
    if (!filesFolder || !infoFolder)
        return std::unexpected(systemFailure(errno));
    const auto name = moveInto(*trash, folder.get(), *item, infoPath);
    if (!name)
        return std::unexpected(name.error());
    return Moved{trash->location + "/files/" + *name, trash->location + "/info/" + *name + kInfoSuffix, *filesFolder,
                 *infoFolder};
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

// Opens the trash folder `path` (files/ or info/) and checks that it is the
// one the item went into. The home Trash may be reached through a link of
// the user's own, as the move accepted it, so links are followed here; the
// identity check is what makes sure it is still that folder.
std::expected<Fd, RestoreFailure> openTrashedFolder(const QByteArray &path, const FileIdentity &identity)
{
    Fd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid()) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return goneFailure(code, QStringLiteral("the trash folder %1 no longer exists").arg(quoted(path)));
        return otherFailure(cannotReach(path, code));
    }
    if (identityOfOpen(fd.get()) != identity)
        return goneFailure(ESTALE,
                           QStringLiteral("the trash folder %1 is not the one it was moved into").arg(quoted(path)));
    return fd;
}

// A path recorded at the move, split at its last slash as it was joined
// there; none when it does not name an entry in a folder.
std::optional<ItemPath> splitRecordedPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (!path.startsWith('/') || path.contains('\0') || slash == path.size() - 1)
        return std::nullopt;
    return ItemPath{folderOf(path), path.mid(slash + 1)};
}

std::expected<void, RestoreFailure> restoreItem(const TrashedItem &item)
{
    const auto original = splitItemPath(PathCodec::encode(item.originalPath));
    if (!original)
        return otherFailure(original.error());
    const auto entry = splitRecordedPath(PathCodec::encode(item.trashedPath));
    const auto info = splitRecordedPath(PathCodec::encode(item.infoPath));
    if (!entry || !info)
        return otherFailure({EINVAL, QStringLiteral("its place in the Trash is not plainly named")});

    const auto files = openTrashedFolder(entry->folder, item.filesFolder);
    if (!files)
        return std::unexpected(files.error());
    const auto infos = openTrashedFolder(info->folder, item.infoFolder);
    if (!infos)
        return std::unexpected(infos.error());

    // Only the object that was moved comes back: an entry emptied from the
    // Trash, or another one under its name since, is not what was asked for.
    struct stat trashed{};
    if (::fstatat(files->get(), entry->name.constData(), &trashed, AT_SYMLINK_NOFOLLOW) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return goneFailure(code, QStringLiteral("it is no longer in the Trash"));
        return otherFailure(systemFailure(code));
    }
    if (FileIdentity{quint64(trashed.st_dev), quint64(trashed.st_ino)} != item.identity)
        return goneFailure(ESTALE, QStringLiteral("another item has taken its place in the Trash"));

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
    ::unlinkat(infos->get(), info->name.constData(), 0);
    return {};
}

} // namespace

std::expected<TrashedItem, TrashError> moveToTrash(const QString &path, const FileIdentity &expected,
                                                   const QString &within)
{
    // Qt's own QFile::moveToTrash is not used here: with no ~/.local/share it
    // moves the item into the current folder and reports success.
    const auto moved = trashItem(PathCodec::encode(path), expected, PathCodec::encode(within));
    if (!moved)
        return std::unexpected(trashError(path, moved.error().code, moved.error().reason));
    return TrashedItem{path,
                       PathCodec::decode(moved->trashedPath),
                       PathCodec::decode(moved->infoPath),
                       expected,
                       within,
                       moved->filesFolder,
                       moved->infoFolder};
}

std::expected<void, RestoreError> restoreFromTrash(const TrashedItem &item)
{
    const auto restored = restoreItem(item);
    if (restored)
        return {};
    const RestoreFailure &failure = restored.error();
    return std::unexpected(restoreError(failure.kind, item.originalPath, failure.failure.code, failure.failure.reason));
}
