#pragma once

#include <QByteArray>

// What the system's mount tables say about the mount a trash folder would
// go on: whether anything is mounted there, whether it is part of the system
// rather than user storage, and whether the administrator asked for no trash
// on it. The tables are read through libmount, which knows their escapes
// (\040 for a space) and pairs each mount with the options its mount helper
// kept for it. Linux only.
namespace MountTable {

enum class Trashing {
    allowed,
    notMounted,      // the place is no mount point in the mount table
    systemInternal,  // a kind of file system, device or place the desktop keeps no trash on
    disabled,        // "x-gvfs-notrash" in the mount's options, its mount helper's or fstab's
};

// The tables to read; an empty name stands for the system's own
// (/proc/self/mountinfo, /etc/fstab). The mount helper's table
// (/run/mount/utab) is read with the mount table, from where libmount keeps
// it ($LIBMOUNT_UTAB names another).
struct Sources {
    QByteArray mountInfo;
    QByteArray fsTab;
};

// Whether a trash folder may be had at the top of the mount at `mountPoint`,
// an absolute path without "." or ".." steps. Of several mounts there, the
// one listed last is on top and decides.
[[nodiscard]] Trashing trashingAt(const QByteArray &mountPoint, const Sources &sources = {});

} // namespace MountTable
