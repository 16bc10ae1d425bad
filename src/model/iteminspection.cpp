#include "model/iteminspection.h"

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/projectpresence.h"
#include "files/resourceshortage.h"
#include "platform/propertylist.h"

namespace ItemInspection {

QStringList pathParts(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

std::optional<QString> runtimeLabel(const QString &runtime)
{
    const QStringList parts = runtime.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    QString label = parts.last();
    label.replace(QStringLiteral("OS-"), QStringLiteral("OS "));
    label.replace(QLatin1Char('-'), QLatin1Char('.'));
    return label;
}

QString displayName(const QString &path, bool readDeviceDescription)
{
    const QStringList parts = pathParts(path);
    QString folderName = parts.isEmpty() ? path : parts.last();
    if (!readDeviceDescription)
        return folderName;

    const auto description = PropertyList::readDictionary(FileHelper::joinPath(path, QStringLiteral("device.plist")));
    if (!description)
        return folderName;
    const QVariant name = description->value(QStringLiteral("name"));
    const QVariant runtime = description->value(QStringLiteral("runtime"));
    // Only text values count; anything else keeps the folder's name.
    if (name.typeId() != QMetaType::QString || runtime.typeId() != QMetaType::QString)
        return folderName;
    const auto label = runtimeLabel(runtime.toString());
    if (!label)
        return folderName;
    return name.toString() + QStringLiteral(" (") + *label + QLatin1Char(')');
}

Workspace workspace(const QString &buildFolder)
{
    Workspace result;
    const auto info = PropertyList::readDictionary(FileHelper::joinPath(buildFolder, QStringLiteral("info.plist")));
    if (!info)
        return result;
    const QVariant value = info->value(QStringLiteral("WorkspacePath"));
    if (value.typeId() != QMetaType::QString)
        return result;
    result.path = value.toString();
    // Stale only when the project is known to be deleted: a project on a
    // volume that is away, or from another machine, is not.
    result.stale = ProjectPresence::isDeleted(*result.path);
    return result;
}

void inspectItems(const QStringList &paths, AnalysisGroup group, const std::function<bool()> &wanted,
                  const std::function<void(Outcome)> &deliver)
{
    const bool readsDevices = group == AnalysisGroup::simulators || group == AnalysisGroup::previews;
    const bool readsWorkspaces = group == AnalysisGroup::derivedData;

    // The sizes are measured several at a time on the walking threads the
    // whole process shares, and come back in the list's order.
    FolderWalker::Batch sizes(paths);
    for (const QString &path : paths) {
        if (!wanted())
            return;
        FolderWalker::Stats stats;
        const auto size = sizes.next(&stats);
        if (!size) {
            // An item that cannot be measured is counted without an entry.
            std::optional<QString> shortage;
            if (isResourceShortage(size.error().code))
                shortage = size.error().description();
            deliver(Unmeasured{UnmeasuredItem{path, size.error().description()}, std::move(shortage)});
            continue;
        }
        Inspected found;
        found.path = path;
        found.displayName = displayName(path, readsDevices);
        found.size = *size;
        if (readsWorkspaces)
            found.workspace = workspace(path);
        found.identity = stats.identity;
        found.sizeKnown = stats.rootError == 0;
        found.modifyDate = std::move(stats.modifyDate);
        deliver(std::move(found));
    }
}

AnalysisItem makeItem(Inspected inspected, AnalysisGroup group, const QString &developerFolder)
{
    std::optional<QString> groupLabel;
    if (group == AnalysisGroup::deviceSupport || group == AnalysisGroup::coreSimulatorCaches) {
        const QStringList parts = pathParts(inspected.path);
        if (parts.size() >= 2)
            groupLabel = parts.at(parts.size() - 2);
    }
    const bool dateKnown = inspected.modifyDate.has_value();
    QDateTime modifyDate = dateKnown ? std::move(*inspected.modifyDate) : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

    AnalysisItem item = AnalysisItem::make(std::move(inspected.path), std::move(inspected.displayName), inspected.size,
                                           std::move(modifyDate), std::move(groupLabel));
    item.workspacePath = std::move(inspected.workspace.path);
    item.stale = inspected.workspace.stale;
    item.identity = inspected.identity;
    item.developerFolder = developerFolder;
    item.sizeKnown = inspected.sizeKnown;
    item.modifyDateKnown = dateKnown;
    return item;
}

} // namespace ItemInspection
