#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "platform/trash.h"

#include <QList>

#include <optional>

// What became of one item asked to move to the Trash, the same for every
// caller: the window's trash button and Clean Up sheet, --trash, --apply
// and the scheduled run.
//
// - moved: it is in the Trash;
// - skipped: it was left alone because it is no longer what was analysed or
//   planned (changed, replaced, modified, gone, its path now passes through
//   a link) or because it is pinned; nothing to do about it;
// - failed: it could not be moved for any other reason (no permission, no
//   usable Trash on its volume, a full disk, ...); it stays where it was,
//   unless the reason says exactly where it is now.
struct MoveOutcome {
    enum class Kind { moved, skipped, failed };

    // The item as its analysis held it (the request's own when it is listed
    // nowhere): what Undo puts back.
    AnalysisItem item;
    // The category it was listed in, when known.
    std::optional<AnalysisGroup> category;
    Kind kind = Kind::moved;
    // Why it was skipped or failed; empty when it moved.
    TrashError reason;

    [[nodiscard]] bool isMoved() const { return kind == Kind::moved; }

    [[nodiscard]] static MoveOutcome moved(AnalysisItem item, std::optional<AnalysisGroup> category = std::nullopt);
    // A refused move, skipped or failed as kindOf() says.
    [[nodiscard]] static MoveOutcome refused(AnalysisItem item, std::optional<AnalysisGroup> category,
                                             TrashError reason);
    [[nodiscard]] static MoveOutcome skipped(AnalysisItem item, std::optional<AnalysisGroup> category,
                                             TrashError reason);

    // The one rule for which refusals are skips: the item is no longer the
    // object that was analysed or planned (ESTALE), it or its folder is gone
    // (ENOENT, ENOTDIR), or its path now leads through a link (ELOOP).
    [[nodiscard]] static Kind kindOf(const TrashError &reason);
};

// Counts and known sizes of a list of outcomes.
struct MoveTotals {
    qsizetype moved = 0;
    qsizetype skipped = 0;
    qsizetype failed = 0;
    quint64 movedSize = 0; // known sizes only, saturating
    quint64 skippedSize = 0;
    quint64 failedSize = 0;
    qsizetype movedUnknownSize = 0; // moved items whose size is not known

    void add(const MoveOutcome &outcome);
    [[nodiscard]] qsizetype tried() const { return moved + skipped + failed; }
};

// The outcomes of one batch in the order tried, their totals, and what a
// stop left untried.
struct MoveOutcomes {
    QList<MoveOutcome> outcomes;
    MoveTotals totals;
    qsizetype notTried = 0;
    bool stopped = false;

    void append(MoveOutcome outcome);
    [[nodiscard]] QList<MoveOutcome> ofKind(MoveOutcome::Kind kind) const;
};
