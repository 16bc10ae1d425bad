#include "model/analysisrun.h"

#include "files/filehelper.h"
#include "files/resourceshortage.h"
#include "model/analysisruntesting.h"
#include "model/appdata.h"
#include "model/iteminspection.h"
#include "model/itemplaces.h"
#include "platform/pathcodec.h"
#include "platform/queues.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

namespace {

// Whether the path exists and is a folder, following a final link.
bool isExistingFolder(const QString &path)
{
    struct stat st{};
    return ::stat(PathCodec::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tests' finishing hook (analysisruntesting.h). Never destroyed: a work
// item may still look at it while the process exits.
struct FinishingHookSlot {
    std::mutex mutex;
    AnalysisRunTesting::FinishingHook hook;
};

FinishingHookSlot &finishingHookSlot()
{
    static auto *slot = new FinishingHookSlot;
    return *slot;
}

AnalysisRunTesting::FinishingHook finishingHook()
{
    FinishingHookSlot &slot = finishingHookSlot();
    const std::lock_guard lock(slot.mutex);
    return slot.hook;
}

} // namespace

void AnalysisRunTesting::setFinishingHook(FinishingHook hook)
{
    FinishingHookSlot &slot = finishingHookSlot();
    const std::lock_guard lock(slot.mutex);
    slot.hook = std::move(hook);
}

// Whether the run is still the one whose results are wanted, shared by the
// run and its work items. A work item posts only while holding the lock and
// finding the run current, and retiring takes the lock: once retire()
// returns, no work item of the run posts again, so nothing of it reaches the
// main thread after the run (or the application) is gone.
struct AnalysisRun::Ticket {
    std::mutex mutex;
    std::atomic<bool> current{true};

    [[nodiscard]] bool isCurrent() const { return current.load(std::memory_order_relaxed); }

    void retire()
    {
        const std::lock_guard lock(mutex);
        current.store(false, std::memory_order_relaxed);
    }

    // Posts `step` to the main thread, where it runs only if the run is
    // still current then (which also tells that the run still exists: it
    // retires its ticket on the main thread before it goes). The post goes to
    // the application object, which outlives every run.
    template <typename Step>
    static void post(const std::shared_ptr<Ticket> &ticket, Step step)
    {
        const std::lock_guard lock(ticket->mutex);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app || !ticket->isCurrent())
            return;
        postToMain(app, [ticket, step = std::move(step)]() mutable {
            if (ticket->isCurrent())
                step();
        });
    }
};

AnalysisRun::AnalysisRun(AppData &data, QString developerFolder, quint64 generation, QThreadPool &pool, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_developerFolder(std::move(developerFolder))
    , m_generation(generation)
    , m_pool(pool)
    , m_ticket(std::make_shared<Ticket>())
{}

AnalysisRun::~AnalysisRun()
{
    retire();
}

void AnalysisRun::retire()
{
    m_ticket->retire();
}

void AnalysisRun::start()
{
    Q_ASSERT(!m_started);
    m_started = true;
    for (const auto &root : m_data.categoryRoots()) {
        const QString folder = FileHelper::joinPath(m_developerFolder, root.folder);
        if (!isExistingFolder(folder)) {
            m_skipped.append(root.analysis); // a missing category keeps what it held
            continue;
        }
        root.analysis->setItems({});
        if (auto error = queueCategory(root.analysis, folder))
            m_data.setLastError(AppError::analyzeError(*error));
    }

    // No category has work on its way, so no finishing step will end the run.
    if (m_outstanding.isEmpty())
        end();
}

std::optional<QString> AnalysisRun::queueCategory(Analysis *analysis, const QString &folder)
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
        for (const QString &platform : ItemPlaces::deviceSupportPlatformFolders())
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

    m_outstanding.append(analysis);
    // The work item never touches `analysis` or this run: it only hands them
    // to the steps it posts, which check the ticket first.
    startInBackground(m_pool, [found = std::move(found), group = analysis->group(), analysis, run = this,
                               ticket = m_ticket] {
        const auto wanted = [&ticket] { return ticket->isCurrent(); };
        ItemInspection::inspectItems(found, group, wanted, [&](ItemInspection::Outcome outcome) {
            if (auto *inspected = std::get_if<ItemInspection::Inspected>(&outcome)) {
                Ticket::post(ticket, [run, analysis, inspected = std::move(*inspected)]() mutable {
                    run->add(analysis, std::move(inspected));
                });
            } else {
                Ticket::post(ticket, [run, analysis,
                                      unmeasured = std::get<ItemInspection::Unmeasured>(std::move(outcome))]() mutable {
                    run->countUnmeasured(analysis, std::move(unmeasured));
                });
            }
        });
        if (!ticket->isCurrent())
            return; // a newer run has reset the categories; nothing of ours is wanted
        std::function<void()> finish = [ticket, run, analysis] {
            Ticket::post(ticket, [run, analysis] { run->finish(analysis); });
        };
        if (const auto hook = finishingHook())
            hook(group, std::move(finish));
        else
            finish();
    });
    return shortage;
}

void AnalysisRun::add(Analysis *analysis, ItemInspection::Inspected inspected)
{
    // The overall totals change with every item.
    m_data.announceChange();
    analysis->addItem(ItemInspection::makeItem(std::move(inspected), analysis->group(), m_developerFolder));
}

void AnalysisRun::countUnmeasured(Analysis *analysis, ItemInspection::Unmeasured unmeasured)
{
    analysis->countFailedItem(std::move(unmeasured.entry));
    if (unmeasured.shortage)
        m_data.setLastError(AppError::analyzeError(*unmeasured.shortage));
}

void AnalysisRun::finish(Analysis *analysis)
{
    m_data.finishCategory(analysis);
    // Someone who watched the sorting may have started another run.
    if (!m_ticket->isCurrent())
        return;
    m_outstanding.removeOne(analysis);
    if (m_outstanding.isEmpty())
        end();
}

void AnalysisRun::end()
{
    Q_ASSERT(!m_ended);
    m_ended = true;
    m_data.setIsAnalyzing(false);
    m_data.setIsAnalyzed(true);
    Q_EMIT ended();
}
