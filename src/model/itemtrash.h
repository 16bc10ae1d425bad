#pragma once

#include "platform/trash.h"

#include <QString>

#include <expected>

class Analysis;

// Moves the item of `analysis` at `path` to the Trash at once, and on success
// takes it out of the analysis (Analysis::removeTrashedItem). On failure
// nothing changes. The window's trash button and the report's --trash both
// come here.
[[nodiscard]] std::expected<void, TrashError> moveItemToTrash(Analysis &analysis, const QString &path);
