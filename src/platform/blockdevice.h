#pragma once

#include <string>

#include <sys/types.h>

// What kind of disk a file system lies on, as the kernel's device tree
// (sysfs) tells it: whether the disk spins, where seeks cost more than what
// many requests in flight gain.
namespace BlockDevice {

enum class Kind { spinning, solid, unknown };

// The disk of the file system whose device number is `device` (st_dev of a
// file on it), as the device tree below `sysRoot` describes it.
// - A partition is judged by its disk.
// - A loop device by the disk that holds its backing file.
// - A virtual disk (virtio, Xen) is unknown: its "rotational" flag is the
//   kernel's default, for such a disk is never told how its host stores it.
// - Anything the tree does not describe (file systems without a block device,
//   other systems) is unknown.
[[nodiscard]] Kind kindOf(dev_t device, const std::string &sysRoot = "/sys");

} // namespace BlockDevice
