/*
 * Moves an item to the Trash or back and keeps the analysis in step with the disk. The disk
 * operation runs first and the analysis changes only when it succeeded; errors go back to the
 * caller as they came.
 */
#include "model/itemtrash.h"

#include "model/analysis.h"

#include <cerrno>

std::expected<TrashedItem, TrashError> moveItemToTrash(Analysis &analysis, const AnalysisItem &item)
{
    if (!item.identity)
        return std::unexpected(
            trashError(item.path, ENOENT, QStringLiteral("it could not be looked at when it was analysed")));
    if (item.developerFolder.isEmpty())
        return std::unexpected(trashError(item.path, EINVAL, QStringLiteral("it was not found in a developer folder")));
    // The identity recorded at analysis goes along because the path alone cannot tell a replaced
    // object from the measured one.
    auto moved = moveToTrash(item.path, *item.identity, item.developerFolder);
    if (moved)
        analysis.removeTrashedItem(item.path);
    return moved;
}

std::expected<void, RestoreError> restoreItemFromTrash(Analysis &analysis, const AnalysisItem &item,
                                                       const TrashedItem &trashed)
{
    auto restored = restoreFromTrash(trashed);
    if (restored)
        analysis.restoreTrashedItem(item);
    return restored;
}
