#pragma once

#include <QtGlobal>

struct stat;

namespace FileTime {

// The modification time in attributes read with lstat, fstat or fstatat, in
// milliseconds since the epoch (UTC), rounded toward the past and clamped to
// 0001-01-01 .. 9999-12-31. The one conversion: the date an analysis shows
// and the date a planned move checks must never differ by a rounding.
[[nodiscard]] qint64 modifyMSecsOf(const struct stat &attributes);

} // namespace FileTime
