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
// come here.
[[nodiscard]] std::expected<void, TrashError> moveItemToTrash(Analysis &analysis, const AnalysisItem &item);
