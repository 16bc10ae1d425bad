#include "platform/trash.h"

#include <QFile>

std::expected<void, TrashError> moveToTrash(const QString &path)
{
    QFile file(path);
    if (file.moveToTrash())
        return {};
    // QFile keeps only a sentence; the code is its FileError value.
    TrashError error;
    error.description = file.errorString();
    error.fullDescription = QStringLiteral("Error Domain=QFileDevice Code=%1 \"%2\" UserInfo={path=%3}")
                                .arg(int(file.error()))
                                .arg(error.description, path);
    return std::unexpected(std::move(error));
}
