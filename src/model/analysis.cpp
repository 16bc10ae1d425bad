#include "model/analysis.h"

#include "model/sizesum.h"
#include "model/textequality.h"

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
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return a.size != b.size ? a.size > b.size : a.position < b.position;
    });
    QList<AnalysisItem> sorted;
    sorted.reserve(items.size());
    for (const Key &key : keys)
        sorted.append(std::move(items[key.position]));
    items = std::move(sorted);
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

void Analysis::flushPending() const
{
    if (m_pending.isEmpty())
        return;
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
    m_pending.clear();
    m_items = std::move(items);
    m_removedPlaces.clear();
}

void Analysis::setGroupedItems(QList<AnalysisItemGroup> groups)
{
    Q_EMIT changed();
    m_groupedItems = std::move(groups);
    m_groupKeys.clear();
    m_groupKeys.reserve(m_groupedItems.size());
    for (const auto &g : m_groupedItems)
        m_groupKeys.append(normalizedForComparison(g.group));
}

void Analysis::modifyItems(const std::function<void(QList<AnalysisItem> &)> &change)
{
    Q_EMIT changed();
    flushPending();
    change(m_items);
}

void Analysis::modifyGroupedItems(const std::function<void(QList<AnalysisItemGroup> &)> &change)
{
    Q_EMIT changed();
    change(m_groupedItems);
    m_groupKeys.clear();
    for (const auto &g : m_groupedItems)
        m_groupKeys.append(normalizedForComparison(g.group));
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
    m_pending.append(item);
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
        auto &group = m_groupedItems[index];
        group.items.append(item);
        group.totalSize = addSizes(group.totalSize, item.totalSize);
        return;
    }
    m_groupedItems.append(AnalysisItemGroup{*item.groupLabel, item.totalSize, {item}});
    m_groupKeys.append(key);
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
    modifyItems([position](QList<AnalysisItem> &list) { list.removeAt(position); });
    recomputeTotalSize();

    const qsizetype groupIndex = indexOfGroup(removed.groupLabel);
    if (groupIndex >= 0) {
        // Only the first group with the label; an emptied group stays, nothing is re-sorted.
        modifyGroupedItems([groupIndex, &removed, &place](QList<AnalysisItemGroup> &list) {
            AnalysisItemGroup &group = list[groupIndex];
            const auto sameItem = [&removed](const AnalysisItem &item) { return item.id == removed.id; };
            const auto found = std::find_if(group.items.cbegin(), group.items.cend(), sameItem);
            if (found != group.items.cend())
                place.indexInGroup = found - group.items.cbegin();
            group.items.removeIf(sameItem);
            recomputeGroupTotal(group);
        });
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
        return i >= 0 && i <= list.size() && (i == 0 || list[i - 1].totalSize >= item.totalSize) &&
               (i == list.size() || list[i].totalSize <= item.totalSize);
    };
    qsizetype index = place.index;
    if (!fits(index)) {
        index = std::upper_bound(list.cbegin(), list.cend(), item.totalSize,
                                 [](quint64 size, const AnalysisItem &listed) { return size > listed.totalSize; }) -
                list.cbegin();
    }
    modifyItems([index, &item](QList<AnalysisItem> &items) { items.insert(index, item); });
    recomputeTotalSize();

    const qsizetype groupIndex = indexOfGroup(item.groupLabel);
    if (groupIndex < 0) {
        // No group has its label any more (or it has none): as it was first grouped.
        mergeIntoGroups(item);
        return true;
    }
    modifyGroupedItems([groupIndex, &item, &place](QList<AnalysisItemGroup> &groups) {
        AnalysisItemGroup &group = groups[groupIndex];
        const qsizetype at = place.indexInGroup;
        group.items.insert(at >= 0 && at <= group.items.size() ? at : group.items.size(), item);
        recomputeGroupTotal(group);
    });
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
