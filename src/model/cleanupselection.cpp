/*
 * Keeps a snapshot of the items in scope and works out which of them are to be moved. The
 * constructor copies the items into rows, setRules() marks the ones the rules pick, and
 * setChecked() and setPinned() record what the user does on top. The counts, sizes and requests
 * are derived from Row::checked() at each call, so they agree with one another.
 */
#include "model/cleanupselection.h"

#include "model/pins.h"
#include "model/selection.h"
#include "model/sizesum.h"

bool CleanUpSelection::Row::checked() const
{
    // The user's choice wins over the rules: with picked true and choice false the row is
    // unchecked, and with no choice it follows picked.
    return movable && !pinned && choice.value_or(picked);
}

CleanUpSelection::CleanUpSelection(const QList<Analysis *> &scope, const QSet<QString> &pins, const QDateTime &now)
    : m_pins(pins)
    , m_now(now)
{
    for (Analysis *analysis : scope) {
        if (!analysis)
            continue;
        const AnalysisGroup category = analysis->group();
        for (const AnalysisItem &item : analysis->items()) {
            Row row;
            row.analysis = analysis;
            row.category = category;
            row.item = item;
            row.pinned = Pins::isPinned(pins, item);
            row.movable = item.identity.has_value() && !item.developerFolder.isEmpty();
            m_rows.append(std::move(row));
        }
    }
}

void CleanUpSelection::setRules(const CleanUpRules &rules)
{
    m_rules = rules;
    // Cleared before the early return, so that turning the last rule off also removes the earlier
    // picks.
    for (Row &row : m_rows)
        row.picked = false;
    if (!rules.picksItems())
        return;
    // Rows of a category stand together, in its list order: each run of them
    // is one category's list for the rules, and what they pick is found
    // again by id.
    QHash<QUuid, qsizetype> rowOfItem;
    rowOfItem.reserve(m_rows.size());
    QList<AnalysisItem> items;
    qsizetype first = 0;
    // With three rows of one category followed by two of another, the first pass covers rows 0 to
    // 2 and sets first to 3, the second covers 3 and 4 and ends the loop. The inner loop accepts
    // at least the row it starts on, so each pass moves forward.
    while (first < m_rows.size()) {
        const AnalysisGroup category = m_rows[first].category;
        const Analysis *analysis = m_rows[first].analysis.data();
        qsizetype end = first;
        items.clear();
        rowOfItem.clear();
        for (; end < m_rows.size() && m_rows[end].category == category && m_rows[end].analysis.data() == analysis;
             ++end) {
            items.append(m_rows[end].item);
            rowOfItem.insert(m_rows[end].item.id, end);
        }
        const Selection::Filter filter = rules.filter({category}, m_pins);
        for (const AnalysisItem &item : Selection::selectInCategory(filter, category, items, m_now)) {
            if (const auto row = rowOfItem.constFind(item.id); row != rowOfItem.cend())
                m_rows[*row].picked = true;
        }
        first = end;
    }
}

bool CleanUpSelection::setChecked(qsizetype row, bool checked)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    Row &target = m_rows[row];
    if (target.pinned || !target.movable)
        return false;
    target.choice = checked;
    return true;
}

void CleanUpSelection::setPinned(qsizetype row, bool pinned)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &target = m_rows[row];
    if (target.pinned == pinned)
        return;
    target.pinned = pinned;
    // Unpinning does not bring the dropped choice back; the row then follows the rules.
    if (pinned)
        target.choice.reset();
    if (const auto pin = Pins::relativePath(target.item)) {
        // m_pins is updated along with the row's flag because the filter built in setRules() reads
        // the pins from there.
        const QSet<QString> forms = Pins::matchSet({*pin});
        if (pinned)
            m_pins.unite(forms);
        else
            m_pins.subtract(forms);
    }
    // A pinned item takes no place among the newest kept: the others move up.
    setRules(m_rules);
}

qsizetype CleanUpSelection::checkedCount() const
{
    qsizetype count = 0;
    for (const Row &row : m_rows)
        count += row.checked() ? 1 : 0;
    return count;
}

quint64 CleanUpSelection::checkedSize() const
{
    quint64 size = 0;
    for (const Row &row : m_rows) {
        // Rows of unknown size are left out here and counted by checkedUnknownSize() instead.
        if (row.checked() && row.item.sizeKnown)
            size = addSizes(size, row.item.totalSize);
    }
    return size;
}

qsizetype CleanUpSelection::checkedUnknownSize() const
{
    qsizetype count = 0;
    for (const Row &row : m_rows)
        count += row.checked() && !row.item.sizeKnown ? 1 : 0;
    return count;
}

QList<TrashService::Request> CleanUpSelection::checkedRequests() const
{
    QList<TrashService::Request> requests;
    for (const Row &row : m_rows) {
        if (row.checked())
            requests.append(TrashService::Request{row.analysis, row.item});
    }
    return requests;
}

// Later rows move up, so row indexes taken before this call no longer hold. The remaining rows
// keep their picks until the rules are applied again.
void CleanUpSelection::removeRows(const QList<QUuid> &ids)
{
    if (ids.isEmpty())
        return;
    const QSet<QUuid> gone(ids.cbegin(), ids.cend());
    m_rows.removeIf([&gone](const Row &row) { return gone.contains(row.item.id); });
}
