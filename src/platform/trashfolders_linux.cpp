#include "platform/trashfolders_linux.h"

#include "platform/basedirs.h"
#include "platform/mounttable.h"
#include "platform/pathcodec.h"
#include "platform/systemerror.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TrashFolders {

Failure systemFailure(int code)
{
    return {code, SystemError::englishText(code)};
}

QString quoted(const QByteArray &path)
{
    return QStringLiteral("\u201C%1\u201D").arg(PathCodec::decode(path));
}

Failure cannotReach(const QByteArray &folder, int code)
{
    return {code, QStringLiteral("the trash folder %1 cannot be reached: %2")
                      .arg(quoted(folder), SystemError::englishText(code))};
}

namespace {

using Fd = UniqueFd;
using TrashText::folderOf;
using TrashText::joined;

Failure cannotMake(const QByteArray &folder, int code)
{
    return {
        code,
        QStringLiteral("the trash folder %1 cannot be made: %2").arg(quoted(folder), SystemError::englishText(code))};
}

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

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash, found as every base folder
// is; empty when no home is known.
QByteArray homeTrashPath()
{
    const QByteArray dataHome = BaseDirs::dataHome();
    return dataHome.isEmpty() ? QByteArray() : joined(dataHome, "Trash");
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

} // namespace

std::expected<ChosenTrash, Failure> trashFor(const TrashText::ItemPath &item, dev_t device)
{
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
        infoPath = item.full();
    } else {
        // Never copied across file systems: the trash of its own or none.
        const auto topDir = topDirectoryOf(item.folder, device);
        if (!topDir)
            return std::unexpected(topDir.error());
        trash = topDirectoryTrash(*topDir, device);
        if (trash) {
            // Relative to the top directory, so it still holds when the
            // file system is mounted elsewhere.
            char *real = ::realpath(item.folder.constData(), nullptr);
            if (!real)
                return std::unexpected(systemFailure(errno));
            const QByteArray realFolder(real);
            std::free(real);
            infoPath = realFolder == *topDir
                           ? item.name
                           : realFolder.mid(topDir->size() + (*topDir == "/" ? 0 : 1)) + '/' + item.name;
        }
    }
    if (!trash)
        return std::unexpected(trash.error());
    return ChosenTrash{std::move(*trash), infoPath};
}

namespace {

std::optional<FileIdentity> identityOf(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

// Calls `visit` with the folder open as `fd` and each folder above it on the
// same file system, nearest first, until it returns true (then true) or the
// top is passed (then false). A folder that cannot be opened ends the walk.
template <typename Visit>
bool anyFolderUp(int fd, Visit visit)
{
    auto here = identityOf(fd);
    Fd current;
    int at = fd;
    while (here) {
        if (visit(*here))
            return true;
        Fd up(::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!up.isValid())
            return false;
        const auto above = identityOf(up.get());
        // "/" is its own parent; a parent on another device is another file system.
        if (!above || *above == *here || above->device != here->device)
            return false;
        current = std::move(up);
        at = current.get();
        here = above;
    }
    return false;
}

} // namespace

std::optional<Failure> refusedAsTrash(const TrashFolder &trash, int itemFolder, const FileIdentity &item)
{
    // The folder holding files/ and info/: the trash folder itself.
    const Fd folder(::openat(trash.files.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto trashIdentity = folder.isValid() ? identityOf(folder.get()) : std::nullopt;
    if (!trashIdentity)
        return std::nullopt;
    if (item == *trashIdentity)
        return Failure{EINVAL, QStringLiteral("it is the trash folder %1").arg(quoted(trash.location))};
    if (anyFolderUp(folder.get(), [&](const FileIdentity &above) { return above == item; }))
        return Failure{EINVAL, QStringLiteral("it holds the trash folder %1").arg(quoted(trash.location))};
    if (anyFolderUp(itemFolder, [&](const FileIdentity &above) { return above == *trashIdentity; }))
        return Failure{EINVAL, QStringLiteral("it lies in the trash folder %1").arg(quoted(trash.location))};
    return std::nullopt;
}

} // namespace TrashFolders
