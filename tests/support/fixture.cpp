/*
 * Gives tests real files, users and mounts to work on. The file helpers create and read trees
 * directly through system calls, and abort the test program where a fixture cannot be made.
 * runUnprivileged() runs a check in a child process under another user id, which SharedTempDir
 * uses to find a folder that user can reach. The mount classes run the system's own tools through
 * runTool(), undo their work when destroyed, and keep a failure as state, so that a test can ask
 * before it goes on.
 */
#include "support/fixture.h"

#include "platform/pathcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Fixture {

void makeDir(const QString &path)
{
    if (!QDir().mkpath(path)) {
        std::fprintf(stderr, "fixture: cannot create %s\n", qPrintable(path));
        std::abort();
    }
}

// Makes missing parent folders and replaces earlier content. A short write aborts just as a failed
// open does.
void writeFile(const QString &path, const QByteArray &content)
{
    makeDir(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size()) {
        std::fprintf(stderr, "fixture: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

void writeFile(const QString &path, qint64 size)
{
    writeFile(path, QByteArray(size, 'x'));
}

// For a link this is the size of the link, not of its target. A missing path aborts.
quint64 ownSize(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        std::abort();
    return quint64(st.st_size);
}

bool canDropPrivileges()
{
    return ::geteuid() == 0;
}

// Returns the low 8 bits of what `fn` returns, or -1 when the child could not be started, could
// not change its user or was killed by a signal. 255 is taken as the mark of a failed change, so
// `fn` cannot use it as a result.
int runUnprivileged(const std::function<int()> &fn)
{
    // Text still in the buffers would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const gid_t gid = kUnprivilegedId;
        // The order matters: once the user id is given up, the process no longer has the right to
        // change its groups.
        if (::setgroups(1, &gid) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)
            ::_exit(255);
        if (::geteuid() == 0)
            ::_exit(255);
        const int result = fn();
        // _exit() does not flush the streams, so output of `fn` would be lost without this.
        std::fflush(stdout);
        ::_exit(result & 0xff);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// Without root the question cannot be put to another user, and the answer is true without a check.
bool unprivilegedCanReach(const QString &path)
{
    if (!canDropPrivileges())
        return true;
    const QByteArray bytes = QFile::encodeName(path);
    // access() goes by the real ids, which setgid() and setuid() change as well when called by
    // root.
    return runUnprivileged([&] { return ::access(bytes.constData(), R_OK | X_OK) == 0 ? 0 : 1; }) == 0;
}

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens each folder to its owner before reading it: a folder with mode 000
// can only be listed once it has been given back.
void giveBackToOwner(const QByteArray &path)
{
    QList<QByteArray> pending{path};
    while (!pending.isEmpty()) {
        const QByteArray folder = pending.takeLast();
        struct stat st{};
        // Links are passed over too: chmod would follow them and change something outside the
        // tree.
        if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // Adds the owner's bits and keeps the others: 0050 becomes 0750.
        if ((st.st_mode & S_IRWXU) != S_IRWXU)
            ::chmod(folder.constData(), (st.st_mode & 07777) | S_IRWXU);
        for (const QByteArray &name : folderEntries(folder))
            pending.append(folder + '/' + name);
    }
}

// Links are unlinked, never followed. Failures are ignored, so whatever cannot be removed stays
// behind.
void removeTree(const QByteArray &path)
{
    // Folders are removed after what they hold, children before parents.
    QList<QByteArray> folders;
    QList<QByteArray> pending{path};
    while (!pending.isEmpty()) {
        const QByteArray entry = pending.takeLast();
        if (!isFolder(entry)) {
            ::unlink(entry.constData());
            continue;
        }
        folders.append(entry);
        for (const QByteArray &name : folderEntries(entry))
            pending.append(entry + '/' + name);
    }
    // A folder is recorded before its children, so going backwards reaches the children first: a,
    // a/b is removed as a/b, a.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        ::rmdir(folder->constData());
}

} // namespace

void restoreOwnerAccess(const QString &path)
{
    giveBackToOwner(QFile::encodeName(path));
}

// The umask is set first, so that folders made later with mode 0777 come out as 0755 and stay open
// to the other user. It applies to the whole process until the destructor puts the old one back.
SharedTempDir::SharedTempDir() : m_umask(::umask(022))
{
    QStringList places{QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")};
    places.removeDuplicates();
    for (const QString &place : places) {
        // mkdtemp() writes the chosen name over the six X in this buffer.
        QByteArray path = QFile::encodeName(place) + "/brushwick-shared-XXXXXX";
        if (!::mkdtemp(path.data()))
            continue;
        // mkdtemp() creates the folder with mode 0700. Opening it is not enough when a folder
        // above it is closed, so the other user's access is tried for real.
        if (::chmod(path.constData(), 0755) == 0 && unprivilegedCanReach(QFile::decodeName(path))) {
            m_path = QFile::decodeName(path);
            return;
        }
        ::rmdir(path.constData());
    }
    m_error = QStringLiteral("no temporary folder the unprivileged user (id %1) can reach in %2")
                  .arg(kUnprivilegedId)
                  .arg(places.join(QStringLiteral(", ")));
}

SharedTempDir::~SharedTempDir()
{
    ::umask(m_umask);
    if (!isValid())
        return;
    const QByteArray path = QFile::encodeName(m_path);
    // Must come before the removal: a folder closed to its owner can be neither listed nor
    // emptied.
    giveBackToOwner(path);
    removeTree(path);
}

QString SharedTempDir::filePath(const QString &name) const
{
    return m_path + QLatin1Char('/') + name;
}

// `source` is used by the bind kind alone. If the image cannot be made or formatted, m_mount stays
// empty.
TestMount::TestMount(const QString &folder, Kind kind, const QString &source)
    : m_mountPoint(folder + QStringLiteral("/mnt"))
{
    makeDir(m_mountPoint);
    switch (kind) {
    case Kind::ext2Image: {
        const QString image = folder + QStringLiteral("/fs.img");
        QFile file(image);
        // 4 << 20 is 4194304 bytes, or 4 MiB.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(4 << 20))
            return;
        file.close();
        // -F lets mke2fs work on a regular file instead of a block device.
        if (runTool(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), image}))
            m_mount.emplace(QStringList{QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint});
        break;
    }
    case Kind::smallTmpfs:
        m_mount.emplace(QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                    QStringLiteral("size=256k"), QStringLiteral("tmpfs"), m_mountPoint});
        break;
    case Kind::bind:
        m_mount.emplace(QStringList{QStringLiteral("--bind"), source, m_mountPoint});
        break;
    }
}

// Returns an empty text on success, else the reason. After a failed mount `slot` still holds the
// object.
QString TestMount::mountExt2Image(std::optional<TestMount> &slot, const QString &folder)
{
    if (::geteuid() != 0)
        return QStringLiteral("mounting a file system image needs root");
    slot.emplace(folder, Kind::ext2Image);
    if (!slot->isMounted())
        return QStringLiteral("cannot mount an ext2 image on a loop device here (mke2fs, loop devices)");
    return {};
}

// Each failing step leaves its reason in m_whyNot and ends the setup there. Without a device,
// mount() does nothing.
LoopVolume::LoopVolume(const QString &folder, const QString &mountPoint)
    : m_mountPoint(mountPoint.isEmpty() ? folder + QStringLiteral("/volume") : mountPoint)
{
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("attaching a loop device needs root");
        return;
    }
    makeDir(m_mountPoint);
    const QString image = folder + QStringLiteral("/volume.img");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(4 << 20)) {
        m_whyNot = QStringLiteral("cannot make a file system image");
        return;
    }
    file.close();
    if (!runTool(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), image})) {
        m_whyNot = QStringLiteral("mke2fs is missing or failed");
        return;
    }
    // A device of its own, attached until the end: mount -o loop would let
    // it go at the first unmount, and the next mount might get another.
    QString losetup = QStandardPaths::findExecutable(QStringLiteral("losetup"));
    // The search path of an ordinary environment may leave out the sbin folders.
    if (losetup.isEmpty())
        losetup = QStandardPaths::findExecutable(QStringLiteral("losetup"),
                                                 {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    QProcess attach;
    if (!losetup.isEmpty())
        attach.start(losetup, {QStringLiteral("--find"), QStringLiteral("--show"), image});
    // The empty name is tested first, since in that case the process was never started.
    if (losetup.isEmpty() || !attach.waitForFinished(60000) || attach.exitStatus() != QProcess::NormalExit
        || attach.exitCode() != 0) {
        m_whyNot = QStringLiteral("cannot attach a loop device (losetup)");
        return;
    }
    // --show prints the name of the device it took, followed by a line break that has to go.
    m_device = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed();
    if (!mount())
        m_whyNot = QStringLiteral("cannot mount the loop device %1").arg(m_device);
}

LoopVolume::~LoopVolume()
{
    (void)unmount();
    // Comes after the unmount, because a device still in use cannot be released at once.
    if (!m_device.isEmpty())
        (void)runTool(QStringLiteral("losetup"), {QStringLiteral("--detach"), m_device});
}

// Does nothing when already mounted, and returns whether the volume is mounted now.
bool LoopVolume::mount()
{
    if (!m_mounted && !m_device.isEmpty())
        m_mounted = runTool(QStringLiteral("mount"), {m_device, m_mountPoint});
    return m_mounted;
}

// True also when nothing was mounted. If umount fails, m_mounted stays set, so a later call tries
// again.
bool LoopVolume::unmount()
{
    if (m_mounted && runTool(QStringLiteral("umount"), {m_mountPoint}))
        m_mounted = false;
    return !m_mounted;
}

// Names come in the order the system gives them. A folder that cannot be opened looks like an
// empty one.
QList<QByteArray> folderEntries(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

// A file that cannot be opened gives empty content, and a read error ends it with what was read so
// far.
QByteArray readBytes(const QByteArray &path)
{
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

// One line per entry with its relative path, inode number and content. Comparing two results also
// shows an entry that was replaced by an identical copy, since its inode number differs.
QList<QByteArray> treeOf(const QByteArray &path)
{
    QList<QByteArray> lines;
    // The empty relative path stands for `path` itself, so the top entry gets a line too.
    QList<QByteArray> pending{QByteArray()};
    while (!pending.isEmpty()) {
        const QByteArray relative = pending.takeLast();
        const QByteArray full = path + relative;
        struct stat st{};
        if (::lstat(full.constData(), &st) != 0)
            continue;
        QByteArray content;
        if (S_ISDIR(st.st_mode)) {
            content = "folder";
            for (const QByteArray &name : folderEntries(full))
                pending << relative + '/' + name;
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink() adds no terminator and returns -1 on failure, which becomes an empty
            // target.
            const ssize_t length = ::readlink(full.constData(), target, sizeof target);
            content = "link to " + QByteArray(target, std::max<ssize_t>(length, 0));
        } else {
            content = readBytes(full);
        }
        lines << relative + '\t' + QByteArray::number(qulonglong(st.st_ino)) + '\t' + content;
    }
    // Folder order is not fixed, so unsorted results could differ for the same tree.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Describes a link itself, not its target, and is empty when the path cannot be examined.
std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st{};
    if (::lstat(PathCodec::encode(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity::of(st);
}

// True only if the tool was found, ended by itself within 60 seconds and returned 0.
bool runTool(const QString &program, const QStringList &arguments)
{
    QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        executable = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (executable.isEmpty())
        return false;
    QProcess process;
    process.start(executable, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The last argument has to be the mount point, so the list must not be empty.
ScopedMount::ScopedMount(const QStringList &arguments) : m_mountPoint(arguments.last())
{
    m_mounted = runTool(QStringLiteral("mount"), arguments);
}

ScopedMount::~ScopedMount()
{
    // After a failed mount, umount could otherwise hit something else mounted at that place.
    if (m_mounted)
        (void)runTool(QStringLiteral("umount"), {m_mountPoint});
}

} // namespace Fixture
