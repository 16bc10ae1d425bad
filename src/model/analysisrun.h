#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Analysis;
class AppData;
class QThreadPool;

namespace ItemInspection {
struct Inspected;
struct Unmeasured;
} // namespace ItemInspection

// One analysis of a developer folder. On the main thread it lists each
// category's folder, resets the category and queues one work item per
// category on its pool; each work item measures and names the category's
// entries (ItemInspection) and posts them back one by one, then the
// category's finishing step. The run applies what arrives to the AppData and
// ends when every category it queued has finished: isAnalyzing false, then
// isAnalyzed true, then ended(), once.
//
// A run that is replaced or destroyed is retired: its work items stop before
// their next entry, post nothing more, and what they posted before is
// dropped on arrival. Used on the main thread only.
class AnalysisRun : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalysisRun)

public:
    // `data` must outlive the run; `pool` must outlive the run's work items.
    AnalysisRun(AppData &data, QString developerFolder, quint64 generation, QThreadPool &pool,
                QObject *parent = nullptr);
    ~AnalysisRun() override;

    // Lists the categories and queues their work. Ends the run at once when
    // no category has work on its way. Called once.
    void start();
    // Drops whatever the run still has on its way.
    void retire();

    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] const QString &developerFolder() const { return m_developerFolder; }
    // Whether the run skipped the category because its folder was missing.
    [[nodiscard]] bool isSkipped(const Analysis *analysis) const { return m_skipped.contains(analysis); }
    [[nodiscard]] bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    // Every category the run queued has finished.
    void ended();

private:
    struct Ticket;

    // Lists a category folder, resets the category and queues its work.
    // Returns the failure's description when the folder cannot be listed
    // (nothing is queued then), or when an inner folder could not be listed
    // for lack of descriptors or memory (the rest is queued).
    [[nodiscard]] std::optional<QString> queueCategory(Analysis *analysis, const QString &folder);
    void add(Analysis *analysis, ItemInspection::Inspected inspected);
    void countUnmeasured(Analysis *analysis, ItemInspection::Unmeasured unmeasured);
    void finish(Analysis *analysis);
    void end();

    AppData &m_data;
    const QString m_developerFolder;
    const quint64 m_generation;
    QThreadPool &m_pool;
    std::shared_ptr<Ticket> m_ticket;
    // Categories queued whose finishing step is still to come.
    QList<const Analysis *> m_outstanding;
    QList<const Analysis *> m_skipped;
    bool m_started = false;
    bool m_ended = false;
};
