#include "platform/trash.h"

namespace {

TrashError describe(const QString &sentence, const QString &path, int code)
{
    TrashError error;
    error.description = sentence;
    error.code = code;
    error.fullDescription = QStringLiteral("Error Domain=POSIX Code=%1 \"%2\" UserInfo={path=%3}")
                                .arg(QString::number(code), error.description, path);
    return error;
}

} // namespace

TrashError trashError(const QString &path, int code, const QString &reason)
{
    return describe(
        QStringLiteral("The item \u201C%1\u201D couldn\u2019t be moved to the Trash: %2.").arg(path, reason), path,
        code);
}

RestoreError restoreError(RestoreError::Kind kind, const QString &path, int code, const QString &reason)
{
    return RestoreError{
        kind,
        describe(
            QStringLiteral("The item \u201C%1\u201D couldn\u2019t be put back from the Trash: %2.").arg(path, reason),
            path, code)};
}
