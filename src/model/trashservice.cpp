#include "model/trashservice.h"

#include <algorithm>
#include <cerrno>

namespace {

// The platform's move for one request, with every check made before it.
std::expected<TrashedItem, TrashError> moveRequested(const AnalysisItem &item, bool checkModifyDate)
{
    if (!item.identity)
        return std::unexpected(
            trashError(item.path, ENOENT, QStringLiteral("it could not be looked at when it was analysed")));
    if (item.developerFolder.isEmpty())
        return std::unexpected(trashError(item.path, EINVAL, QStringLiteral("it was not found in a developer folder")));
    std::optional<qint64> modified;
    if (checkModifyDate) {
        // Nothing to compare with: what stands there now cannot be told from what was planned.
        if (!item.modifyDateKnown || !item.modifyDate.isValid())
            return std::unexpected(trashError(item.path, EINVAL,
                                              QStringLiteral("its modification date could not be read when it was "
                                                             "planned")));
        modified = item.modifyDate.toMSecsSinceEpoch();
    }
    return moveToTrash(item.path, *item.identity, item.developerFolder, modified);
}

} // namespace

TrashService::TrashService(QObject *parent) : QObject(parent) {}

std::expected<void, TrashError> TrashService::moveItem(Analysis &analysis, const AnalysisItem &item)
{
    const QList<MoveOutcome> outcomes = moveBatch({Request{&analysis, item}});
    const MoveOutcome &outcome = outcomes.constFirst();
    if (outcome.isMoved())
        return {};
    return std::unexpected(outcome.reason);
}

QList<MoveOutcome> TrashService::moveBatch(const QList<Request> &requests, const ShouldStop &shouldStop,
                                           const BeforeEach &beforeEach, const AfterEach &afterEach)
{
    return moveIntoBatch(beginBatch(), requests, shouldStop, beforeEach, afterEach);
}

quint64 TrashService::beginBatch()
{
    return m_nextBatch++;
}

QList<MoveOutcome> TrashService::moveIntoBatch(quint64 batch, const QList<Request> &requests,
                                               const ShouldStop &shouldStop, const BeforeEach &beforeEach,
                                               const AfterEach &afterEach)
{
    QList<MoveOutcome> outcomes;
    QList<Entry> moved;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (shouldStop && shouldStop())
            break;
        if (beforeEach)
            beforeEach(i, requests.size());
        const Request &request = requests[i];
        // An analysis listener may have destroyed it during an earlier move.
        Analysis *analysis = request.analysis.data();
        const bool listed = !request.analysis.isNull();
        // As the analysis holds it (the request's path may differ in
        // normalisation), to be put back as it was.
        AnalysisItem held = request.item;
        if (analysis) {
            if (const qsizetype index = analysis->indexOfPath(request.item.path); index >= 0)
                held = analysis->items().at(index);
        }
        const std::optional<AnalysisGroup> category = analysis ? std::optional(analysis->group()) : request.category;
        MoveOutcome outcome = MoveOutcome::moved(held, category);
        if (listed && !analysis) {
            outcome = MoveOutcome::refused(
                held, category,
                trashError(request.item.path, ENOENT, QStringLiteral("the list it was in no longer exists")));
        } else if (auto trashed = moveRequested(request.item, request.checkModifyDate)) {
            if (analysis)
                analysis->removeTrashedItem(request.item.path);
            moved.append(Entry{analysis, listed, held, std::move(*trashed)});
        } else {
            outcome = MoveOutcome::refused(held, category, std::move(trashed.error()));
        }
        if (afterEach)
            afterEach(i, outcome);
        outcomes.append(std::move(outcome));
    }
    if (moved.isEmpty())
        return outcomes;
    // A batch keeps its place among the others, so that Undo still takes
    // items back in the reverse order of their moves as far as it can. One
    // that was undone or cleared meanwhile comes back as a new batch under
    // its id, which the later moves of its caller join.
    const auto held = std::find_if(m_batches.begin(), m_batches.end(),
                                   [batch](const Batch &existing) { return existing.id == batch; });
    if (held != m_batches.end()) {
        held->entries.append(std::move(moved));
    } else {
        // Only ids handed out may come back: another would collide with a later batch.
        m_batches.append(Batch{batch != 0 && batch < m_nextBatch ? batch : m_nextBatch++, std::move(moved)});
    }
    Q_EMIT changed();
    return outcomes;
}

QList<AnalysisItem> TrashService::lastBatch() const
{
    QList<AnalysisItem> items;
    if (m_batches.isEmpty())
        return items;
    for (const Entry &entry : m_batches.constLast().entries)
        items.append(entry.item);
    return items;
}

std::optional<QList<TrashService::UndoOutcome>> TrashService::undoLastBatch()
{
    if (m_batches.isEmpty())
        return std::nullopt;
    // A copy: listeners of the analyses may change the batches meanwhile
    // (a new run clears them), so the batch is found again by its id at the end.
    const Batch batch = m_batches.constLast();
    QList<UndoOutcome> outcomes;
    QList<Entry> kept;
    for (qsizetype i = batch.entries.size() - 1; i >= 0; --i) {
        const Entry &entry = batch.entries[i];
        std::expected<void, RestoreError> result;
        if (entry.listed && !entry.analysis) {
            // Put back on disk only, the item would be listed nowhere: nothing is left to undo.
            result = std::unexpected(restoreError(RestoreError::Kind::other, entry.trashed.originalPath, ENOENT,
                                                  QStringLiteral("the list it was in no longer exists")));
        } else {
            result = restoreFromTrash(entry.trashed);
            if (result && entry.analysis)
                entry.analysis->restoreTrashedItem(entry.item);
            else if (!result && result.error().kind != RestoreError::Kind::gone)
                kept.prepend(entry);
        }
        outcomes.append(UndoOutcome{entry.item, std::move(result)});
    }
    for (qsizetype at = 0; at < m_batches.size(); ++at) {
        if (m_batches[at].id != batch.id)
            continue;
        if (kept.size() != m_batches[at].entries.size()) {
            if (kept.isEmpty())
                m_batches.removeAt(at);
            else
                m_batches[at].entries = std::move(kept);
            Q_EMIT changed();
        }
        break;
    }
    return outcomes;
}

void TrashService::clear()
{
    if (m_batches.isEmpty())
        return;
    m_batches.clear();
    Q_EMIT changed();
}
