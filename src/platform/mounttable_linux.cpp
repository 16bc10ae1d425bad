#include "platform/mounttable.h"

#include <memory>

#include <libmount/libmount.h>

namespace MountTable {
namespace {

struct LibmountRelease {
    void operator()(libmnt_table *table) const { mnt_unref_table(table); }
    void operator()(libmnt_iter *iter) const { mnt_free_iter(iter); }
};
template <typename T>
using Owned = std::unique_ptr<T, LibmountRelease>;

constexpr char kNoTrash[] = "x-gvfs-notrash";

// libmount reads the system's table when given no name.
const char *nameOrSystem(const QByteArray &name)
{
    return name.isEmpty() ? nullptr : name.constData();
}

// Mounts that are part of the system rather than user storage: the kinds of
// file system, devices and places the desktop's own trash refuses, so an item
// there is never put into a trash folder the desktop would not look at.
bool isSystemInternal(libmnt_fs *mount)
{
    static const char *const fsTypes[] = {
        "adfs",       "afs",        "auto",      "autofs",   "autofs4", "cgroup",      "configfs", "cxfs",   "debugfs",
        "devfs",      "devpts",     "devtmpfs",  "ecryptfs", "fdescfs", "fusectl",     "gfs",      "gfs2",   "gpfs",
        "hugetlbfs",  "kernfs",     "linprocfs", "linsysfs", "lustre",  "lustre_lite", "mfs",      "mqueue", "ncpfs",
        "nfsd",       "nullfs",     "ocfs2",     "overlay",  "proc",    "procfs",      "pstore",   "ptyfs",  "rootfs",
        "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",    "tmpfs",   "usbfs",       "zfs"};
    static const char *const devices[] = {"none", "sunrpc", "devpts", "nfsd", "/dev/loop", "/dev/vn"};
    static const char *const places[] = {"/",
                                         "/bin",
                                         "/boot",
                                         "/compat/linux/proc",
                                         "/compat/linux/sys",
                                         "/dev",
                                         "/etc",
                                         "/home",
                                         "/lib",
                                         "/lib64",
                                         "/libexec",
                                         "/live/cow",
                                         "/live/image",
                                         "/media",
                                         "/mnt",
                                         "/opt",
                                         "/rescue",
                                         "/root",
                                         "/sbin",
                                         "/srv",
                                         "/tmp",
                                         "/usr",
                                         "/usr/X11R6",
                                         "/usr/local",
                                         "/usr/obj",
                                         "/usr/ports",
                                         "/usr/src",
                                         "/usr/xobj",
                                         "/var",
                                         "/var/crash",
                                         "/var/local",
                                         "/var/log",
                                         "/var/log/audit",
                                         "/var/mail",
                                         "/var/run",
                                         "/run",
                                         "/var/tmp",
                                         "/proc",
                                         "/net",
                                         "/sys"};
    const auto isIn = [](const QByteArray &value, const auto &set) {
        for (const char *entry : set) {
            if (value == entry)
                return true;
        }
        return false;
    };
    // Unescaped by libmount; a field it could not read is empty.
    const QByteArray fsType(mnt_fs_get_fstype(mount));
    const QByteArray source(mnt_fs_get_source(mount));
    const QByteArray point(mnt_fs_get_target(mount));
    return isIn(fsType, fsTypes) || isIn(source, devices) || isIn(point, places) || point.startsWith("/dev/")
           || point.startsWith("/proc/") || point.startsWith("/sys/") || point.endsWith("/.gvfs");
}

// In the entry's own options, or in those its mount helper kept for it, which
// libmount merged in.
bool hasNoTrash(libmnt_fs *entry)
{
    return mnt_fs_get_option(entry, kNoTrash, nullptr, nullptr) == 0;
}

// Any fstab line for the place counts, not only the last one.
bool disabledInFsTab(const QByteArray &mountPoint, const QByteArray &fsTab)
{
    const Owned<libmnt_table> table(mnt_new_table());
    const Owned<libmnt_iter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!table || !iter)
        return false;
    // A missing or unreadable fstab asks for nothing; what could be read counts.
    mnt_table_parse_fstab(table.get(), nameOrSystem(fsTab));
    libmnt_fs *entry = nullptr;
    while (mnt_table_next_fs(table.get(), iter.get(), &entry) == 0) {
        if (mnt_fs_streq_target(entry, mountPoint.constData()) && hasNoTrash(entry))
            return true;
    }
    return false;
}

} // namespace

Trashing trashingAt(const QByteArray &mountPoint, const Sources &sources)
{
    // The mount table with the mount helper's options merged into the mounts
    // they belong to.
    const Owned<libmnt_table> table(mnt_new_table());
    if (!table || mnt_table_parse_mtab(table.get(), nameOrSystem(sources.mountInfo)) != 0)
        return Trashing::notMounted;
    libmnt_fs *mount = mnt_table_find_target(table.get(), mountPoint.constData(), MNT_ITER_BACKWARD);
    if (!mount)
        return Trashing::notMounted;
    if (isSystemInternal(mount))
        return Trashing::systemInternal;
    if (hasNoTrash(mount) || disabledInFsTab(mountPoint, sources.fsTab))
        return Trashing::disabled;
    return Trashing::allowed;
}

} // namespace MountTable
