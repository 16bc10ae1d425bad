/*
 * Builds analysis items for tests, either invented or tied to what stands on disk, and boils
 * items, groups and whole analyses down to values a test can compare. The path helpers fill in
 * onDisk()'s name and folder, and describeGroups() relies on names() for the item part of each
 * line.
 */
#include "support/items.h"

#include "model/analysis.h"
#include "support/fixture.h"

namespace Items {

Snapshot::Snapshot(const Analysis &a)
    : items(a.items())
    , groups(a.groupedItems())
    , totalSize(a.totalSize())
    , itemsCount(a.itemsCount())
    , analyzedCount(a.analyzedCount())
{}

namespace {

// The last part of an absolute path, and the folder before it.
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0, or none at all, gives the root: "/a" yields "/", while "/a/b" has its
    // last slash at 2 and yields "/a".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

AnalysisItem make(const QString &name, quint64 size, std::optional<QString> label)
{
    return AnalysisItem::make(QStringLiteral("/dev/") + name, name, size, QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                              std::move(label));
}

AnalysisItem onDisk(const QString &path, quint64 size, std::optional<QString> label, const QString &developer,
                    const QDateTime &modified)
{
    AnalysisItem made = AnalysisItem::make(path, nameOf(path), size, modified, std::move(label));
    // Read at the time of the call, so the object must already stand at `path`; otherwise the
    // identity is none.
    made.identity = Fixture::identityOf(path);
    made.developerFolder = developer.isEmpty() ? folderOf(path) : developer;
    return made;
}

QStringList names(const QList<AnalysisItem> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item.displayName;
    return out;
}

QStringList describeGroups(const Analysis &analysis)
{
    QStringList out;
    for (const auto &group : analysis.groupedItems())
        out << QStringLiteral("%1 %2: %3")
                   .arg(group.group)
                   .arg(group.totalSize)
                   .arg(names(group.items).join(QLatin1Char(',')));
    return out;
}

} // namespace Items
