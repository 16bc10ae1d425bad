#pragma once

#include "model/analysisgroup.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// Where in a developer folder each category's items stand: the folder a run
// lists for it, and how deep below that its items are. The run finds its
// items here, and a plan written elsewhere may name no other place.
namespace ItemPlaces {

// The category's folder relative to the developer folder, with a trailing
// "/" ("Xcode/DerivedData/"); empty for a category that is never analysed.
[[nodiscard]] QString categoryFolder(AnalysisGroup category);

// The folders directly inside the device-support category's folder whose
// entries are its items, in the order they are listed.
[[nodiscard]] const QStringList &deviceSupportPlatformFolders();

// Whether `relative` (a path below the developer folder, no leading "/")
// names an entry exactly where an analysis lists the items of `category`:
// a name directly in its folder (in a platform folder for device support,
// in a folder of the dyld cache folder for those caches). Compared as
// written, byte for byte, as the run writes its paths.
[[nodiscard]] bool isItemPath(AnalysisGroup category, QStringView relative);

} // namespace ItemPlaces
