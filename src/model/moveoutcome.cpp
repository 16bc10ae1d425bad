/*
 * Builds the outcome of an attempted move and sums outcomes into totals. For a refusal the error
 * code decides between skipped and failed, while skipped() sets its kind whatever the code.
 * MoveOutcomes::append updates list and totals together; adding to the list directly would leave
 * the totals behind.
 */
#include "model/moveoutcome.h"

#include "model/sizesum.h"

#include <cerrno>
#include <utility>

MoveOutcome MoveOutcome::moved(AnalysisItem item, std::optional<AnalysisGroup> category)
{
    return {std::move(item), category, Kind::moved, {}};
}

MoveOutcome MoveOutcome::refused(AnalysisItem item, std::optional<AnalysisGroup> category, TrashError reason)
{
    // Worked out first, because the next line moves `reason` away.
    const Kind kind = kindOf(reason);
    return {std::move(item), category, kind, std::move(reason)};
}

MoveOutcome MoveOutcome::skipped(AnalysisItem item, std::optional<AnalysisGroup> category, TrashError reason)
{
    return {std::move(item), category, Kind::skipped, std::move(reason)};
}

MoveOutcome::Kind MoveOutcome::kindOf(const TrashError &reason)
{
    switch (reason.code) {
    case ESTALE:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return Kind::skipped;
    default:
        return Kind::failed;
    }
}

void MoveTotals::add(const MoveOutcome &outcome)
{
    const AnalysisItem &item = outcome.item;
    // An unknown size adds 0, so the item raises its count but not the sum; for moved items
    // movedUnknownSize records how many such there were.
    const quint64 size = item.sizeKnown ? item.totalSize : 0;
    switch (outcome.kind) {
    case MoveOutcome::Kind::moved:
        ++moved;
        movedSize = addSizes(movedSize, size);
        if (!item.sizeKnown)
            ++movedUnknownSize;
        break;
    case MoveOutcome::Kind::skipped:
        ++skipped;
        skippedSize = addSizes(skippedSize, size);
        break;
    case MoveOutcome::Kind::failed:
        ++failed;
        failedSize = addSizes(failedSize, size);
        break;
    }
}

void MoveOutcomes::append(MoveOutcome outcome)
{
    // Counted while `outcome` is still whole; the next line moves from it.
    totals.add(outcome);
    outcomes.append(std::move(outcome));
}

QList<MoveOutcome> MoveOutcomes::ofKind(MoveOutcome::Kind kind) const
{
    QList<MoveOutcome> list;
    for (const MoveOutcome &outcome : outcomes) {
        if (outcome.kind == kind)
            list.append(outcome);
    }
    return list;
}
