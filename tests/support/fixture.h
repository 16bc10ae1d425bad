#pragma once

#include "files/fserror.h"
#include "platform/fileidentity.h"
#include "platform/pathcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

#include <sys/types.h>

// Small helpers that build fixture trees in a temporary folder.
namespace Fixture {

// The failure of a file-system result, for a test's message (empty on success).
template <typename T>
[[nodiscard]] QByteArray why(const std::expected<T, FsError> &result)
{
    return result ? QByteArray() : result.error().fullDescription().toUtf8();
}

// A path's bytes as the system calls get them: exactly, also for names that
// are not UTF-8 (never QFile::encodeName, which is lossy).
[[nodiscard]] inline QByteArray bytesOf(const QString &path)
{
    return PathCodec::encode(path);
}

// Creates the folder and its parents; fails the process loudly if it cannot.
void makeDir(const QString &path);
// Writes a file of exactly `size` bytes, creating its parent folders.
void writeFile(const QString &path, qint64 size);
void writeFile(const QString &path, const QByteArray &content);
// The names in a folder, in the order readdir gives them, without "." and "..".
[[nodiscard]] QList<QByteArray> folderEntries(const QByteArray &folder);
// A file's bytes; empty when it cannot be read.
[[nodiscard]] QByteArray readBytes(const QByteArray &path);
// Every entry at and below `path`, sorted, one line each: its path from
// there ("" for `path` itself), its inode and what it holds (a file's bytes,
// a link's target, "folder"). Two equal lists are the same objects with the
// same names and contents.
[[nodiscard]] QList<QByteArray> treeOf(const QByteArray &path);
// The object at `path` now (not followed if a link), as an analysis
// measuring it would name it; none when nothing is there.
[[nodiscard]] std::optional<FileIdentity> identityOf(const QString &path);
// The size the file system reports for a folder's own entry.
[[nodiscard]] quint64 ownSize(const QString &path);

// The id tests drop to when they need an unprivileged user ("nobody").
inline constexpr unsigned kUnprivilegedId = 65534;
// True when the process may drop to the unprivileged id (it runs as root).
[[nodiscard]] bool canDropPrivileges();
// Runs `fn` in a forked child that first switches group and user to the
// unprivileged id; returns the child's exit status (fn's result), or -1 when
// the child could not drop privileges or died. The parent is untouched.
[[nodiscard]] int runUnprivileged(const std::function<int()> &fn);
// True when the unprivileged user can list and enter `path` (always true
// when the process cannot drop privileges: then nothing runs as that user).
[[nodiscard]] bool unprivilegedCanReach(const QString &path);

// A temporary folder for fixtures that an unprivileged child or process
// opens. QTemporaryDir makes a 0700 folder, and the temporary folder itself
// may lie where that user cannot go; this one is opened to all (0755) and,
// when the temporary folder is out of the unprivileged user's reach, made in
// /tmp or /var/tmp instead. While it exists the process's umask is 022, so
// that what the test makes in it is open to that user whatever umask the
// test runs with. On destruction every folder below is given back to its
// owner (tests take permissions away) and everything is removed by bytes, so
// names that are not UTF-8 go too.
class SharedTempDir
{
public:
    SharedTempDir();
    ~SharedTempDir();
    SharedTempDir(const SharedTempDir &) = delete;
    SharedTempDir &operator=(const SharedTempDir &) = delete;

    // False when no place the unprivileged user can reach was found;
    // errorString() then says why, for a skip.
    [[nodiscard]] bool isValid() const { return !m_path.isEmpty(); }
    [[nodiscard]] const QString &errorString() const { return m_error; }
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QString filePath(const QString &name) const;

private:
    QString m_path;
    QString m_error;
    mode_t m_umask;
};

// Runs a system tool (looked up on the PATH, then in /usr/sbin and /sbin)
// and waits; true when it ran and exited with 0.
[[nodiscard]] bool runTool(const QString &program, const QStringList &arguments);

// A file system mounted for as long as this lives: `mount` with
// `arguments`, the last of which is the mount point. Needs root.
class ScopedMount
{
public:
    explicit ScopedMount(const QStringList &arguments);
    ~ScopedMount();
    ScopedMount(const ScopedMount &) = delete;
    ScopedMount &operator=(const ScopedMount &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }

private:
    QString m_mountPoint;
    bool m_mounted = false;
};

// A small file system mounted at `folder`/mnt while the object lives: an
// ext2 image on a loop device, a tmpfs of 256 KiB, or another view (bind
// mount) of the folder `source`. Needs root, and mke2fs and loop devices
// for the image.
class TestMount
{
public:
    enum class Kind { ext2Image, smallTmpfs, bind };

    TestMount(const QString &folder, Kind kind, const QString &source = {});

    [[nodiscard]] bool isMounted() const { return m_mount && m_mount->isMounted(); }
    [[nodiscard]] const QString &mountPoint() const { return m_mountPoint; }

    // Mounts an ext2 image below `folder` into `slot`. Empty when it is
    // mounted, otherwise why it cannot be had here, for the test to skip with.
    [[nodiscard]] static QString mountExt2Image(std::optional<TestMount> &slot, const QString &folder);

private:
    QString m_mountPoint;
    std::optional<ScopedMount> m_mount;
};

// A removable volume: an ext2 image on a loop device of its own while this
// lives, made in `folder` and mounted at `mountPoint` (by default
// `folder`/volume; made if missing). It can be unmounted and mounted again
// on the same device, so what it holds keeps its device and inode numbers,
// as a disk unplugged and plugged in again does. Needs root, mke2fs and
// loop devices.
class LoopVolume
{
public:
    explicit LoopVolume(const QString &folder, const QString &mountPoint = {});
    ~LoopVolume();
    LoopVolume(const LoopVolume &) = delete;
    LoopVolume &operator=(const LoopVolume &) = delete;

    // Empty when it is mounted, otherwise why it cannot be had here, for
    // the test to skip with.
    [[nodiscard]] const QString &whyNot() const { return m_whyNot; }
    [[nodiscard]] const QString &mountPoint() const { return m_mountPoint; }
    [[nodiscard]] bool mount();
    [[nodiscard]] bool unmount();

private:
    QString m_mountPoint;
    QString m_device;
    QString m_whyNot;
    bool m_mounted = false;
};

// Gives the owner read, write and search on `path` and every folder below
// it, so that a tree whose permissions a test took away can be removed.
void restoreOwnerAccess(const QString &path);

} // namespace Fixture
