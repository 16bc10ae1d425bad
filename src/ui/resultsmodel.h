#pragma once

#include "model/analysis.h"
#include "model/analysisitem.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QList>

#include <vector>

// The rows of one category's results list, read from its Analysis.
//
// With groups, the rows are one header per group (its label) followed by the
// group's items, groups and items in stored order; items without a group are
// then not listed. Without groups, the rows are the category's items in
// stored order. Every row is as high as every other, so the view lays out
// thousands of rows without measuring each.
//
// Row contents are read from the analysis when asked for (copying the lists
// would cost a copy of every item whenever the analysis next changes them).
// The model follows every change of the lists through the analysis's list
// signals, connected directly, so that a row always shows what the view was
// last told it shows:
// - an entry that leaves (moved to the Trash, say) leaves its row at once;
// - an entry that comes (a run adds thousands a second, Undo puts one back)
//   is first left out of the rows, the rows around it unmoved, and all that
//   came are inserted together on a later turn of the event loop: the next
//   one, or a frame (16 ms) after the last insertion when that was less than
//   a frame ago, as rows inserted or, when they came at many places, as a
//   reset. The list is thus laid out and drawn about 60 times a second
//   during a run rather than on every turn;
// - a list replaced or reordered (a new run, the groups sorted) resets the
//   rows at once, every entry shown.
class ResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class RowKind { header, item };
    enum Role {
        KindRole = Qt::UserRole + 1, // RowKind as int
        SizeTextRole,                // formatSize of the item's size
        DateTextRole,                // formatDate of the item's date
        PathRole,
    };

    explicit ResultsModel(Analysis &analysis, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;

    [[nodiscard]] Analysis &analysis() const { return m_analysis; }
    // Whether the rows are grouped into sections.
    [[nodiscard]] bool hasSections() const { return m_hasSections; }
    [[nodiscard]] RowKind kind(int row) const;
    // The item shown in `row`, or nullptr for a header or a row out of range.
    // Points into the analysis: valid until it next changes.
    [[nodiscard]] const AnalysisItem *item(int row) const;
    // The label of a header row; empty for other rows.
    [[nodiscard]] QString headerLabel(int row) const;
    // The row of the first item with this identity, or an invalid index.
    [[nodiscard]] QModelIndex indexOfItem(const QUuid &id) const;

    // Inserts the entries that came since the last time now; normally that
    // happens on its own, on a later turn.
    void refresh();
    // Whether entries that came wait to be inserted on a later turn.
    [[nodiscard]] bool isRefreshPending() const { return m_refreshPending; }

    static constexpr int kFrameMilliseconds = 16;
    // More separate places than this get one reset rather than an insertion each.
    static constexpr qsizetype kMostInsertions = 32;

private:
    // What the view has been told is under way between the two list signals.
    enum class Step { none, removeRow, reset };

    // Whether `change` is to the list the rows show.
    [[nodiscard]] bool shows(const Analysis::ListChange &change) const;
    void listsAboutToChange(const Analysis::ListChange &change);
    void listsChanged(const Analysis::ListChange &change);
    void scheduleRefresh();
    // Takes the whole layout from the analysis as it stands, every entry shown.
    void layOut();
    // Where `change` inserts its first entry (as it will stand) or removes it
    // (as it stands) in the full layout, as it stands.
    [[nodiscard]] int positionOf(const Analysis::ListChange &change) const;
    // Entries at or after `position` in the full layout move by `by`.
    void shift(int position, int by);
    // Between a position in the full layout and the row showing it.
    [[nodiscard]] bool isShown(int position) const;
    [[nodiscard]] int rowOf(int position) const;
    [[nodiscard]] int positionOfRow(int row) const;
    // The item at a position in the full layout; nullptr for a header.
    [[nodiscard]] const AnalysisItem *itemAt(int position) const;
    // For a position in section mode: the group and the place in it (-1 for the header).
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(int position) const;

    Analysis &m_analysis;
    bool m_hasSections = false;
    // The full layout: every entry of the shown list, in order, with the
    // position of each group's header when there are sections.
    int m_positions = 0;
    QList<int> m_headerPositions;
    // Positions in the full layout of entries not shown yet, ascending.
    std::vector<int> m_unshown;
    Step m_step = Step::none;
    bool m_refreshPending = false;
    QElapsedTimer m_sinceRefresh;
};
