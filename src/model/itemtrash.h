#pragma once

#include "model/analysisitem.h"
#include "platform/trash.h"

#include <expected>

class Analysis;

// Moves `item` of `analysis` to the Trash at once, and on success takes it
// out of the analysis (Analysis::removeTrashedItem with its path). Only the
// object that was measured moves: an item that could not be looked at when
// it was analysed, or that changed since, stays where it is. On failure
// nothing changes. The window's trash button and the report's --trash both
// come here. The result says where the item went, for putting it back.
[[nodiscard]] std::expected<TrashedItem, TrashError> moveItemToTrash(Analysis &analysis, const AnalysisItem &item);

// Puts `item` (as it was when moved) back from the Trash and, on success,
// back into `analysis` as it was: its list, its group, the totals
// (Analysis::restoreTrashedItem). On failure nothing changes on disk or in
// the analysis.
[[nodiscard]] std::expected<void, RestoreError> restoreItemFromTrash(Analysis &analysis, const AnalysisItem &item,
                                                                     const TrashedItem &trashed);
