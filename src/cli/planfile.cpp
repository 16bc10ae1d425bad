/*
 * Moves a whole file between disk and memory, giving each failure as the tail of a sentence.
 * Reading opens first and then examines the open descriptor, so the type check and the bytes
 * concern the same object. Writing fills a temporary file beside the target and renames it as the
 * last step, so an earlier failure leaves the old content in place.
 */
#include "cli/planfile.h"

#include "files/fserror.h"
#include "platform/pathcodec.h"
#include "platform/uniquefd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlanFile {

namespace {

QString reasonFor(int code)
{
    return FsError::systemReasonText(code);
}

} // namespace

std::expected<QByteArray, QString> read(const QString &path, qsizetype limit)
{
    const QByteArray bytes = PathCodec::encode(path);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::unexpected(QStringLiteral("does not exist"));
    // Not blocking on a FIFO or a device that someone named instead of a file.
    const UniqueFd fd(::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.isValid())
        return std::unexpected(QStringLiteral("cannot be read (%1)").arg(reasonFor(errno)));
    struct stat status{};
    if (::fstat(fd.get(), &status) != 0)
        return std::unexpected(QStringLiteral("cannot be read (%1)").arg(reasonFor(errno)));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(QStringLiteral("is not a file"));
    // The extra byte above st_size lets the end show without growing: a 100-byte file under a
    // limit of 1000 gets 101 bytes, one read can fill 100 and the next returns 0.
    QByteArray content;
    // One byte beyond the limit tells a file that is too large.
    content.resize(std::min<qsizetype>(limit + 1, qsizetype(status.st_size) + 1));
    qsizetype filled = 0;
    for (;;) {
        // A full buffer means the file is over the limit or longer than fstat said. Past the break
        // there is always room to add, so read is not asked for zero bytes and a 0 from it means
        // the end.
        if (filled == content.size()) {
            if (filled > limit)
                break;
            content.resize(std::min<qsizetype>(limit + 1, filled * 2 + 4096));
        }
        const ssize_t got = ::read(fd.get(), content.data() + filled, size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(QStringLiteral("cannot be read (%1)").arg(reasonFor(errno)));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return std::unexpected(QStringLiteral("is larger than %1 bytes, more than any plan").arg(limit));
    content.truncate(filled);
    return content;
}

std::expected<void, QString> write(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = PathCodec::encode(path);
    if (target.isEmpty() || target.contains('\0') || target.endsWith('/'))
        return std::unexpected(QStringLiteral("is not a file name"));
    // Only a file or nothing is replaced: a folder or a link of that name
    // stays as it is, and the plan is not written.
    struct stat existing{};
    if (::lstat(target.constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return std::unexpected(QStringLiteral("is not a file"));
    QByteArray temporary = target + ".XXXXXX";
    // mkostemp writes the name it chose into temporary, which the unlink and the rename below use.
    // The shared folder keeps both names on one file system, as rename requires.
    const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.isValid())
        return std::unexpected(QStringLiteral("cannot be written (%1)").arg(reasonFor(errno)));
    // The code is passed in because unlink may overwrite errno before the message is built.
    auto fail = [&](int code) {
        ::unlink(temporary.constData());
        return std::unexpected(QStringLiteral("cannot be written (%1)").arg(reasonFor(code)));
    };
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd.get(), bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return fail(errno);
        written += put;
    }
    // Flushed before the rename, so that after a crash the target's name does not lead to data
    // that never reached the disk.
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    // Checked again: something else may have taken the name meanwhile.
    if (::lstat(target.constData(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return fail(EEXIST);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return {};
}

} // namespace PlanFile
