#include "model/itemtrash.h"

#include "model/analysis.h"

std::expected<void, TrashError> moveItemToTrash(Analysis &analysis, const QString &path)
{
    auto moved = moveToTrash(path);
    if (moved)
        analysis.removeTrashedItem(path);
    return moved;
}
