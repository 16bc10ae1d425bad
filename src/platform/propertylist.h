#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Reads property-list files, XML or binary.
namespace PropertyList {

// Files larger than this are not property lists we care about; reading stops there.
inline constexpr qint64 kMaxFileSize = 1024 * 1024;

// The top-level dictionary of the file at `path`: its string values as QString,
// integers and reals as numbers, booleans as bool; other values (dates, data,
// arrays, dictionaries) as an invalid QVariant. No value when the file is
// missing, unreadable, too large, not a property list, or not a dictionary at
// top level.
[[nodiscard]] std::optional<QVariantMap> readDictionary(const QString &path);

} // namespace PropertyList
