#include "files/projectpresence.h"

#include "platform/pathcodec.h"
#include "platform/systemapi.h"

#include <QByteArray>
#include <QByteArrayList>

#include <deque>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectPresence {

namespace {

// As many links as the system follows in one lookup.
constexpr int kMaxLinks = 40;

// The names of an absolute path below "/", in order; none is the root.
using Parts = QByteArrayList;

QByteArray joined(const Parts &parts)
{
    if (parts.isEmpty())
        return QByteArrayLiteral("/");
    QByteArray path;
    for (const QByteArray &part : parts) {
        path += '/';
        path += part;
    }
    return path;
}

// "." and ".." resolved as text, as the project's own tools write and read
// these paths: "Gone/../Live" names Live even when Gone is missing.
Parts lexicalParts(const QByteArray &path)
{
    Parts parts;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts;
}

std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    QByteArray buffer(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(path.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return std::nullopt;
        if (length < buffer.size()) {
            buffer.truncate(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The physical path of the nearest folder above `parts` that exists, found
// the way the system looks a path up: a link is replaced by its target, read
// from the folder it lies in (or from "/"), so a link to a missing place is
// judged by where it points. No value when the walk meets anything but a
// folder, a link or a missing name, or fails.
std::optional<Parts> nearestExistingFolder(const Parts &parts)
{
    std::deque<QByteArray> pending(parts.begin(), parts.end());
    Parts resolved;
    int links = 0;
    while (!pending.empty()) {
        const QByteArray part = std::move(pending.front());
        pending.pop_front();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        resolved.append(part);
        const QByteArray path = joined(resolved);
        struct stat status{};
        if (::lstat(path.constData(), &status) != 0) {
            if (errno != ENOENT)
                return std::nullopt;
            resolved.removeLast();
            return resolved;
        }
        if (S_ISDIR(status.st_mode))
            continue;
        // A file on the way, or the whole path present after all (it was
        // made while we looked): either way nothing is known to be missing.
        if (!S_ISLNK(status.st_mode) || ++links > kMaxLinks)
            return std::nullopt;
        const auto target = linkTarget(path);
        if (!target || target->isEmpty())
            return std::nullopt;
        resolved.removeLast();
        if (target->startsWith('/'))
            resolved.clear();
        const QByteArrayList targetParts = target->split('/');
        pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
    }
    return std::nullopt;
}

// Folders whose entries are volumes, each mounted or not at any moment: a
// name missing there is a volume that is away, not a deleted project.
bool holdsVolumes(const Parts &folder)
{
    const qsizetype depth = folder.size();
    const QByteArray &top = folder.first();
    if (depth == 1)
        return top == "Volumes" || top == "media" || top == "mnt" || top == "net";
    if (top == "media")
        return depth == 2;
    return top == "run" && folder[1] == "media" && depth <= 3;
}

// A folder another file system is mounted on, or the root of one. What was
// under the mount point may be another volume's contents.
bool isMountPoint(const QByteArray &path, const struct stat &status, const QByteArray &parent)
{
#if BRUSHWICK_LINUX_API() && defined(STATX_ATTR_MOUNT_ROOT)
    // Also tells a bind mount, which keeps its file system's device.
    struct statx extended{};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, 0, &extended) == 0
        && (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
        && (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
#else
    (void)path;
#endif
    struct stat above{};
    if (::lstat(parent.constData(), &above) != 0)
        return true; // cannot tell, so not ruled out
    return above.st_dev != status.st_dev || above.st_ino == status.st_ino;
}

// Whether a folder holds any entry; no value when it cannot be read.
std::optional<bool> holdsEntries(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<bool> holds = false;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            holds = true;
            break;
        }
    }
    if (!*holds && errno != 0)
        holds.reset();
    ::closedir(dir);
    return holds;
}

} // namespace

std::optional<bool> isDeleted(const QString &path)
{
    const QByteArray bytes = PathCodec::encode(path);
    // A relative path would be looked up from wherever this program runs.
    if (!bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    const Parts parts = lexicalParts(bytes);
    struct stat status{};
    if (::stat(joined(parts).constData(), &status) == 0)
        return false;
    // Anything else (no permission, a link loop, an I/O error) does not tell.
    if (errno != ENOENT && errno != ENOTDIR)
        return std::nullopt;

    // Missing. The place it was in must be one that is certainly there: not
    // "/" (a path from another machine), not an empty folder (a volume's
    // mount point while the volume is away), not a mount point or a folder
    // of volumes.
    const auto nearest = nearestExistingFolder(parts);
    if (!nearest || nearest->isEmpty() || holdsVolumes(*nearest))
        return std::nullopt;
    const QByteArray folder = joined(*nearest);
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    if (isMountPoint(folder, status, joined(nearest->first(nearest->size() - 1))))
        return std::nullopt;
    const auto occupied = holdsEntries(folder);
    if (!occupied || !*occupied)
        return std::nullopt;
    return true;
}

} // namespace ProjectPresence
