#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include "platform/systemapi.h"

#include <cstddef>
#include <memory>

#include <cerrno>
#include <dirent.h>
#include <unistd.h>

namespace FolderWalkerInternal {

inline bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the entries of an open folder, "." and ".." left out.
class EntryReader
{
public:
    enum class Result { done, stopped, failed };

    // Calls fn(name) for each entry; fn returns false to stop. On `failed`
    // errno tells why.
    template <typename Fn>
    Result forEach(int fd, Fn &&fn)
    {
#if BRUSHWICK_LINUX_API()
        // getdents64 fills a buffer with many entries per system call.
        if (!m_buffer)
            m_buffer = std::make_unique<char[]>(kBufferSize);
        for (;;) {
            const ssize_t n = ::getdents64(fd, m_buffer.get(), kBufferSize);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return Result::failed;
            }
            if (n == 0)
                return Result::done;
            for (ssize_t offset = 0; offset < n;) {
                const auto *entry = reinterpret_cast<const struct dirent64 *>(m_buffer.get() + offset);
                offset += entry->d_reclen;
                if (!isDotOrDotDot(entry->d_name) && !fn(entry->d_name))
                    return Result::stopped;
            }
        }
#else
        // The folder stays open for the walk, so read through a duplicate.
        const int copy = ::dup(fd);
        if (copy < 0)
            return Result::failed;
        DIR *dir = ::fdopendir(copy);
        if (!dir) {
            const int saved = errno;
            ::close(copy);
            errno = saved;
            return Result::failed;
        }
        Result result = Result::done;
        for (;;) {
            errno = 0;
            const struct dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    result = Result::failed;
                break;
            }
            if (!isDotOrDotDot(entry->d_name) && !fn(entry->d_name)) {
                result = Result::stopped;
                break;
            }
        }
        const int saved = errno;
        ::closedir(dir);
        errno = saved;
        return result;
#endif
    }

private:
#if BRUSHWICK_LINUX_API()
    static constexpr size_t kBufferSize = 32 * 1024;
    std::unique_ptr<char[]> m_buffer;
#endif
};

} // namespace FolderWalkerInternal
