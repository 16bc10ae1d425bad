#pragma once

#include "model/analysis.h"
#include "model/analysisitem.h"
#include "model/moveoutcome.h"
#include "platform/trash.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <expected>
#include <functional>
#include <optional>

// Moves items to the Trash, one or a batch at a time, takes each moved item
// out of its analysis, and remembers every batch so that Undo puts a whole
// batch back, most recent batch first. The window's trash button and the
// report's --trash both come here; where an item went in the Trash stays in
// here.
//
// Only the object that was measured moves: an item that could not be looked
// at when it was analysed, or that changed since, stays where it is. A
// failed move or put-back changes nothing, on disk or in the analysis.
//
// Observable: changed() is emitted after every change of the batches, so a
// listener reads the new state. Used on the main thread only.
class TrashService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashService)

public:
    // One item to move.
    struct Request {
        // The analysis it is listed in; null when it is listed in none (an
        // item of a plan saved earlier), then only the disk changes.
        QPointer<Analysis> analysis;
        // Its path, identity and developer folder as measured.
        AnalysisItem item;
        // Also require the entry's own modification time to still equal
        // item.modifyDate (a move planned earlier).
        bool checkModifyDate = false;
        // Its category when it is listed in no analysis (a planned item).
        std::optional<AnalysisGroup> category = std::nullopt;
    };

    // What became of one item of the batch Undo worked on.
    struct UndoOutcome {
        AnalysisItem item;
        std::expected<void, RestoreError> result;
    };

    // Asked before each move; true stops the batch there.
    using ShouldStop = std::function<bool()>;
    // Called before the move of request `index` of `count`.
    using BeforeEach = std::function<void(qsizetype index, qsizetype count)>;
    // Called after the move of request `index`, with what became of it.
    using AfterEach = std::function<void(qsizetype index, const MoveOutcome &outcome)>;

    explicit TrashService(QObject *parent = nullptr);

    // Moves `item` of `analysis` at once: a batch of one.
    std::expected<void, TrashError> moveItem(Analysis &analysis, const AnalysisItem &item);

    // Moves the requests in order, one at a time, and returns an outcome for
    // each request that was tried, in order. `shouldStop` is asked before
    // each move: a stop ends the batch cleanly after the move before it, and
    // the rest stay untouched (and have no outcome). A failed move leaves
    // that item as it was and the others go on. On success an item leaves
    // its analysis (Analysis::removeTrashedItem with the request's path).
    // The items moved form one batch; none when nothing moved.
    QList<MoveOutcome> moveBatch(const QList<Request> &requests, const ShouldStop &shouldStop = {},
                                 const BeforeEach &beforeEach = {}, const AfterEach &afterEach = {});

    // Opens a batch that later moves join (moveIntoBatch), so that a long
    // batch can be spread over several event-loop turns and still go back
    // with one Undo. Undo sees it once something in it moved.
    [[nodiscard]] quint64 beginBatch();
    // As moveBatch, but what moves joins batch `batch` (from beginBatch);
    // when that batch is gone meanwhile (undone or cleared), the moves form a new batch.
    // A batch keeps its place among the batches: one made by another call
    // between two of its moves is more recent, and Undo takes that first.
    // A new batch after an Undo keeps the id, so later calls join it.
    QList<MoveOutcome> moveIntoBatch(quint64 batch, const QList<Request> &requests, const ShouldStop &shouldStop = {},
                                     const BeforeEach &beforeEach = {}, const AfterEach &afterEach = {});

    [[nodiscard]] bool canUndo() const { return !m_batches.isEmpty(); }
    [[nodiscard]] qsizetype batchCount() const { return m_batches.size(); }
    // The items of the most recent batch that Undo would put back, in the
    // order they were moved; empty when there is none.
    [[nodiscard]] QList<AnalysisItem> lastBatch() const;

    // Puts the most recent batch back, most recently moved item first, and
    // each put back item into its analysis as it was (its list, its group,
    // the totals); nullopt when there is no batch. One outcome per item.
    //
    // An item leaves the batch once it is back, and also when it can never
    // come back: gone from the Trash (RestoreError::Kind::gone), or its
    // analysis no longer exists (then nothing on disk is touched and the
    // outcome is Kind::other). An item moved from no analysis comes back on
    // disk only. When its place is taken, its volume cannot be reached now
    // (Kind::unreachable) or another failure stops it, the item stays in the
    // batch, so the user may free the place or mount the volume and undo
    // again. A batch goes once it is empty.
    [[nodiscard]] std::optional<QList<UndoOutcome>> undoLastBatch();

    // Forgets every batch; the items stay in the Trash.
    void clear();

Q_SIGNALS:
    void changed();

private:
    // One move: the item as its analysis held it, and where it went.
    struct Entry {
        QPointer<Analysis> analysis;
        bool listed = false; // moved from an analysis (which may be gone now)
        AnalysisItem item;
        TrashedItem trashed;
    };
    struct Batch {
        quint64 id = 0;
        QList<Entry> entries;
    };

    QList<Batch> m_batches;
    quint64 m_nextBatch = 1;
};
