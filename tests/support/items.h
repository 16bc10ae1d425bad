#pragma once

#include "model/analysisitem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Analysis;

// Items as an analysis makes them, and short descriptions of lists and
// groups that a test compares in one line.
namespace Items {

// An item named `name` at "/dev/<name>", modified at the epoch. Nothing is
// on disk: for tests of the lists, not of moves.
[[nodiscard]] AnalysisItem make(const QString &name, quint64 size, std::optional<QString> label = std::nullopt);

// An item of what stands at `path` now, as an analysis of the developer
// folder `developer` (by default the item's own folder) would have found it:
// its identity read from disk, so that it can be moved to the Trash.
[[nodiscard]] AnalysisItem onDisk(const QString &path, quint64 size, std::optional<QString> label = std::nullopt,
                                  const QString &developer = {},
                                  const QDateTime &modified = QDateTime::fromSecsSinceEpoch(0, Qt::UTC));

// Everything a move or its Undo may change in an analysis, to compare
// before and after.
struct Snapshot {
    QList<AnalysisItem> items;
    QList<AnalysisItemGroup> groups;
    quint64 totalSize;
    qint64 itemsCount;
    qint64 analyzedCount;

    explicit Snapshot(const Analysis &a);
    bool operator==(const Snapshot &) const = default;
};

// The items' display names, in list order.
[[nodiscard]] QStringList names(const QList<AnalysisItem> &items);

// Each group of `analysis` as "label total: name,name", in list order.
[[nodiscard]] QStringList describeGroups(const Analysis &analysis);

} // namespace Items
