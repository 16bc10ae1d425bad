#include "model/appdata.h"

#include "files/filehelper.h"
#include "files/resourceshortage.h"
#include "model/iteminspection.h"
#include "model/sizesum.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"
#include "platform/queues.h"

#include <sys/stat.h>

namespace {

const QString kSelectedDeveloperPathKey = QStringLiteral("selectedDeveloperPath");

// Whether the path exists and is a folder, following a final link.
bool isExistingFolder(const QString &path)
{
    struct stat st{};
    return ::stat(PathCodec::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

const QStringList &deviceSupportPlatformFolders()
{
    static const QStringList names = {
        QStringLiteral("iOS DeviceSupport"),
        QStringLiteral("watchOS DeviceSupport"),
        QStringLiteral("tvOS DeviceSupport"),
        QStringLiteral("macOS DeviceSupport"),
    };
    return names;
}

} // namespace

AppData::AppData(Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_deviceSupport(new Analysis(AnalysisGroup::deviceSupport, this))
    , m_archives(new Analysis(AnalysisGroup::archives, this))
    , m_simulators(new Analysis(AnalysisGroup::simulators, this))
    , m_derivedData(new Analysis(AnalysisGroup::derivedData, this))
    , m_previews(new Analysis(AnalysisGroup::previews, this))
    , m_coreSimulatorCaches(new Analysis(AnalysisGroup::coreSimulatorCaches, this))
    , m_liveGeneration(std::make_shared<std::atomic<quint64>>(0))
{
    // The stored folder is not checked here; that waits until it is used.
    m_selectedDeveloperPath = m_defaults.string(kSelectedDeveloperPathKey);
}

AppData::~AppData()
{
    // Work items still running stop at their next path.
    m_liveGeneration->store(~quint64(0));
}

QList<CategoryRoot> AppData::categoryRoots() const
{
    return {
        {m_deviceSupport, QStringLiteral("Xcode/")},
        {m_simulators, QStringLiteral("CoreSimulator/Devices/")},
        {m_previews, QStringLiteral("Xcode/UserData/Previews/Simulator Devices/")},
        {m_derivedData, QStringLiteral("Xcode/DerivedData/")},
        {m_archives, QStringLiteral("Xcode/Archives/")},
        {m_coreSimulatorCaches, QStringLiteral("CoreSimulator/Caches/dyld/")},
    };
}

quint64 AppData::totalSize() const
{
    quint64 sum = 0;
    for (const auto &root : categoryRoots())
        sum = addSizes(sum, root.analysis->totalSize());
    return sum;
}

qint64 AppData::itemsCount() const
{
    qint64 sum = 0;
    for (const auto &root : categoryRoots())
        sum += root.analysis->itemsCount();
    return sum;
}

qint64 AppData::analyzedCount() const
{
    qint64 sum = 0;
    for (const auto &root : categoryRoots())
        sum += root.analysis->analyzedCount();
    return sum;
}

void AppData::setSelectedGroup(Analysis *analysis)
{
    Q_EMIT changed();
    m_selectedGroup = analysis;
}

void AppData::setSelectedDeveloperPath(std::optional<QString> path)
{
    Q_EMIT changed();
    m_selectedDeveloperPath = std::move(path);
}

void AppData::setIsAnalyzed(bool value)
{
    Q_EMIT changed();
    m_isAnalyzed = value;
}

void AppData::setIsAnalyzing(bool value)
{
    Q_EMIT changed();
    m_isAnalyzing = value;
}

void AppData::setLastError(std::optional<AppError> error)
{
    Q_EMIT changed();
    m_lastError = std::move(error);
}

void AppData::finishCategory(Analysis *analysis)
{
    analysis->sortGroups();

    // The last category a run queued always ends it, even when the sums were
    // thrown off by an earlier run whose results were dropped.
    bool lastOfRun = false;
    if (m_outstandingCategories > 0)
        lastOfRun = --m_outstandingCategories == 0;

    if (analyzedCount() == itemsCount() || lastOfRun) {
        setIsAnalyzing(false);
        setIsAnalyzed(true);
    }
}

void AppData::setDeveloperPath(const QString &path)
{
    if (!FileHelper::isDeveloperFolder(path)) {
        setLastError(AppError::invalidDeveloperPath());
        return;
    }
    m_defaults.setString(kSelectedDeveloperPathKey, path);
    setSelectedDeveloperPath(path);
    analyze();
}

void AppData::analyze()
{
    setIsAnalyzed(false);
    setIsAnalyzing(true);
    if (!m_selectedDeveloperPath) {
        // Nothing to analyse: do not leave the run flag standing.
        setIsAnalyzing(false);
        return;
    }

    // A new run: posts of earlier runs are dropped from here on.
    ++m_runGeneration;
    m_liveGeneration->store(m_runGeneration);
    m_outstandingCategories = 0;
    m_skippedInRun.clear();

    const QString developerFolder = *m_selectedDeveloperPath;
    for (const auto &root : categoryRoots()) {
        const QString folder = FileHelper::joinPath(developerFolder, root.folder);
        if (!isExistingFolder(folder)) {
            m_skippedInRun.append(root.analysis); // a missing category keeps what it held
            continue;
        }
        root.analysis->setItems({});
        if (auto error = analyzeCategory(root.analysis, folder))
            setLastError(AppError::analyzeError(*error));
    }

    // No category has work on its way, so no finishCategory will end the run.
    if (m_outstandingCategories == 0) {
        setIsAnalyzing(false);
        setIsAnalyzed(true);
    }
}

std::optional<QString> AppData::analyzeCategory(Analysis *analysis, const QString &folder)
{
    const auto listing = FileHelper::listFolder(folder, true);
    if (!listing)
        return listing.error().description();

    // An inner folder that cannot be listed contributes nothing, silently,
    // unless the process ran short of descriptors or memory: then its entries
    // are missing for no reason of their own, and the run says so. The other
    // folders' entries are still inspected.
    QStringList found;
    std::optional<QString> shortage;
    const auto addInner = [&](const std::expected<QStringList, FsError> &inner) {
        if (inner)
            found += *inner;
        else if (isResourceShortage(inner.error().code))
            shortage = inner.error().description();
    };

    switch (analysis->group()) {
    case AnalysisGroup::coreSimulatorCaches:
        for (const QString &cacheFolder : *listing)
            addInner(FileHelper::listFolder(cacheFolder, true));
        break;
    case AnalysisGroup::deviceSupport:
        // The listing above only proves that the folder can be read.
        for (const QString &platform : deviceSupportPlatformFolders())
            addInner(FileHelper::listFolder(FileHelper::joinPath(folder, platform), false));
        break;
    default:
        found = *listing;
        break;
    }

    analysis->setTotalSize(0);
    analysis->setItemsCount(found.size());
    analysis->setAnalyzedCount(0);
    analysis->setItems({});
    analysis->setGroupedItems({});
    analysis->setUnmeasuredItems({});

    ++m_outstandingCategories;
    const ItemInspection::RunTicket ticket{m_runGeneration, m_liveGeneration};
    backgroundPool().start([found = std::move(found), group = analysis->group(), analysis, appData = this, ticket] {
        ItemInspection::inspectItems(found, group, analysis, appData, ticket);
    });
    return shortage;
}
