#include "ui/resultsmodel.h"

#include "model/analysis.h"
#include "model/formatting.h"

#include <QTimer>

#include <algorithm>

ResultsModel::ResultsModel(Analysis &analysis, QObject *parent)
    : QAbstractListModel(parent), m_analysis(analysis)
{
    connect(&m_analysis, &Analysis::changed, this, &ResultsModel::scheduleRefresh);
    refresh();
}

void ResultsModel::scheduleRefresh()
{
    // changed() comes before the change: read the analysis on a later turn.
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
    m_refreshPending = false;
    m_sinceRefresh.start();
    beginResetModel();
    const QList<AnalysisItemGroup> &groups = m_analysis.groupedItems();
    m_hasSections = !groups.isEmpty();
    m_headerRows.clear();
    if (!m_hasSections) {
        m_rowCount = int(m_analysis.items().size());
    } else {
        m_headerRows.reserve(groups.size());
        int row = 0;
        for (const auto &group : groups) {
            m_headerRows.append(row);
            row += 1 + int(group.items.size());
        }
        m_rowCount = row;
    }
    endResetModel();
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

std::pair<qsizetype, qsizetype> ResultsModel::locate(int row) const
{
    const auto after = std::upper_bound(m_headerRows.cbegin(), m_headerRows.cend(), row);
    const qsizetype group = qsizetype(after - m_headerRows.cbegin()) - 1;
    return {group, row - m_headerRows[group] - 1};
}

ResultsModel::RowKind ResultsModel::kind(int row) const
{
    if (!hasSections() || row < 0 || row >= m_rowCount)
        return RowKind::item;
    return locate(row).second < 0 ? RowKind::header : RowKind::item;
}

const AnalysisItem *ResultsModel::item(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    if (!hasSections()) {
        const QList<AnalysisItem> &items = m_analysis.items();
        return row < items.size() ? &items[row] : nullptr;
    }
    const auto [group, position] = locate(row);
    const QList<AnalysisItemGroup> &groups = m_analysis.groupedItems();
    if (position < 0 || group >= groups.size() || position >= groups[group].items.size())
        return nullptr;
    return &groups[group].items[position];
}

QString ResultsModel::headerLabel(int row) const
{
    if (!hasSections() || row < 0 || row >= m_rowCount)
        return {};
    const auto [group, position] = locate(row);
    const QList<AnalysisItemGroup> &groups = m_analysis.groupedItems();
    return position < 0 && group < groups.size() ? groups[group].group : QString();
}

QModelIndex ResultsModel::indexOfItem(const QUuid &id) const
{
    for (int row = 0; row < m_rowCount; ++row) {
        if (const AnalysisItem *shown = item(row); shown && shown->id == id)
            return index(row);
    }
    return {};
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    const int row = index.row();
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
