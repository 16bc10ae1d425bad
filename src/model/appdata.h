#pragma once

#include "model/analysis.h"
#include "model/apperror.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class AnalysisRun;
class Defaults;
class QThreadPool;

// One scanned category and its folder relative to the developer folder
// (ends with "/").
struct CategoryRoot {
    Analysis *analysis;
    QString folder;
};

// The root of the program's state: the six category analyses, the selection,
// the developer folder in use, the run flags and the last error to show.
//
// Observable like Analysis: changed() before every change of a field and on
// announceChange(). Used on the main thread only.
//
// A run (AnalysisRun) is started and replaced here; the run itself decides
// what its results change and when it is over.
class AppData : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppData)

public:
    // Restores "selectedDeveloperPath" from `defaults`, which must outlive this object.
    explicit AppData(Defaults &defaults, QObject *parent = nullptr);
    // The same, with runs queuing their work on `pool` instead of the
    // background queue (a test that waits for every work item to end).
    AppData(Defaults &defaults, QThreadPool &pool, QObject *parent = nullptr);
    ~AppData() override;

    [[nodiscard]] Analysis *deviceSupport() const { return m_deviceSupport; }
    [[nodiscard]] Analysis *archives() const { return m_archives; }
    [[nodiscard]] Analysis *simulators() const { return m_simulators; }
    [[nodiscard]] Analysis *derivedData() const { return m_derivedData; }
    [[nodiscard]] Analysis *previews() const { return m_previews; }
    [[nodiscard]] Analysis *coreSimulatorCaches() const { return m_coreSimulatorCaches; }

    // The six categories in scan (and sidebar) order.
    [[nodiscard]] QList<CategoryRoot> categoryRoots() const;

    [[nodiscard]] quint64 totalSize() const;
    [[nodiscard]] qint64 itemsCount() const;
    [[nodiscard]] qint64 analyzedCount() const;

    [[nodiscard]] Analysis *selectedGroup() const { return m_selectedGroup; }
    [[nodiscard]] const std::optional<QString> &selectedDeveloperPath() const { return m_selectedDeveloperPath; }
    [[nodiscard]] bool isAnalyzed() const { return m_isAnalyzed; }
    [[nodiscard]] bool isAnalyzing() const { return m_isAnalyzing; }
    [[nodiscard]] const std::optional<AppError> &lastError() const { return m_lastError; }

    void setSelectedGroup(Analysis *analysis);
    void setSelectedDeveloperPath(std::optional<QString> path);
    void setIsAnalyzed(bool value);
    void setIsAnalyzing(bool value);
    void setLastError(std::optional<AppError> error);

    [[nodiscard]] Defaults &defaults() const { return m_defaults; }

    // Ends one category's work in a run: sorts its groups. (Whether that
    // ends the run is the run's to say.)
    void finishCategory(Analysis *analysis);

    // Accepts a developer folder: checks it, stores it and starts a run.
    void setDeveloperPath(const QString &path);
    // Starts a run over the selected developer folder, replacing the one
    // under way: what that one still had on its way is dropped.
    void analyze();

    // Whether the latest run skipped the category because its folder was missing.
    [[nodiscard]] bool isSkippedInRun(const Analysis *analysis) const;

    // Identifies the current run; results of earlier runs are dropped.
    [[nodiscard]] quint64 runGeneration() const { return m_runGeneration; }

    void announceChange() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
    // A run has ended: every category it queued has finished, and the flags
    // say analysed. Comes after the last changed() of the run.
    void analysisEnded();

private:
    Defaults &m_defaults;
    QThreadPool &m_pool;
    Analysis *m_deviceSupport;
    Analysis *m_archives;
    Analysis *m_simulators;
    Analysis *m_derivedData;
    Analysis *m_previews;
    Analysis *m_coreSimulatorCaches;
    Analysis *m_selectedGroup = nullptr;
    std::optional<QString> m_selectedDeveloperPath;
    bool m_isAnalyzed = false;
    bool m_isAnalyzing = false;
    std::optional<AppError> m_lastError;
    quint64 m_runGeneration = 0;
    // The latest run; a child of this object.
    QPointer<AnalysisRun> m_run;
};
