#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <optional>

// Reads the top-level dictionary of a property list, XML or binary
// (bplist00). The data is untrusted, and only a few top-level strings are
// ever wanted, so the reader reads that one level and nothing below it: it
// never follows the file's nesting, on the stack or off it, and its time and
// memory grow with the size of the data only.
namespace PropertyList {

// Larger files are not property lists we care about (a device.plist is about
// a kilobyte); reading stops there.
inline constexpr qint64 kMaxFileSize = 256 * 1024;

// The top-level dictionary of the property list in `data`: its string values
// as QString, integers as quint64 (qint64 when negative), reals as double and
// booleans as bool, all read locale-independently; other values (dates, data,
// arrays, dictionaries) as an invalid QVariant, unread. No value when the data
// is larger than kMaxFileSize, is not a well-formed property list, declares
// XML entities, or has no dictionary at top level.
[[nodiscard]] std::optional<QVariantMap> parseDictionary(QByteArrayView data);

// parseDictionary of the regular file at `path`; no value also when the file
// is missing, unreadable, not a regular file, or too large.
[[nodiscard]] std::optional<QVariantMap> readDictionary(const QString &path);

} // namespace PropertyList
