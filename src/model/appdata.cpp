/*
 * Holds the state the program works on and starts the runs that fill it. An accepted developer
 * folder is stored in the defaults, selected and analysed; analyze() then raises the run flags,
 * retires the run under way and starts a new one that reports back through analysisEnded(). The
 * totals are computed on demand from the category list, so there is no cached sum to keep in step.
 */
#include "model/appdata.h"

#include "files/filehelper.h"
#include "model/analysisrun.h"
#include "model/itemplaces.h"
#include "model/sizesum.h"
#include "platform/defaults.h"
#include "platform/queues.h"

namespace {

const QString kSelectedDeveloperPathKey = QStringLiteral("selectedDeveloperPath");

} // namespace

AppData::AppData(Defaults &defaults, QObject *parent) : AppData(defaults, backgroundPool(), parent) {}

AppData::AppData(Defaults &defaults, QThreadPool &pool, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_pool(pool)
    , m_deviceSupport(new Analysis(AnalysisGroup::deviceSupport, this))
    , m_archives(new Analysis(AnalysisGroup::archives, this))
    , m_simulators(new Analysis(AnalysisGroup::simulators, this))
    , m_derivedData(new Analysis(AnalysisGroup::derivedData, this))
    , m_previews(new Analysis(AnalysisGroup::previews, this))
    , m_coreSimulatorCaches(new Analysis(AnalysisGroup::coreSimulatorCaches, this))
{
    // The stored folder is not checked here; that waits until it is used.
    m_selectedDeveloperPath = m_defaults.string(kSelectedDeveloperPathKey);
}

// The run is a child, so QObject's destructor deletes it only after this object's own members are
// gone; retiring it here stops it while they still exist.
AppData::~AppData()
{
    // Work items still running stop at their next path and post nothing more.
    if (m_run)
        m_run->retire();
}

// The three totals below walk this list too, so a category left out here would also be missing
// from them.
QList<CategoryRoot> AppData::categoryRoots() const
{
    QList<CategoryRoot> roots;
    for (Analysis *analysis :
         {m_deviceSupport, m_simulators, m_previews, m_derivedData, m_archives, m_coreSimulatorCaches})
        roots.append({analysis, ItemPlaces::categoryFolder(analysis->group())});
    return roots;
}

quint64 AppData::totalSize() const
{
    quint64 sum = 0;
    // Sizes go through addSizes instead of a plain +, which would wrap around in an unsigned sum.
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

// As in the setters below, changed() goes out before the assignment, so a directly connected slot
// still reads the old value.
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
}

// False before the first run, when m_run is still null.
bool AppData::isSkippedInRun(const Analysis *analysis) const
{
    return m_run && m_run->isSkipped(analysis);
}

void AppData::setDeveloperPath(const QString &path)
{
    // A refused folder only sets the error: the stored path, the selection and a run under way
    // stay as they were.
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

    // The run under way, if any, is dropped now; it goes once whatever is
    // under way on this thread is done with it.
    if (m_run) {
        m_run->retire();
        m_run->deleteLater();
    }
    ++m_runGeneration;
    m_run = new AnalysisRun(*this, *m_selectedDeveloperPath, m_runGeneration, m_pool, this);
    // Connected before start(), because a run with no work queued ends inside that call and its
    // ended() would otherwise be missed.
    connect(m_run, &AnalysisRun::ended, this, &AppData::analysisEnded);
    m_run->start();
}
