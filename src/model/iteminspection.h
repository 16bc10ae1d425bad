#pragma once

#include "model/analysisgroup.h"
#include "platform/fileidentity.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class Analysis;
class AppData;

// Turns each found path of a category into an item: measured and named on a
// background thread, built and added on the main thread.
namespace ItemInspection {

// The non-empty parts of a path split at "/".
[[nodiscard]] QStringList pathParts(const QString &path);

// "sim.runtime.iOS-16-4" -> "iOS 16.4"; no value when the identifier has no
// non-empty "."-separated part.
[[nodiscard]] std::optional<QString> runtimeLabel(const QString &runtime);

// The name shown for a found path: for simulator and preview devices the
// device's name and runtime from its "device.plist", otherwise (and whenever
// that file does not give both as text) the entry's own name.
[[nodiscard]] QString displayName(const QString &path, bool readDeviceDescription);

// What a build folder's "info.plist" says about the project it was built
// from: the string under "WorkspacePath", and whether that path is gone. A
// missing, unreadable or damaged file, or a value that is not text, gives
// neither; a path that is not absolute, or whose existence cannot be told,
// gives no staleness.
struct Workspace {
    std::optional<QString> path;
    std::optional<bool> stale;
};
[[nodiscard]] Workspace workspace(const QString &buildFolder);

// Which run a work item belongs to. The work item stops early, and its posts
// are dropped, once `live` no longer holds `generation`.
struct RunTicket {
    quint64 generation = 0;
    std::shared_ptr<const std::atomic<quint64>> live;

    [[nodiscard]] bool isCurrent() const { return live->load(std::memory_order_relaxed) == generation; }
};

// Background half of a category's work: measures and names every path in
// order, posting one step per path to the main thread and finishCategory last.
// `group` is the analysis's group, read on the main thread when the work was
// queued: the work item never touches `analysis` itself, which may be gone
// by the time it runs (it is only handed to the posted steps, which check
// the ticket first).
void inspectItems(const QStringList &paths, AnalysisGroup group, Analysis *analysis, AppData *appData,
                  const RunTicket &ticket);

// What measuring an item learned besides its size: which object it was, and
// whether the size is true (a folder that could not be opened measures 0).
struct Measured {
    std::optional<FileIdentity> identity;
    bool sizeKnown = true;
};

// Main-thread step for one measured path: builds the item and adds it.
void addFoundItem(AppData &appData, const QString &path, Analysis *analysis, const QString &displayName, quint64 size,
                  Workspace workspace = {}, Measured measured = {});

} // namespace ItemInspection
