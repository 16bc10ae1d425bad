#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "platform/fileidentity.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// Turns each found path of a category into an item: measured and named on a
// background thread, built on the main thread. Knows nothing of the state
// the items go to; the run (AnalysisRun) carries them there.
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

// What the background half learned about one found path that it measured.
struct Inspected {
    QString path;
    QString displayName;
    quint64 size = 0;
    Workspace workspace;
    // The object that was measured; none when it could not be looked at.
    std::optional<FileIdentity> identity;
    // Whether the size is true (a folder that could not be opened measures 0).
    bool sizeKnown = true;
    // Its modification time; none when it could not be read.
    std::optional<QDateTime> modifyDate;
};

// A found path that could not be measured, and why. `shortage` holds the
// reason too when the process ran short of descriptors or memory: then the
// item itself is fine and the user must learn that it is missing.
struct Unmeasured {
    UnmeasuredItem entry;
    std::optional<QString> shortage;
};

using Outcome = std::variant<Inspected, Unmeasured>;

// Background half of a category's work: measures and names every path in
// order and hands each outcome to `deliver`, on this thread, in the list's
// order. Stops before the next path once `wanted` says no. `group` decides
// which description files are read.
void inspectItems(const QStringList &paths, AnalysisGroup group, const std::function<bool()> &wanted,
                  const std::function<void(Outcome)> &deliver);

// Main-thread half: the item a measured path of `group` becomes, with a fresh
// id, its group label (device support and dyld caches: the parent folder's
// name) and the 1970 epoch when its date is not known.
[[nodiscard]] AnalysisItem makeItem(Inspected inspected, AnalysisGroup group, const QString &developerFolder);

} // namespace ItemInspection
