/*
 * Walks a path one folder at a time, holding an open descriptor for the folder reached and looking
 * up each next name relative to it. openFolder first lets openAnchor work through a queue of
 * steps, into which the text of each followed link is spliced, then takes the steps below the
 * anchor through stepDown, which refuses links. Both enter a folder through enterSeenFolder, which
 * compares the object opened with the one looked at. Failures travel up unchanged as std::expected
 * errors. stepsBelow only compares text and touches no file system.
 */
#include "platform/saferesolve.h"

#include "platform/systemapi.h"

#include <QList>

#include <cerrno>
#include <deque>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeResolve {

namespace {

// Enough to reach a folder and act on its entries; no read permission needed.
#if BRUSHWICK_LINUX_API() && defined(O_PATH)
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kStepFlags = O_SEARCH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kStepFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// As many links as the kernel follows in one lookup.
constexpr int kMaxLinks = 40;

std::unexpected<Failure> failed(Failure::Kind kind, int code, const QByteArray &path)
{
    return std::unexpected(Failure{kind, code, path});
}

// The test for a trailing slash keeps the root from doubling it: "/" and "usr" give "/usr", "/usr"
// and "lib" give "/usr/lib".
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray parentOf(const QByteArray &path)
{
    // Both "/" (slash at 0) and "/usr" (also 0) give "/", so ".." at the root stays there, as it
    // does in the file system.
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

void prependSteps(std::deque<QByteArray> &steps, const QByteArray &path)
{
    // Goes backwards because each step is pushed to the front: "a/./b" put before a waiting "c"
    // leaves a, b, c. A ".." is kept, since only the folder actually reached can tell where it
    // leads.
    const QList<QByteArray> parts = path.split('/');
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        if (!it->isEmpty() && *it != ".")
            steps.push_front(*it);
    }
}

bool sameObject(const struct stat &a, const struct stat &b)
{
    // Inode numbers are unique only within one file system, so the device has to match too.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int openAt(int folder, const char *name)
{
    for (;;) {
        const int fd = ::openat(folder, name, kStepFlags);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// Opens the folder `step` that fstatat saw as `seen`, without following
// anything, and checks that it is still that folder.
std::expected<UniqueFd, Failure> enterSeenFolder(const UniqueFd &current, const QByteArray &step,
                                                 const struct stat &seen, const QByteArray &here)
{
    // Settled from the earlier look, so that ENOTDIR from the open below can only mean the entry
    // was exchanged in between.
    if (!S_ISDIR(seen.st_mode))
        return failed(Failure::Kind::system, ENOTDIR, here);
    UniqueFd next(openAt(current.get(), step.constData()));
    if (!next.isValid()) {
        const int code = errno;
        // A link or something else now stands where the folder was.
        if (code == ELOOP || code == ENOTDIR)
            return failed(Failure::Kind::changed, code, here);
        return failed(Failure::Kind::system, code, here);
    }
    // fstat asks the descriptor, not the name, so a different folder moved into place between look
    // and open shows up as another inode.
    struct stat opened{};
    if (::fstat(next.get(), &opened) != 0)
        return failed(Failure::Kind::system, errno, here);
    if (!sameObject(seen, opened))
        return failed(Failure::Kind::changed, ESTALE, here);
    return next;
}

// The anchor, from "/", links followed only when they are the running
// user's or root's.
std::expected<UniqueFd, Failure> openAnchor(const QByteArray &folder)
{
    // The steps go to C calls that stop at a NUL, so a path holding one would be silently cut
    // short.
    if (!folder.startsWith('/') || folder.contains('\0'))
        return failed(Failure::Kind::system, EINVAL, folder);
    UniqueFd current(openAt(AT_FDCWD, "/"));
    if (!current.isValid())
        return failed(Failure::Kind::system, errno, QByteArrayLiteral("/"));
    QByteArray where = QByteArrayLiteral("/");
    std::deque<QByteArray> steps;
    prependSteps(steps, folder);
    const uid_t me = ::geteuid();
    int links = 0;

    while (!steps.empty()) {
        const QByteArray step = steps.front();
        steps.pop_front();
        // Opened from the descriptor, so after a link this is the parent of the link's target.
        // `where` agrees because link names never enter it: with "/a/l" linking to "/x/y",
        // "/a/l/.." ends at "/x".
        if (step == "..") {
            UniqueFd up(openAt(current.get(), ".."));
            if (!up.isValid())
                return failed(Failure::Kind::system, errno, where);
            current = std::move(up);
            where = parentOf(where);
            continue;
        }
        const QByteArray here = joined(where, step);
        struct stat seen{};
        if (::fstatat(current.get(), step.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(Failure::Kind::system, errno, here);

        if (S_ISLNK(seen.st_mode)) {
            if (seen.st_uid != me && seen.st_uid != 0)
                return failed(Failure::Kind::foreignLink, EPERM, here);
            // Counted over the whole anchor, not per step, so links that point at each other end
            // here: the 40th is still followed, the 41st fails.
            if (++links > kMaxLinks)
                return failed(Failure::Kind::system, ELOOP, here);
            // One byte more than the expected length, so that a completely filled buffer means the
            // text may be cut. For a size of 10 the buffer is 11: a result of 10 is complete, 11
            // doubles it to 22 and reads again. Some file systems report size 0 for links, hence
            // the 255.
            QByteArray target(qsizetype(seen.st_size > 0 ? seen.st_size : 255) + 1, Qt::Uninitialized);
            ssize_t length;
            while ((length = ::readlinkat(current.get(), step.constData(), target.data(), size_t(target.size())))
                   >= target.size()) {
                target.resize(target.size() * 2);
            }
            // EINVAL is how readlinkat says that the entry is not a link, though it was one a
            // moment ago.
            if (length < 0)
                return failed(errno == EINVAL ? Failure::Kind::changed : Failure::Kind::system, errno, here);
            target.truncate(length);
            // The text read must be that of the link whose owner was checked.
            struct stat again{};
            if (::fstatat(current.get(), step.constData(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(again.st_mode)
                || !sameObject(seen, again) || again.st_uid != seen.st_uid)
                return failed(Failure::Kind::changed, ESTALE, here);
            if (target.isEmpty() || target.contains('\0'))
                return failed(Failure::Kind::system, ENOENT, here);
            if (target.startsWith('/')) {
                UniqueFd top(openAt(AT_FDCWD, "/"));
                if (!top.isValid())
                    return failed(Failure::Kind::system, errno, QByteArrayLiteral("/"));
                current = std::move(top);
                where = QByteArrayLiteral("/");
            }
            // A relative target goes on from the folder holding the link, as `current` has not
            // moved: "../c" met with "d" still waiting leaves "..", "c", "d".
            prependSteps(steps, target);
            continue;
        }
        auto next = enterSeenFolder(current, step, seen, here);
        if (!next)
            return next;
        current = std::move(*next);
        where = here;
    }
    return current;
}

// One step below the anchor: a real folder, opened without following
// anything, and checked to be what was looked at.
std::expected<UniqueFd, Failure> stepDown(const UniqueFd &current, const QByteArray &step, const QByteArray &here)
{
    // A slash would make one step several lookups, and the no-follow flags guard only the last
    // name of a path.
    if (step.isEmpty() || step == "." || step == ".." || step.contains('/') || step.contains('\0'))
        return failed(Failure::Kind::system, EINVAL, here);
    struct stat seen{};
    if (::fstatat(current.get(), step.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(Failure::Kind::system, errno, here);
    // Tested before enterSeenFolder, which would report the link as a plain ENOTDIR.
    if (S_ISLNK(seen.st_mode))
        return failed(Failure::Kind::linkBelow, ELOOP, here);
    return enterSeenFolder(current, step, seen, here);
}

} // namespace

std::optional<QByteArrayList> stepsBelow(const QByteArray &anchor, const QByteArray &folder)
{
    if (!anchor.startsWith('/'))
        return std::nullopt;
    const auto plainSteps = [](const QByteArray &path) {
        QByteArrayList steps = path.split('/');
        steps.removeIf([](const QByteArray &step) { return step.isEmpty() || step == "."; });
        return steps;
    };
    const QByteArrayList above = plainSteps(anchor);
    const QByteArrayList steps = plainSteps(folder);
    // Whole steps are compared, so "/dev/ab" does not lie in "/dev/a". A folder equal to the
    // anchor gives an empty list, not nullopt. A ".." stays in the list and is refused later by
    // stepDown.
    if (steps.size() < above.size() || steps.first(above.size()) != above)
        return std::nullopt;
    return steps.sliced(above.size());
}

std::expected<UniqueFd, Failure> openFolder(const QByteArray &anchor, const QByteArrayList &below)
{
    auto reached = openAnchor(anchor);
    if (!reached)
        return reached;
    UniqueFd current = std::move(*reached);
    // Serves only the paths in failures; it starts from the anchor as given, not from where its
    // links led.
    QByteArray where = anchor;
    for (const QByteArray &step : below) {
        where = joined(where, step);
        auto next = stepDown(current, step, where);
        if (!next)
            return next;
        current = std::move(*next);
    }
    return current;
}

} // namespace SafeResolve
