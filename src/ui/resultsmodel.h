#pragma once

#include "model/analysisitem.h"

#include <QAbstractListModel>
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
// The model holds a snapshot of the analysis and takes a new one on the next
// turn of the event loop after the analysis announces a change (once, however
// many changes arrived), with a model reset.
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
    [[nodiscard]] bool hasSections() const { return !m_groups.isEmpty(); }
    [[nodiscard]] RowKind kind(int row) const;
    // The item shown in `row`, or nullptr for a header or a row out of range.
    [[nodiscard]] const AnalysisItem *item(int row) const;
    // The label of a header row; empty for other rows.
    [[nodiscard]] QString headerLabel(int row) const;
    // The row of the first item with this identity, or an invalid index.
    [[nodiscard]] QModelIndex indexOfItem(const QUuid &id) const;

    // Takes the snapshot now; normally it happens on its own, deferred.
    void refresh();
    // Whether a refresh is waiting for the next turn of the event loop.
    [[nodiscard]] bool isRefreshPending() const { return m_refreshPending; }

private:
    void scheduleRefresh();
    // For a row in section mode: the group and the position in it (-1 for the header).
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(int row) const;

    Analysis &m_analysis;
    QList<AnalysisItem> m_items;       // without sections
    QList<AnalysisItemGroup> m_groups; // with sections
    QList<int> m_headerRows;           // the header row of each group
    int m_rowCount = 0;
    bool m_refreshPending = false;
};
