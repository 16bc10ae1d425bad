#include "model/iteminspection.h"

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/projectpresence.h"
#include "files/resourceshortage.h"
#include "platform/propertylist.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// What an item's own description files say.
struct Described {
    QString displayName;
    Workspace workspace;
};

// Reads the items' description files several at a time, ahead of their
// sizes: on a cold disk each read is a wait of its own, which one after the
// other would add up after the walks are done. Stops early when destroyed.
class DescriptionsAhead
{
public:
    DescriptionsAhead(const QStringList &paths, bool readsDevices, bool readsWorkspaces)
        : m_paths(paths)
        , m_readsDevices(readsDevices)
        , m_readsWorkspaces(readsWorkspaces)
        , m_done(size_t(paths.size()))
    {
        if (!readsDevices && !readsWorkspaces)
            return; // only names: nothing to read
        constexpr qsizetype kReaders = 8;
        const qsizetype readers = std::min(kReaders, paths.size());
        try {
            for (qsizetype i = 0; i < readers; ++i)
                m_readers.emplace_back([this] { read(); });
        } catch (const std::system_error &) {
            // Fewer readers, or none: take() reads what is left itself.
        }
    }
    ~DescriptionsAhead()
    {
        m_next.store(m_paths.size(), std::memory_order_relaxed);
        for (std::thread &reader : m_readers)
            reader.join();
    }
    DescriptionsAhead(const DescriptionsAhead &) = delete;
    DescriptionsAhead &operator=(const DescriptionsAhead &) = delete;

    Described take(qsizetype index)
    {
        {
            std::unique_lock lock(m_mutex);
            // Claimed by a reader: wait for it. Not claimed yet: read it here.
            while (!m_done[size_t(index)] && m_claimed > index)
                m_ready.wait(lock);
            if (m_done[size_t(index)])
                return std::move(*m_done[size_t(index)]);
        }
        return describe(index);
    }

private:
    Described describe(qsizetype index) const
    {
        const QString &path = m_paths.at(index);
        Described described{displayName(path, m_readsDevices), {}};
        if (m_readsWorkspaces)
            described.workspace = workspace(path);
        return described;
    }

    void read()
    {
        for (;;) {
            qsizetype index;
            {
                std::lock_guard lock(m_mutex);
                index = m_next.load(std::memory_order_relaxed);
                if (index >= m_paths.size())
                    return;
                m_next.store(index + 1, std::memory_order_relaxed);
                m_claimed = std::max(m_claimed, index + 1);
            }
            Described described = describe(index);
            std::lock_guard lock(m_mutex);
            m_done[size_t(index)] = std::move(described);
            m_ready.notify_all();
        }
    }

    const QStringList &m_paths;
    const bool m_readsDevices;
    const bool m_readsWorkspaces;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::atomic<qsizetype> m_next{0}; // the next index a reader claims
    qsizetype m_claimed = 0;          // indexes below it are claimed by readers
    std::vector<std::optional<Described>> m_done;
    std::vector<std::thread> m_readers;
};

} // namespace

void inspectItems(const QStringList &paths, AnalysisGroup group, const std::function<bool()> &wanted,
                  const std::function<void(Outcome)> &deliver)
{
    const bool readsDevices = group == AnalysisGroup::simulators || group == AnalysisGroup::previews;
    const bool readsWorkspaces = group == AnalysisGroup::derivedData;

    // The sizes are measured several at a time on the walking threads the
    // whole process shares, and come back in the list's order.
    FolderWalker::Batch sizes(paths);
    DescriptionsAhead descriptions(paths, readsDevices, readsWorkspaces);
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const QString &path = paths.at(index);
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
        Described described = descriptions.take(index);
        Inspected found;
        found.path = path;
        found.displayName = std::move(described.displayName);
        found.size = *size;
        found.workspace = std::move(described.workspace);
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
