#include "files/filehelper.h"

#include "files/folderwalker.h"
#include "platform/basedirs.h"
#include "platform/filetime.h"
#include "platform/pathcodec.h"
#include "platform/trashtext.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes to hand to a system call, or nothing when the path holds a NUL
// (a name cannot, and cutting the path short would name something else).
std::optional<QByteArray> systemPath(const QString &path)
{
    QByteArray bytes = PathCodec::encode(path);
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

// Whether the folder open as `fd` is the top of its file system: its parent
// is on another device, or it is "/" (its own parent). The Trash finds a
// file system's top the same way.
bool isTopDirectory(int fd)
{
    struct stat self;
    struct stat parent;
    if (::fstat(fd, &self) != 0 || ::fstatat(fd, "..", &parent, 0) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

} // namespace

QString FileHelper::joinPath(const QString &parent, const QString &name)
{
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

bool FileHelper::isDeveloperFolder(const QString &path)
{
    const auto bytes = systemPath(joinPath(path, QStringLiteral("Xcode")));
    struct stat st;
    // stat, not lstat: a link to a folder is a folder here.
    return bytes && ::stat(bytes->constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::expected<QStringList, FsError> FileHelper::listFolder(const QString &path, bool directoriesOnly)
{
    const auto fail = [&](int code) { return std::unexpected(FsError{code, path, FsError::Operation::listFolder}); };
    const auto bytes = systemPath(path);
    if (!bytes)
        return fail(ENOENT);
    int fd;
    do
        fd = ::open(bytes->constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }

    QStringList paths;
    int code = 0;
    // Asked only when a name calls for it: most folders hold no such name.
    std::optional<bool> isTop;
    for (;;) {
        errno = 0;
        const struct dirent *entry = ::readdir(dir);
        if (!entry) {
            code = errno;
            break;
        }
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, ".DS_Store") == 0)
            continue;
        // The trash folders of the file system whose top this is: what was
        // moved out of a category folder on a volume of its own lies there,
        // and is no item of the category. Nor is the folder where the file
        // system's checker puts what it recovers, which only root may read.
        if (TrashText::isTopDirectoryTrashName(name) || std::strcmp(name, "lost+found") == 0) {
            if (!isTop)
                isTop = isTopDirectory(fd);
            if (*isTop)
                continue;
        }
        if (directoriesOnly) {
            // The folder test follows a final link; an entry that cannot be
            // asked about is not a folder.
            bool isFolder = false;
#if defined(_DIRENT_HAVE_D_TYPE) || defined(__APPLE__)
            if (entry->d_type == DT_DIR)
                isFolder = true;
            else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
#endif
            {
                struct stat st;
                isFolder = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (!isFolder)
                continue;
        }
        paths.append(joinPath(path, PathCodec::decode(std::string_view(name))));
    }
    ::closedir(dir);
    if (code != 0)
        return fail(code);
    return paths;
}

std::expected<quint64, FsError> FileHelper::folderSize(const QString &path)
{
    return FolderWalker::folderSize(path);
}

std::expected<QDateTime, FsError> FileHelper::itemModifyDate(const QString &path)
{
    const auto bytes = systemPath(path);
    if (!bytes)
        return std::unexpected(FsError{ENOENT, path, FsError::Operation::readAttributes});
    struct stat st;
    if (::lstat(bytes->constData(), &st) != 0)
        return std::unexpected(FsError{errno, path, FsError::Operation::readAttributes});
    return modifyDateOf(st);
}

QDateTime FileHelper::modifyDateOf(const struct stat &attributes)
{
    return QDateTime::fromMSecsSinceEpoch(FileTime::modifyMSecsOf(attributes), Qt::UTC);
}

QString FileHelper::defaultDeveloperFolder()
{
    // The home as bytes: QDir::homePath() turns a byte that is not UTF-8
    // into U+FFFD, and the folder would then never be found.
    QByteArray home = BaseDirs::home();
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    if (home.isEmpty())
        home = "/";
    return defaultDeveloperFolder(home == "/" ? QString() : PathCodec::decode(home));
}

QString FileHelper::defaultDeveloperFolder(const QString &homePath)
{
    const qsizetype container = homePath.indexOf(QLatin1String("/Library/Containers/"));
    const QString home = container >= 0 ? homePath.left(container) : homePath;
    return home + QLatin1String("/Library/Developer/");
}

QString FileHelper::bookmarkKey(const QString &path)
{
    return QLatin1String("bm2:") + path;
}

QString FileHelper::lastChosenFolderKey()
{
    return QStringLiteral("lastChosenFolder");
}
