#include "model/itemtrash.h"

#include "model/analysis.h"

#include <cerrno>

std::expected<void, TrashError> moveItemToTrash(Analysis &analysis, const AnalysisItem &item)
{
    if (!item.identity)
        return std::unexpected(
            trashError(item.path, ENOENT, QStringLiteral("it could not be looked at when it was analysed")));
    auto moved = moveToTrash(item.path, *item.identity);
    if (moved)
        analysis.removeTrashedItem(item.path);
    return moved;
}
