#include "model/iteminspection.h"

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/projectpresence.h"
#include "files/resourceshortage.h"
#include "model/analysis.h"
#include "model/appdata.h"
#include "platform/pathcodec.h"
#include "platform/propertylist.h"
#include "platform/queues.h"

#include <QCoreApplication>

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

namespace {

// Posts a step of this run to the main thread. The post goes to the
// application object, not to the AppData: the AppData may be destroyed while
// a measurement is under way (the window closed mid-run), and posting to a
// destroyed object is undefined. The step runs only if its run is still the
// current one, which also tells that the AppData and its analyses still exist
// (the destructor retires the run on the main thread).
template <typename Step>
void postForRun(const RunTicket &ticket, Step &&step)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    postToMain(app, [ticket, step = std::forward<Step>(step)] {
        if (ticket.isCurrent())
            step();
    });
}

} // namespace

void inspectItems(const QStringList &paths, AnalysisGroup group, Analysis *analysis, AppData *appData,
                  const RunTicket &ticket)
{
    const bool readsDevices = group == AnalysisGroup::simulators || group == AnalysisGroup::previews;
    const bool readsWorkspaces = group == AnalysisGroup::derivedData;

    // The sizes are measured several at a time on the walking threads the
    // whole process shares, and come back in the list's order.
    FolderWalker::Batch sizes(paths);
    for (const QString &path : paths) {
        if (!ticket.isCurrent())
            return; // a newer run has reset the categories; nothing of ours is wanted
        FolderWalker::Stats stats;
        const auto size = sizes.next(&stats);
        if (!size) {
            // An item that cannot be measured is counted without an entry.
            // When the process ran short of descriptors or memory, the item
            // itself is fine and the user must learn that it is missing.
            std::optional<QString> shortage;
            if (isResourceShortage(size.error().code))
                shortage = size.error().description();
            postForRun(ticket,
                       [appData, analysis, path, error = size.error().description(), shortage = std::move(shortage)] {
                           analysis->countFailedItem(UnmeasuredItem{path, error});
                           if (shortage)
                               appData->setLastError(AppError::analyzeError(*shortage));
                       });
            continue;
        }
        QString name = displayName(path, readsDevices);
        Workspace project = readsWorkspaces ? workspace(path) : Workspace{};
        const Measured measured{stats.identity, stats.rootError == 0};
        postForRun(ticket,
                   [appData, analysis, path, name = std::move(name), bytes = *size, project = std::move(project),
                    measured] { addFoundItem(*appData, path, analysis, name, bytes, project, measured); });
    }
    postForRun(ticket, [appData, analysis] { appData->finishCategory(analysis); });
}

void addFoundItem(AppData &appData, const QString &path, Analysis *analysis, const QString &displayName, quint64 size,
                  Workspace workspace, Measured measured)
{
    appData.announceChange();

    std::optional<QString> groupLabel;
    const AnalysisGroup group = analysis->group();
    if (group == AnalysisGroup::deviceSupport || group == AnalysisGroup::coreSimulatorCaches) {
        const QStringList parts = pathParts(path);
        if (parts.size() >= 2)
            groupLabel = parts.at(parts.size() - 2);
    }

    const auto date = FileHelper::itemModifyDate(path);
    QDateTime modifyDate = date ? *date : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

    AnalysisItem item = AnalysisItem::make(path, displayName, size, std::move(modifyDate), std::move(groupLabel));
    item.workspacePath = std::move(workspace.path);
    item.stale = workspace.stale;
    item.identity = measured.identity;
    item.developerFolder = appData.selectedDeveloperPath().value_or(QString());
    item.sizeKnown = measured.sizeKnown;
    item.modifyDateKnown = date.has_value();
    analysis->addItem(item);
}

} // namespace ItemInspection
