#include "files/folderwalker.h"

#include "files/folderwalkertesting.h"
#include "files/walkdescriptors.h"
#include "files/walker.h"
#include "files/walkjob.h"
#include "files/walkpool.h"
#include "platform/blockdevice.h"
#include "platform/descriptorbudget.h"
#include "platform/pathcodec.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace FolderWalkerInternal;

namespace {

// Measures in the calling thread.
FolderWalker::Result measureHere(const QString &path, Stats *stats)
{
    // This thread's minimum, held until the measurement is done; waits while
    // other walks hold the whole budget.
    struct Held {
        DescriptorBudget &budget;
        const int count;
        ~Held() { budget.release(count); }
    } held{DescriptorBudget::process(), DescriptorBudget::process().acquire(kWalkerMinimum)};

    Job job(path, 0);
    Walker walker(nullptr, held.count);
    job.noteThread();
    Task root;
    root.isRoot = true;
    walker.run(job, std::move(root));
    WalkPool::merge(job, walker);
    return job.result(stats);
}

// Where the kernel's device tree is read; tests point it at a tree of their own.
std::mutex g_devicesLock;
std::string g_sysRoot = "/sys";
// What the tree said of a device lately: an analysis asks of the same few
// devices for every item, and a device number may stand for another disk
// later.
struct KnownDevice {
    dev_t device;
    BlockDevice::Kind kind;
    std::chrono::steady_clock::time_point when;
};
std::vector<KnownDevice> g_knownDevices;

// The device of the item at `path` when its disk spins.
std::optional<dev_t> spinningDeviceOf(const QString &path)
{
    const QByteArray bytes = PathCodec::encode(path);
    struct stat st;
    if (bytes.contains('\0') || ::lstat(bytes.constData(), &st) != 0)
        return std::nullopt;
    constexpr auto kRemembered = std::chrono::seconds(2);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(g_devicesLock);
    std::erase_if(g_knownDevices, [&](const KnownDevice &known) { return now - known.when > kRemembered; });
    auto known = std::find_if(g_knownDevices.begin(), g_knownDevices.end(),
                              [&](const KnownDevice &k) { return k.device == st.st_dev; });
    if (known == g_knownDevices.end())
        known =
            g_knownDevices.insert(g_knownDevices.end(), {st.st_dev, BlockDevice::kindOf(st.st_dev, g_sysRoot), now});
    if (known->kind == BlockDevice::Kind::spinning)
        return st.st_dev;
    return std::nullopt;
}

// The limits, as set; zero: not set (the defaults apply).
std::atomic<int> g_minimumSet{0};
std::atomic<int> g_maximumSet{0};

} // namespace

struct FolderWalker::Batch::State {
    QStringList paths;
    qsizetype submitted = 0;
    qsizetype collected = 0;
    WalkPool *pool = nullptr;
    std::deque<std::unique_ptr<Job>> inFlight; // submitted, not collected, in order
};

FolderWalker::Batch::Batch(QStringList paths, Mode mode) : d(std::make_unique<State>())
{
    d->paths = std::move(paths);
    if (mode == Mode::parallel)
        d->pool = WalkPool::instance();
}

FolderWalker::Batch::~Batch()
{
    for (const auto &job : d->inFlight)
        d->pool->abandon(*job);
}

bool FolderWalker::Batch::atEnd() const
{
    return d->collected >= d->paths.size();
}

FolderWalker::Result FolderWalker::Batch::next(Stats *stats)
{
    Q_ASSERT(!atEnd());
    if (atEnd())
        return 0;
    if (!d->pool)
        return measureHere(d->paths.at(d->collected++), stats);
    // As many items under way as threads may walk: enough to keep them all
    // busy however small the items are, and no more (the memory stays flat).
    const qsizetype ahead = std::max(1, concurrency().maximum);
    while (d->submitted < d->paths.size() && d->submitted - d->collected < ahead) {
        auto job = std::make_unique<Job>(d->paths.at(d->submitted++), WalkPool::nextSequence());
        job->spinningDevice = spinningDeviceOf(job->rootPath);
        d->pool->submit(*job);
        d->inFlight.push_back(std::move(job));
    }
    const std::unique_ptr<Job> job = std::move(d->inFlight.front());
    d->inFlight.pop_front();
    ++d->collected;
    d->pool->wait(*job);
    return job->result(stats);
}

FolderWalker::Result FolderWalker::folderSize(const QString &path, Mode mode, Stats *stats)
{
    Batch batch({path}, mode);
    return batch.next(stats);
}

FolderWalker::Mode FolderWalker::defaultMode()
{
    return concurrency().maximum > 1 && WalkPool::instance() ? Mode::parallel : Mode::serial;
}

int FolderWalker::parallelThreads()
{
    return concurrency().minimum;
}

FolderWalker::Concurrency FolderWalker::concurrency()
{
    static const Concurrency defaults = [] {
        const int cores = std::max(1, QThread::idealThreadCount());
        return Concurrency{std::min(cores, 16), std::clamp(8 * cores, 32, 64)};
    }();
    Concurrency limits = defaults;
    if (const int minimum = g_minimumSet.load(std::memory_order_relaxed); minimum > 0)
        limits.minimum = minimum;
    if (const int maximum = g_maximumSet.load(std::memory_order_relaxed); maximum > 0)
        limits.maximum = maximum;
    limits.maximum = std::max(limits.maximum, limits.minimum);
    return limits;
}

// Test hooks (folderwalkertesting.h), here beside what they set.
void FolderWalkerTesting::setDeviceTreeRoot(const QString &root)
{
    std::lock_guard lock(g_devicesLock);
    g_sysRoot = PathCodec::encode(root).toStdString();
    g_knownDevices.clear();
}

void FolderWalkerTesting::setConcurrency(FolderWalker::Concurrency limits)
{
    g_minimumSet.store(std::max(1, limits.minimum), std::memory_order_relaxed);
    g_maximumSet.store(std::max(1, limits.maximum), std::memory_order_relaxed);
    WalkPool::s_limitsChanged.store(true, std::memory_order_relaxed);
}
