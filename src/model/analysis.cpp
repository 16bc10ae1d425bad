#include "model/analysis.h"

#include "model/sizesum.h"
#include "model/textequality.h"

#include <QMetaMethod>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

bool largerFirst(const AnalysisItem &a, const AnalysisItem &b)
{
    return a.totalSize > b.totalSize;
}

// Stable sort by descending size that moves each (large) item only once: the
// sorting itself runs over small (size, position) keys.
void sortLargestFirst(QList<AnalysisItem> &items)
{
    struct Key {
        quint64 size;
        qsizetype position;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back({items[i].totalSize, i});
    std::sort(keys.begin(), keys.end(),
              [](const Key &a, const Key &b) { return a.size != b.size ? a.size > b.size : a.position < b.position; });
    QList<AnalysisItem> sorted;
    sorted.reserve(items.size());
    for (const Key &key : keys)
        sorted.append(std::move(items[key.position]));
    items = std::move(sorted);
}

void keepLargestFirst(QList<AnalysisItem> &items)
{
    if (!std::is_sorted(items.cbegin(), items.cend(), largerFirst))
        sortLargestFirst(items);
}

bool largerGroupFirst(const AnalysisItemGroup &a, const AnalysisItemGroup &b)
{
    return a.totalSize > b.totalSize;
}

} // namespace

Analysis::Analysis(AnalysisGroup group, QObject *parent) : QObject(parent), m_group(group) {}

const QList<AnalysisItem> &Analysis::items() const
{
    flushPending();
    return m_items;
}

void Analysis::changeLists(const ListChange &what, const std::function<void()> &change)
{
    Q_EMIT listsAboutToChange(what);
    change();
    Q_EMIT listsChanged(what);
}

qsizetype Analysis::insertionIndex(quint64 size) const
{
    // After every item of its size or larger, flushed or pending: the merge
    // in flushPending is stable and puts pending items after flushed ones of
    // equal size.
    const auto flushed = std::partition_point(m_items.cbegin(), m_items.cend(),
                                              [size](const AnalysisItem &item) { return item.totalSize >= size; });
    const auto pending = std::count_if(m_pendingSizes.cbegin(), m_pendingSizes.cend(),
                                       [size](quint64 pendingSize) { return pendingSize >= size; });
    return qsizetype(flushed - m_items.cbegin()) + qsizetype(pending);
}

void Analysis::flushPending() const
{
    if (m_pending.isEmpty())
        return;
    m_pendingSizes.clear();
    sortLargestFirst(m_pending);
    const qsizetype middle = m_items.size();
    // No exact reserve here: appending grows the capacity geometrically, so
    // frequent small flushes do not reallocate the whole list each time.
    for (auto &item : m_pending)
        m_items.append(std::move(item));
    m_pending.clear();
    // Stable: on equal sizes the earlier (already sorted) items stay first.
    std::inplace_merge(m_items.begin(), m_items.begin() + middle, m_items.end(), largerFirst);
}

void Analysis::setItemsCount(qint64 count)
{
    Q_EMIT changed();
    m_itemsCount = count;
}

void Analysis::setAnalyzedCount(qint64 count)
{
    Q_EMIT changed();
    m_analyzedCount = count;
}

void Analysis::setTotalSize(quint64 size)
{
    Q_EMIT changed();
    m_totalSize = size;
}

void Analysis::setItems(QList<AnalysisItem> items)
{
    Q_EMIT changed();
    const auto replace = [this, &items] {
        m_pending.clear();
        m_pendingSizes.clear();
        m_items = std::move(items);
        keepLargestFirst(m_items);
    };
    // An empty list emptied again (every run starts so) moves no row.
    if (items.isEmpty() && m_items.isEmpty() && m_pending.isEmpty())
        replace();
    else
        changeLists({ListChange::List::items, ListChange::Kind::replaced}, replace);
    m_removedPlaces.clear();
}

void Analysis::setGroupedItems(QList<AnalysisItemGroup> groups)
{
    Q_EMIT changed();
    const auto replace = [this, &groups] {
        m_groupedItems = std::move(groups);
        m_groupKeys.clear();
        m_groupKeys.reserve(m_groupedItems.size());
        for (const auto &g : m_groupedItems)
            m_groupKeys.append(normalizedForComparison(g.group));
    };
    if (groups.isEmpty() && m_groupedItems.isEmpty())
        replace();
    else
        changeLists({ListChange::List::groups, ListChange::Kind::replaced}, replace);
}

void Analysis::modifyItems(const std::function<void(QList<AnalysisItem> &)> &change)
{
    Q_EMIT changed();
    flushPending();
    changeLists({ListChange::List::items, ListChange::Kind::replaced}, [this, &change] {
        change(m_items);
        keepLargestFirst(m_items);
    });
}

void Analysis::modifyGroupedItems(const std::function<void(QList<AnalysisItemGroup> &)> &change)
{
    Q_EMIT changed();
    changeLists({ListChange::List::groups, ListChange::Kind::replaced}, [this, &change] {
        change(m_groupedItems);
        m_groupKeys.clear();
        for (const auto &g : m_groupedItems)
            m_groupKeys.append(normalizedForComparison(g.group));
    });
}

double Analysis::progress() const
{
    if (m_itemsCount == 0)
        return 1.0;
    return double(m_analyzedCount) / double(m_itemsCount);
}

void Analysis::addItem(const AnalysisItem &item)
{
    // Append, then order: the pending list is merged into size order on the
    // next read, so every read sees the list sorted.
    Q_EMIT changed();
    // Where it will stand is worked out only for those who follow the rows.
    static const QMetaMethod told = QMetaMethod::fromSignal(&Analysis::listsAboutToChange);
    const bool followed = isSignalConnected(told);
    if (followed && m_pending.size() >= kPendingLimit)
        flushPending();
    const qsizetype index = followed ? insertionIndex(item.totalSize) : 0;
    changeLists({ListChange::List::items, ListChange::Kind::inserted, -1, index, 1}, [&] {
        m_pending.append(item);
        m_pendingSizes.push_back(item.totalSize);
    });
    mergeIntoGroups(item);
    Q_EMIT changed(); // the ordering step
    Q_EMIT changed();
    ++m_analyzedCount;
    Q_EMIT changed();
    m_totalSize = addSizes(m_totalSize, item.totalSize);
}

void Analysis::mergeIntoGroups(const AnalysisItem &item)
{
    if (!item.groupLabel)
        return;
    Q_EMIT changed();
    const QString key = normalizedForComparison(*item.groupLabel);
    const qsizetype index = m_groupKeys.indexOf(key);
    if (index >= 0) {
        appendToGroup(index, item);
        return;
    }
    // The new group's header first, then its item: two steps for those who
    // follow the rows, one change for everyone else.
    const qsizetype added = m_groupedItems.size();
    changeLists({ListChange::List::groups, ListChange::Kind::inserted, -1, added, 1}, [&] {
        m_groupedItems.append(AnalysisItemGroup{*item.groupLabel, 0, {}});
        m_groupKeys.append(key);
    });
    appendToGroup(added, item);
}

void Analysis::appendToGroup(qsizetype index, const AnalysisItem &item)
{
    auto &group = m_groupedItems[index];
    changeLists({ListChange::List::groupItems, ListChange::Kind::inserted, index, group.items.size(), 1}, [&] {
        group.items.append(item);
        group.totalSize = addSizes(group.totalSize, item.totalSize);
    });
}

void Analysis::countFailedItem()
{
    Q_EMIT changed();
    ++m_analyzedCount;
}

void Analysis::countFailedItem(UnmeasuredItem entry)
{
    countFailedItem();
    m_unmeasuredItems.append(std::move(entry));
}

void Analysis::setUnmeasuredItems(QList<UnmeasuredItem> entries)
{
    Q_EMIT changed();
    m_unmeasuredItems = std::move(entries);
}

void Analysis::sortGroups()
{
    Q_EMIT changed();
    if (m_groupedItems.isEmpty())
        return;
    changeLists({ListChange::List::groups, ListChange::Kind::replaced}, [this] { sortGroupsInPlace(); });
}

void Analysis::sortGroupsInPlace()
{
    // Keys travel with their groups.
    QList<qsizetype> order(m_groupedItems.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) {
        return largerGroupFirst(m_groupedItems[a], m_groupedItems[b]);
    });
    QList<AnalysisItemGroup> groups;
    QList<QString> keys;
    groups.reserve(order.size());
    keys.reserve(order.size());
    for (qsizetype i : order) {
        groups.append(std::move(m_groupedItems[i]));
        keys.append(std::move(m_groupKeys[i]));
    }
    m_groupedItems = std::move(groups);
    m_groupKeys = std::move(keys);

    for (auto &group : m_groupedItems) {
        Q_EMIT changed();
        sortLargestFirst(group.items);
    }
}

bool Analysis::removeTrashedItem(const QString &path)
{
    announceChange();

    const qsizetype position = indexOfPath(path);
    if (position < 0)
        return false;
    const AnalysisItem removed = items()[position];
    RemovedPlace place{position, -1};
    Q_EMIT changed(); // items
    changeLists({ListChange::List::items, ListChange::Kind::removed, -1, position, 1},
                [this, position] { m_items.removeAt(position); });
    recomputeTotalSize();

    const qsizetype groupIndex = indexOfGroup(removed.groupLabel);
    if (groupIndex >= 0) {
        // Only the first group with the label; an emptied group stays, nothing is re-sorted.
        Q_EMIT changed(); // groupedItems
        AnalysisItemGroup &group = m_groupedItems[groupIndex];
        // Every entry of that item, one at a time from the last: each step is
        // one row.
        for (qsizetype i = group.items.size() - 1; i >= 0; --i) {
            if (group.items[i].id != removed.id)
                continue;
            place.indexInGroup = i;
            changeLists({ListChange::List::groupItems, ListChange::Kind::removed, groupIndex, i, 1},
                        [&group, i] { group.items.removeAt(i); });
        }
        recomputeGroupTotal(group);
    }
    m_removedPlaces.insert(removed.id, place);
    return true;
}

bool Analysis::restoreTrashedItem(const AnalysisItem &item)
{
    announceChange();

    const QList<AnalysisItem> &list = items();
    if (std::any_of(list.cbegin(), list.cend(), [&item](const AnalysisItem &listed) { return listed.id == item.id; }))
        return false;
    const RemovedPlace place = m_removedPlaces.take(item.id);
    // Its old place if the order still holds there, else after the items of
    // its size and larger, as addItem would have put it.
    const auto fits = [&list, &item](qsizetype i) {
        return i >= 0 && i <= list.size() && (i == 0 || list[i - 1].totalSize >= item.totalSize)
               && (i == list.size() || list[i].totalSize <= item.totalSize);
    };
    qsizetype index = place.index;
    if (!fits(index)) {
        index = std::upper_bound(list.cbegin(), list.cend(), item.totalSize,
                                 [](quint64 size, const AnalysisItem &listed) { return size > listed.totalSize; })
                - list.cbegin();
    }
    Q_EMIT changed(); // items
    changeLists({ListChange::List::items, ListChange::Kind::inserted, -1, index, 1},
                [this, index, &item] { m_items.insert(index, item); });
    recomputeTotalSize();

    const qsizetype groupIndex = indexOfGroup(item.groupLabel);
    if (groupIndex < 0) {
        // No group has its label any more (or it has none): as it was first grouped.
        mergeIntoGroups(item);
        return true;
    }
    Q_EMIT changed(); // groupedItems
    AnalysisItemGroup &group = m_groupedItems[groupIndex];
    const qsizetype at =
        place.indexInGroup >= 0 && place.indexInGroup <= group.items.size() ? place.indexInGroup : group.items.size();
    changeLists({ListChange::List::groupItems, ListChange::Kind::inserted, groupIndex, at, 1},
                [&group, at, &item] { group.items.insert(at, item); });
    recomputeGroupTotal(group);
    return true;
}

void Analysis::recomputeTotalSize()
{
    // Recomputed from the list, never decremented.
    quint64 total = 0;
    for (const auto &item : items())
        total = addSizes(total, item.totalSize);
    setTotalSize(total);
}

void Analysis::recomputeGroupTotal(AnalysisItemGroup &group)
{
    quint64 total = 0;
    for (const auto &item : std::as_const(group.items))
        total = addSizes(total, item.totalSize);
    group.totalSize = total;
}

qsizetype Analysis::indexOfGroup(const std::optional<QString> &label) const
{
    if (!label)
        return -1;
    for (qsizetype i = 0; i < m_groupedItems.size(); ++i) {
        if (textEquals(m_groupedItems[i].group, *label))
            return i;
    }
    return -1;
}

qsizetype Analysis::indexOfPath(const QString &path) const
{
    const QList<AnalysisItem> &list = items();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].path == path)
            return i;
    }
    const QString key = normalizedForComparison(path);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (normalizedForComparison(list[i].path) == key)
            return i;
    }
    return -1;
}
