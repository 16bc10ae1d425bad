#pragma once

#include <QDateTime>
#include <QString>

// A byte count as a short text: 1022B, 500K, 12M, 1.5G. Units step by 1024
// and switch at 1023 of the current unit; G is the largest unit.
[[nodiscard]] QString formatSize(quint64 bytes);
// The day of a point in time in the local time zone, as "yyyy-MM-dd".
[[nodiscard]] QString formatDate(const QDateTime &date);
