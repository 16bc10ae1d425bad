#pragma once

#include "model/analysis.h"
#include "model/analysisitem.h"
#include "platform/trash.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <expected>
#include <optional>

// The items moved to the Trash that can still be put back, most recent
// last: what Undo works through.
//
// Observable: changed() is emitted after every change of the stack, so a
// listener reads the new state. Used on the main thread only.
class TrashHistory : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashHistory)

public:
    // One move: the item as it was in its analysis, and where it went.
    struct Entry {
        QPointer<Analysis> analysis;
        AnalysisItem item;
        TrashedItem trashed;
    };

    struct UndoResult {
        AnalysisItem item;
        std::expected<void, RestoreError> outcome;
    };

    explicit TrashHistory(QObject *parent = nullptr);

    // Adds a move (see moveItemToTrash) as the most recent.
    void record(Analysis &analysis, const AnalysisItem &item, const TrashedItem &trashed);

    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    // The most recent move, or null.
    [[nodiscard]] const Entry *last() const;

    // Puts the most recent move back (restoreItemFromTrash); nullopt when
    // there is none. The entry goes once it is back, and also when it can
    // never come back: gone from the Trash (RestoreError::Kind::gone), or its
    // analysis no longer exists (then nothing on disk is touched and the
    // outcome is Kind::other). When its place is taken, its volume cannot be
    // reached now (Kind::unreachable) or another failure stops it, the entry
    // stays, so the user may free the place or mount the volume and try again.
    [[nodiscard]] std::optional<UndoResult> undoLast();

    // Forgets every move; the items stay in the Trash.
    void clear();

Q_SIGNALS:
    void changed();

private:
    QList<Entry> m_entries;
};
