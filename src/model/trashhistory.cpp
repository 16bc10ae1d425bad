/*
 * Keeps a stack of trashed items and restores them from its top. record() pushes an entry;
 * undoLast() tries the last one and drops it only when it is restored or can no longer be.
 */
#include "model/trashhistory.h"

#include "model/itemtrash.h"

#include <cerrno>

TrashHistory::TrashHistory(QObject *parent) : QObject(parent) {}

void TrashHistory::record(Analysis &analysis, const AnalysisItem &item, const TrashedItem &trashed)
{
    m_entries.append(Entry{&analysis, item, trashed});
    Q_EMIT changed();
}

// Points into m_entries, so it must not be kept across a change of the stack.
const TrashHistory::Entry *TrashHistory::last() const
{
    return m_entries.isEmpty() ? nullptr : &m_entries.constLast();
}

std::optional<TrashHistory::UndoResult> TrashHistory::undoLast()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    const qsizetype at = m_entries.size() - 1;
    // Copied because the restore can run listeners that alter m_entries, which would leave a
    // reference dangling.
    const Entry entry = m_entries.at(at);
    const auto drop = [this, at] {
        // A listener of the analysis may have changed the stack meanwhile.
        if (at < m_entries.size())
            m_entries.removeAt(at);
        Q_EMIT changed();
    };
    // The QPointer turns null when the analysis is destroyed.
    if (!entry.analysis) {
        // Put back on disk only, the item would be listed nowhere: nothing is left to undo.
        drop();
        return UndoResult{entry.item,
                          std::unexpected(restoreError(RestoreError::Kind::other, entry.trashed.originalPath, ENOENT,
                                                       QStringLiteral("the list it was in no longer exists")))};
    }
    auto outcome = restoreItemFromTrash(*entry.analysis, entry.item, entry.trashed);
    // After other errors the entry stays on top, so the next undoLast() retries it.
    if (outcome || outcome.error().kind == RestoreError::Kind::gone)
        drop();
    return UndoResult{entry.item, std::move(outcome)};
}

void TrashHistory::clear()
{
    if (m_entries.isEmpty())
        return;
    m_entries.clear();
    Q_EMIT changed();
}
