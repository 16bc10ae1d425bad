#include "platform/blockdevice.h"

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h>
#endif

namespace {

// The first line of a small file, without its line break.
std::optional<std::string> firstLine(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    std::string line(buffer, size_t(n));
    if (const size_t end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    return line;
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The last part of where a link points.
std::string linkTargetName(const std::string &path)
{
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    const std::string full(target, size_t(n));
    const size_t slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

BlockDevice::Kind kindOf(dev_t device, const std::string &sysRoot, int hops)
{
    using Kind = BlockDevice::Kind;
    // Major 0: no block device (tmpfs, network and user-space file systems,
    // sub-volumes).
    if (major(device) == 0)
        return Kind::unknown;
    const std::string node =
        sysRoot + "/dev/block/" + std::to_string(major(device)) + ':' + std::to_string(minor(device));
    if (const auto backing = firstLine(node + "/loop/backing_file")) {
        // Loop devices on loop devices end somewhere; a loop of them does not.
        constexpr int kMaxHops = 8;
        struct stat st;
        if (hops >= kMaxHops || backing->empty() || ::stat(backing->c_str(), &st) != 0)
            return Kind::unknown;
        return kindOf(st.st_dev, sysRoot, hops + 1);
    }
    // "node/.." resolves from where the link node points: the disk a
    // partition belongs to.
    const std::string disk = exists(node + "/partition") ? node + "/.." : node;
    const std::string driver = linkTargetName(disk + "/device/driver");
    if (driver == "virtio_blk" || driver == "vbd" || driver == "xen_blkfront")
        return Kind::unknown;
    const auto rotational = firstLine(disk + "/queue/rotational");
    if (rotational == "1")
        return Kind::spinning;
    if (rotational == "0")
        return Kind::solid;
    return Kind::unknown;
}

} // namespace

BlockDevice::Kind BlockDevice::kindOf(dev_t device, const std::string &sysRoot)
{
    return ::kindOf(device, sysRoot, 0);
}
