#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <vector>

// Everything known about one scanned category: counters, the running total,
// the items largest first, and the items grouped by label.
//
// Observable: changed() is emitted once for every assignment or in-place
// change of a field (itemsCount, analyzedCount, totalSize, items, groupedItems),
// before the change, and on request (announceChange). It carries no value:
// observers read the object again. Used on the main thread only.
//
// For those who show the lists row by row (an item model), every change of
// their layout is also told exactly, as it is made: listsAboutToChange right
// before it, listsChanged right after, with the same ListChange. A listener
// must be connected directly; it may read the lists in both, and finds them
// as they were before the change in the first and as they are after it in
// the second. The pairs never nest, and within a pair only the change it
// tells is made. Changes that move no entry (counts, totals) are not told
// there. One call may make several changes: a new group comes empty, then
// gets its first item.
class Analysis : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Analysis)

public:
    // One change of the layout of items() or groupedItems().
    struct ListChange {
        enum class List {
            items,      // items()
            groups,     // groupedItems() itself: groups come (empty) or all change
            groupItems, // the items of groupedItems()[group]
        };
        enum class Kind {
            inserted, // `count` entries at `first` (their positions afterwards)
            removed,  // `count` entries from `first` (their positions before)
            replaced, // anything else: a new list, a new order
        };
        List list = List::items;
        Kind kind = Kind::replaced;
        qsizetype group = -1; // for groupItems
        qsizetype first = 0;
        qsizetype count = 0;
    };

    explicit Analysis(AnalysisGroup group, QObject *parent = nullptr);

    [[nodiscard]] AnalysisGroup group() const { return m_group; }

    [[nodiscard]] qint64 itemsCount() const { return m_itemsCount; }
    [[nodiscard]] qint64 analyzedCount() const { return m_analyzedCount; }
    [[nodiscard]] quint64 totalSize() const { return m_totalSize; }
    // Largest first; equal sizes in the order they were added.
    [[nodiscard]] const QList<AnalysisItem> &items() const;
    [[nodiscard]] const QList<AnalysisItemGroup> &groupedItems() const { return m_groupedItems; }

    void setItemsCount(qint64 count);
    void setAnalyzedCount(qint64 count);
    void setTotalSize(quint64 size);
    // The list is taken largest first (equal sizes keep their order), so that
    // items() stays in order.
    void setItems(QList<AnalysisItem> items);
    void setGroupedItems(QList<AnalysisItemGroup> groups);
    // One in-place change of a field: announced once, then `change` runs on
    // it. The items are put largest first again afterwards, as setItems does.
    void modifyItems(const std::function<void(QList<AnalysisItem> &)> &change);
    void modifyGroupedItems(const std::function<void(QList<AnalysisItemGroup> &)> &change);

    // 1.0 with no entries, otherwise analyzedCount / itemsCount.
    [[nodiscard]] double progress() const;

    // Adds one measured item: appended, grouped, ordered by size, counted, summed.
    void addItem(const AnalysisItem &item);
    // Puts a labelled item into the first group with an equal label, or a new group.
    void mergeIntoGroups(const AnalysisItem &item);
    // Counts one entry whose measurement failed.
    void countFailedItem();
    // The same, keeping which entry it was and why, for the report.
    void countFailedItem(UnmeasuredItem entry);
    // The entries of the current run that were counted without an item, in
    // the order they failed. Not shown in the window; the report lists them.
    [[nodiscard]] const QList<UnmeasuredItem> &unmeasuredItems() const { return m_unmeasuredItems; }
    void setUnmeasuredItems(QList<UnmeasuredItem> entries);
    // Orders the groups, then each group's items, largest first.
    void sortGroups();

    // The change of state after `path` was moved to the Trash (see
    // TrashService): the first item with that path leaves the analysis
    // (and the first group with its label) and the totals are recomputed;
    // counts, order and empty groups stay. A path equal byte for byte wins
    // over one equal only up to Unicode normalisation: on disk those are two
    // items. False when no item has that path.
    bool removeTrashedItem(const QString &path);
    // The change of state after `item`, taken out by removeTrashedItem, was
    // put back from the Trash (see TrashService::undoLastBatch): it goes back into
    // items() at the place it left when that still keeps the largest-first
    // order, else after the items of its size and larger; into the first
    // group with its label at its old place there (at the end when that is
    // no longer a place), or into a new group as mergeIntoGroups would add
    // it; the totals are recomputed. Counts stay, as the removal left them.
    // False, with nothing changed, when an item with its id is listed.
    bool restoreTrashedItem(const AnalysisItem &item);
    // The position in items() of the item removeTrashedItem(path) would
    // remove, or -1.
    [[nodiscard]] qsizetype indexOfPath(const QString &path) const;

    void announceChange() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
    void listsAboutToChange(const Analysis::ListChange &change);
    void listsChanged(const Analysis::ListChange &change);

private:
    // Runs `change`, which must do exactly what `what` says, between the two
    // list signals.
    void changeLists(const ListChange &what, const std::function<void()> &change);
    // Where an item of `size` added now stands in items() once merged in.
    [[nodiscard]] qsizetype insertionIndex(quint64 size) const;
    void appendToGroup(qsizetype index, const AnalysisItem &item);
    void sortGroupsInPlace();
    void flushPending() const;
    void recomputeTotalSize();
    static void recomputeGroupTotal(AnalysisItemGroup &group);
    // The first group whose label equals `label`, or -1.
    [[nodiscard]] qsizetype indexOfGroup(const std::optional<QString> &label) const;

    const AnalysisGroup m_group;
    qint64 m_itemsCount = 0;
    qint64 m_analyzedCount = 0;
    quint64 m_totalSize = 0;
    // m_items is always in size order; items added since the last read wait in
    // m_pending and are merged in (stably) on the next read, so that adding n
    // items costs O(n log n) overall instead of a full sort per item. Their
    // sizes, in m_pendingSizes too, tell where a new item will stand; while
    // the list signals have a listener, past kPendingLimit items they are
    // merged in anyway, so that counting them stays cheap.
    mutable QList<AnalysisItem> m_items;
    mutable QList<AnalysisItem> m_pending;
    mutable std::vector<quint64> m_pendingSizes;
    static constexpr qsizetype kPendingLimit = 1024;
    QList<AnalysisItemGroup> m_groupedItems;
    QList<UnmeasuredItem> m_unmeasuredItems;
    // NFC form of each group's label, in step with m_groupedItems.
    QList<QString> m_groupKeys;
    // Where each item removeTrashedItem took out stood, by its id, for
    // restoreTrashedItem. A new list (setItems) makes them meaningless.
    struct RemovedPlace {
        qsizetype index = -1;
        qsizetype indexInGroup = -1;
    };
    QHash<QUuid, RemovedPlace> m_removedPlaces;
};
