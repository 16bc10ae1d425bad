/*
 * Presents an analysis to Qt views as one flat list of rows, plain or divided by group headers.
 * Each header or item has a position in the full layout; its row is that position less the entries
 * before it in m_unshown, which have arrived but are not announced yet. Changes come as a pair of
 * signals, and m_step carries the decision from the first handler to the second. Shown items leave
 * at once, while new entries wait until refresh() announces them together.
 */
#include "ui/resultsmodel.h"

#include "model/formatting.h"

#include <QTimer>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

using ListChange = Analysis::ListChange;

} // namespace

ResultsModel::ResultsModel(Analysis &analysis, QObject *parent) : QAbstractListModel(parent), m_analysis(analysis)
{
    // Directly: the rows must learn of a change while it is made.
    connect(&m_analysis, &Analysis::listsAboutToChange, this, &ResultsModel::listsAboutToChange, Qt::DirectConnection);
    connect(&m_analysis, &Analysis::listsChanged, this, &ResultsModel::listsChanged, Qt::DirectConnection);
    layOut();
}

// Counts every entry as shown, so once views are attached it must run inside a model reset. Groups
// of 2 and 3 items give headers at 0 and 3 and 7 positions in all.
void ResultsModel::layOut()
{
    const QList<AnalysisItemGroup> &groups = m_analysis.groupedItems();
    m_hasSections = !groups.isEmpty();
    m_headerPositions.clear();
    m_unshown.clear();
    if (!m_hasSections) {
        m_positions = int(m_analysis.items().size());
        return;
    }
    m_headerPositions.reserve(groups.size());
    int position = 0;
    for (const auto &group : groups) {
        m_headerPositions.append(position);
        position += 1 + int(group.items.size());
    }
    m_positions = position;
}

// Needs m_headerPositions as they stood before the change, so call it before shift(). With headers
// at 0 and 3, item 1 of group 1 is at 3 + 1 + 1 = 5; a group added after the last gets
// m_positions.
int ResultsModel::positionOf(const ListChange &change) const
{
    switch (change.list) {
    case ListChange::List::items:
        return int(change.first);
    case ListChange::List::groups:
        return change.first < m_headerPositions.size() ? m_headerPositions[change.first] : m_positions;
    case ListChange::List::groupItems:
        return m_headerPositions[change.group] + 1 + int(change.first);
    }
    return m_positions;
}

void ResultsModel::shift(int position, int by)
{
    // Inserting moves the entry at `position` along; removing it moves those after it.
    const int from = by > 0 ? position : position + 1;
    for (int &unshown : m_unshown) {
        if (unshown >= from)
            unshown += by;
    }
    for (int &header : m_headerPositions) {
        if (header >= from)
            header += by;
    }
    m_positions += by;
}

bool ResultsModel::isShown(int position) const
{
    return !std::binary_search(m_unshown.cbegin(), m_unshown.cend(), position);
}

// `position` must itself be shown: with 2 and 3 unshown, position 5 is row 3.
int ResultsModel::rowOf(int position) const
{
    return position - int(std::lower_bound(m_unshown.cbegin(), m_unshown.cend(), position) - m_unshown.cbegin());
}

int ResultsModel::positionOfRow(int row) const
{
    // Skips the entries not shown yet up to it.
    int position = row;
    // The early exit relies on m_unshown being ascending. With 2 and 3 unshown, row 3 becomes 4,
    // then 5.
    for (const int unshown : m_unshown) {
        if (unshown > position)
            break;
        ++position;
    }
    return position;
}

bool ResultsModel::shows(const ListChange &change) const
{
    return m_hasSections ? change.list != ListChange::List::items : change.list == ListChange::List::items;
}

void ResultsModel::listsAboutToChange(const ListChange &change)
{
    Q_ASSERT(m_step == Step::none);
    if (!shows(change)) {
        // Items are not listed while there are sections; groups that come to
        // a list without sections make a new layout.
        if (!m_hasSections) {
            beginResetModel();
            m_step = Step::reset;
        }
        return;
    }
    // An entry that comes is left out for now: no row moves yet.
    if (change.kind == ListChange::Kind::inserted)
        return;
    // Groups, or several items at once, fall through to the reset, so listsChanged() can shift by
    // exactly one. An item not shown yet has no row to remove, and m_step stays none.
    if (change.kind == ListChange::Kind::removed && change.count == 1 && change.list != ListChange::List::groups) {
        if (const int position = positionOf(change); isShown(position)) {
            beginRemoveRows({}, rowOf(position), rowOf(position));
            m_step = Step::removeRow;
        }
        return;
    }
    // A new or reordered list is a new layout.
    beginResetModel();
    m_step = Step::reset;
}

void ResultsModel::listsChanged(const ListChange &change)
{
    const Step step = std::exchange(m_step, Step::none);
    if (step == Step::reset) {
        layOut();
        endResetModel();
        return;
    }
    if (!shows(change))
        return;
    const int position = positionOf(change);
    if (change.kind == ListChange::Kind::removed) {
        // An entry that leaves before it was shown must be dropped here, as shift() does not touch
        // the one at `position` itself.
        if (const auto found = std::lower_bound(m_unshown.begin(), m_unshown.end(), position);
            found != m_unshown.end() && *found == position) {
            m_unshown.erase(found);
        }
        // Before endRemoveRows(), because views may ask for rowCount() during that call.
        shift(position, -1);
        if (step == Step::removeRow)
            endRemoveRows();
        return;
    }
    // Come: in the layout, not yet in the rows.
    const int count = int(change.count);
    // Shifting first makes room: with 4 unshown, two entries coming at 4 push it to 6, and
    // m_unshown becomes 4, 5, 6. The other order would shift the new entries too.
    shift(position, count);
    if (change.list == ListChange::List::groups) {
        for (int i = 0; i < count; ++i)
            m_headerPositions.insert(change.first + i, position + i);
    }
    const auto at = m_unshown.insert(std::lower_bound(m_unshown.begin(), m_unshown.end(), position), size_t(count), 0);
    std::iota(at, at + count, position);
    scheduleRefresh();
}

// Arrivals share one pending refresh, spaced about kFrameMilliseconds from the last that had
// entries to show. Even when that time is over the call is queued, so changes made before the
// event loop runs again are gathered too.
void ResultsModel::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kFrameMilliseconds;
    if (since >= kFrameMilliseconds)
        QMetaObject::invokeMethod(this, &ResultsModel::refresh, Qt::QueuedConnection);
    else
        QTimer::singleShot(int(kFrameMilliseconds - since), this, &ResultsModel::refresh);
}

void ResultsModel::refresh()
{
    Q_ASSERT(m_step == Step::none);
    m_refreshPending = false;
    if (m_unshown.empty())
        return;
    m_sinceRefresh.start();
    // Entries that came all over the list are shown in one new layout: an
    // insertion each would cost the view more than laying out once.
    qsizetype runs = 1;
    for (size_t i = 1; i < m_unshown.size(); ++i)
        runs += m_unshown[i] != m_unshown[i - 1] + 1;
    if (runs > kMostInsertions) {
        beginResetModel();
        // The layout already counts these entries, so emptying m_unshown is enough to show them.
        m_unshown.clear();
        endResetModel();
        return;
    }
    // Lowest first, each run of neighbours at once: everything before an
    // entry is shown by then, so its position is its row.
    while (!m_unshown.empty()) {
        const int first = m_unshown.front();
        size_t count = 1;
        while (count < m_unshown.size() && m_unshown[count] == first + int(count))
            ++count;
        beginInsertRows({}, first, first + int(count) - 1);
        // Between begin and end, so that rowCount() grows when the views expect it; 2, 3, 7 insert
        // rows 2 to 3, then row 7.
        m_unshown.erase(m_unshown.begin(), m_unshown.begin() + qsizetype(count));
        endInsertRows();
    }
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_positions - int(m_unshown.size());
}

// Finds the last header at or before `position`, so there must be sections. The place is -1 for
// the header itself: with headers at 0 and 3, position 3 gives {1, -1} and position 5 gives {1,
// 1}.
std::pair<qsizetype, qsizetype> ResultsModel::locate(int position) const
{
    const auto after = std::upper_bound(m_headerPositions.cbegin(), m_headerPositions.cend(), position);
    const qsizetype group = qsizetype(after - m_headerPositions.cbegin()) - 1;
    return {group, position - m_headerPositions[group] - 1};
}

// Null for a header. The pointer leads into the analysis's own lists, so it must not be kept
// across a change.
const AnalysisItem *ResultsModel::itemAt(int position) const
{
    if (!hasSections())
        return &m_analysis.items()[position];
    const auto [group, place] = locate(position);
    return place < 0 ? nullptr : &m_analysis.groupedItems()[group].items[place];
}

ResultsModel::RowKind ResultsModel::kind(int row) const
{
    if (!hasSections() || row < 0 || row >= rowCount())
        return RowKind::item;
    return locate(positionOfRow(row)).second < 0 ? RowKind::header : RowKind::item;
}

const AnalysisItem *ResultsModel::item(int row) const
{
    return row >= 0 && row < rowCount() ? itemAt(positionOfRow(row)) : nullptr;
}

QString ResultsModel::headerLabel(int row) const
{
    if (!hasSections() || row < 0 || row >= rowCount())
        return {};
    const auto [group, place] = locate(positionOfRow(row));
    return place < 0 ? m_analysis.groupedItems()[group].group : QString();
}

// Walks positions and m_unshown side by side, counting rows as it goes. An item not shown yet
// yields an invalid index, as an unknown id does.
QModelIndex ResultsModel::indexOfItem(const QUuid &id) const
{
    auto unshown = m_unshown.cbegin();
    int row = 0;
    for (int position = 0; position < m_positions; ++position) {
        if (unshown != m_unshown.cend() && *unshown == position) {
            ++unshown;
            continue;
        }
        if (const AnalysisItem *shown = itemAt(position); shown && shown->id == id)
            return index(row);
        ++row;
    }
    return {};
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    // Null for a header, which therefore has only a kind and a display text.
    const AnalysisItem *shown = item(row);
    switch (role) {
    case KindRole:
        return int(kind(row));
    case Qt::DisplayRole:
        return shown ? shown->displayName : headerLabel(row);
    case SizeTextRole:
        return shown ? QVariant(formatSize(shown->totalSize)) : QVariant();
    case DateTextRole:
        return shown ? QVariant(formatDate(shown->modifyDate)) : QVariant();
    case PathRole:
        return shown ? QVariant(shown->path) : QVariant();
    default:
        // No tooltip, no decoration, no other role.
        return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex &index) const
{
    // Rows are shown, never selected, dragged or edited.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
