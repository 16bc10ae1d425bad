#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <optional>

// Reads property lists, XML or binary. The data is untrusted: it is checked
// with PropertyListScan before libplist parses it, so that no input can
// overflow a worker thread's stack or hold a run up.
namespace PropertyList {

// Larger files are not property lists we care about (a device.plist is about
// a kilobyte); reading stops there. It also keeps the worst accepted parse,
// within the scan's limits, to a few milliseconds.
inline constexpr qint64 kMaxFileSize = 256 * 1024;

// The top-level dictionary of the property list in `data`: its string values
// as QString, integers and reals as numbers, booleans as bool; other values
// (dates, data, arrays, dictionaries) as an invalid QVariant. No value when
// the data is larger than kMaxFileSize, is not a property list, goes beyond
// the scan's limits, or has no dictionary at top level.
[[nodiscard]] std::optional<QVariantMap> parseDictionary(QByteArrayView data);

// parseDictionary of the regular file at `path`; no value also when the file
// is missing, unreadable, not a regular file, or too large.
[[nodiscard]] std::optional<QVariantMap> readDictionary(const QString &path);

} // namespace PropertyList
