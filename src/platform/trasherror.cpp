#include "platform/trash.h"

TrashError trashError(const QString &path, int code, const QString &reason)
{
    TrashError error;
    error.description = QStringLiteral("The item \u201C%1\u201D couldn\u2019t be moved to the Trash: %2.").arg(path, reason);
    error.fullDescription = QStringLiteral("Error Domain=POSIX Code=%1 \"%2\" UserInfo={path=%3}")
                                .arg(QString::number(code), error.description, path);
    return error;
}
