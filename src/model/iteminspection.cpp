#include "model/iteminspection.h"

#include "files/filehelper.h"
#include "model/analysis.h"
#include "model/appdata.h"
#include "platform/propertylist.h"
#include "platform/queues.h"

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
    const QString folderName = parts.isEmpty() ? path : parts.last();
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

void inspectItems(const QStringList &paths, Analysis *analysis, AppData *appData, const RunTicket &ticket)
{
    const AnalysisGroup group = analysis->group();
    const bool readsDevices = group == AnalysisGroup::simulators || group == AnalysisGroup::previews;
    const quint64 generation = ticket.generation;

    for (const QString &path : paths) {
        if (!ticket.isCurrent())
            return; // a newer run has reset the categories; nothing of ours is wanted
        const auto size = FileHelper::shared().folderSize(path);
        if (!size) {
            postToMain(appData, [appData, analysis, generation] {
                if (appData->runGeneration() == generation)
                    analysis->countFailedItem();
            });
            continue;
        }
        QString name = displayName(path, readsDevices);
        postToMain(appData, [appData, analysis, generation, path, name = std::move(name), bytes = *size] {
            if (appData->runGeneration() == generation)
                addFoundItem(*appData, path, analysis, name, bytes);
        });
    }
    postToMain(appData, [appData, analysis, generation] {
        if (appData->runGeneration() == generation)
            appData->finishCategory(analysis);
    });
}

void addFoundItem(AppData &appData, const QString &path, Analysis *analysis, const QString &displayName, quint64 size)
{
    appData.announceChange();

    std::optional<QString> groupLabel;
    const AnalysisGroup group = analysis->group();
    if (group == AnalysisGroup::deviceSupport || group == AnalysisGroup::coreSimulatorCaches) {
        const QStringList parts = pathParts(path);
        if (parts.size() >= 2)
            groupLabel = parts.at(parts.size() - 2);
    }

    const auto date = FileHelper::shared().itemModifyDate(path);
    QDateTime modifyDate = date ? *date : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);

    analysis->addItem(AnalysisItem::make(path, displayName, size, std::move(modifyDate), std::move(groupLabel)));
}

} // namespace ItemInspection
