#pragma once

#include "model/analysisitem.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QList>

class Analysis;

// The rows of one category's results list, read from its Analysis.
//
// With groups, the rows are one header per group (its label) followed by the
// group's items, groups and items in stored order; items without a group are
// then not listed. Without groups, the rows are the category's items in
// stored order. Every row is as high as every other, so the view lays out
// thousands of rows without measuring each.
//
// The row layout (how many rows, where each group's header stands) is taken
// on a later turn of the event loop after the analysis announces a change,
// once however many changes arrived, with a model reset: on the next turn,
// or, when the last refresh was less than a frame (16 ms) ago, a frame after
// it. A run that adds thousands of items a second thus relays and redraws the
// list about 60 times a second rather than on every turn. Row contents are
// read from the analysis when asked for: copying the lists instead would cost
// a copy of every item on each refresh, as the analysis's next change would
// detach them. Until the next refresh a row may therefore show a newer item
// at its place, or nothing if the lists shrank; the refresh follows at once.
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

    // Takes the snapshot now; normally it happens on its own, deferred.
    void refresh();
    // Whether a refresh is waiting for a later turn of the event loop.
    [[nodiscard]] bool isRefreshPending() const { return m_refreshPending; }

    static constexpr int kFrameMilliseconds = 16;

private:
    void scheduleRefresh();
    // For a row in section mode: the group and the position in it (-1 for the header).
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(int row) const;

    Analysis &m_analysis;
    bool m_hasSections = false;
    QList<int> m_headerRows; // the header row of each group, with sections
    int m_rowCount = 0;
    bool m_refreshPending = false;
    QElapsedTimer m_sinceRefresh;
};
