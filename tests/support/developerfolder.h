#pragma once

#include <QByteArray>
#include <QString>

// Builds a small developer folder with every category in it:
//
//   Xcode/iOS DeviceSupport/16.4 (20E247)/   Xcode/iOS DeviceSupport/stray.txt
//   Xcode/watchOS DeviceSupport/9.1/         Xcode/tvOS DeviceSupport/ (empty)
//   Xcode/DerivedData/{Shop-abc, Tiny-def}/  Xcode/DerivedData/stray.log (a file: not found)
//   Xcode/Archives/2023-05-01/{A.xcarchive, B.xcarchive}
//   Xcode/UserData/Previews/Simulator Devices/C3D4/ (binary device.plist)
//   CoreSimulator/Devices/{A1B2 (XML device.plist), E5F6 (none), A7B8 (XML)}
//   CoreSimulator/Caches/dyld/22E238/{runtime.x, runtime.y} and a file at both levels
namespace DeveloperFolder {

void build(const QString &root);

// An XML or binary property list with a dictionary of the given string pairs.
[[nodiscard]] QByteArray plist(std::initializer_list<std::pair<const char *, const char *>> entries, bool binary);

// Sum of the lstat sizes of everything below `path` (links not followed), the
// path's own entry not counted; the size of the entry itself for a file.
[[nodiscard]] quint64 referenceSize(const QString &path);

} // namespace DeveloperFolder
