/*
 * slowfs: a read-only passthrough file system that answers every attribute
 * look-up and every listing a millisecond late, as a network file system
 * would; the rest (opening, reading, links) passes straight through. It
 * stands in for high-latency storage in bench/slow.sh.
 *
 *   bench_slowfs SOURCE MOUNTPOINT [-o DELAY_US=1000] [fuse options]
 *
 * Requests are served by up to 256 threads (libfuse's multi-threaded loop,
 * whose default is 10), so the requests in flight overlap as they would on
 * a network and the file system itself does not cap them.
 */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int g_source = -1;
static long g_delayUs = 1000;

/* The path below the source folder, as openat takes it. */
static const char *relative(const char *path)
{
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

static void lag(void)
{
    struct timespec wait = {g_delayUs / 1000000, (g_delayUs % 1000000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    lag();
    return fstatat(g_source, relative(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buffer, size_t size)
{
    if (size == 0)
        return -EINVAL;
    const ssize_t n = readlinkat(g_source, relative(path), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

static int slow_opendir(const char *path, struct fuse_file_info *fi)
{
    const int fd = openat(g_source, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    DIR *dir = fdopendir(fd);
    if (!dir) {
        const int code = errno;
        close(fd);
        return -code;
    }
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

static int slow_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)path;
    (void)offset;
    (void)flags;
    DIR *dir = (DIR *)(uintptr_t)fi->fh;
    lag();
    rewinddir(dir);
    for (;;) {
        errno = 0;
        const struct dirent *entry = readdir(dir);
        if (!entry)
            return errno ? -errno : 0;
        struct stat st = {0};
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &st, 0, 0))
            return 0;
    }
}

static int slow_releasedir(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    closedir((DIR *)(uintptr_t)fi->fh);
    return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = openat(g_source, relative(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)path;
    const ssize_t n = pread((int)fi->fh, buffer, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int slow_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .open = slow_open,
    .read = slow_read,
    .release = slow_release,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
};

int main(int argc, char *argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [-o DELAY_US=N] [fuse options]\n", argv[0]);
        return 2;
    }
    g_source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_source < 0) {
        perror(argv[1]);
        return 1;
    }
    /* Our own option first; libfuse gets the mount point and the rest. */
    char **args = calloc((size_t)argc + 4, sizeof *args);
    int count = 0;
    args[count++] = argv[0];
    args[count++] = argv[2];
    args[count++] = "-o";
    args[count++] = "ro,default_permissions,max_threads=256";
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && strncmp(argv[i + 1], "DELAY_US=", 9) == 0) {
            g_delayUs = strtol(argv[i + 1] + 9, NULL, 10);
            ++i;
            continue;
        }
        args[count++] = argv[i];
    }
    return fuse_main(count, args, &operations, NULL);
}
