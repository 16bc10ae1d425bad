#include "platform/missingfolder.h"

#include <cerrno>

#include <sys/stat.h>

namespace MissingFolder {

std::expected<Why, int> why(const QByteArray &path, quint64 device)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return std::unexpected(EINVAL);
    QByteArray step = path;
    for (;;) {
        while (step.size() > 1 && step.endsWith('/'))
            step.chop(1);
        struct stat st{};
        if (::stat(step.constData(), &st) == 0)
            return quint64(st.st_dev) == device ? Why::removed : Why::volumeAway;
        // "/" always exists; a step that is missing, or is no folder, sends
        // the walk further up.
        if (const int code = errno; (code != ENOENT && code != ENOTDIR) || step == "/")
            return std::unexpected(code);
        const qsizetype slash = step.lastIndexOf('/');
        step = slash <= 0 ? QByteArrayLiteral("/") : step.left(slash);
    }
}

} // namespace MissingFolder
