#pragma once

#include <QtGlobal>

#include <limits>

// Byte counts add up to at most the largest 64-bit value instead of wrapping
// around to a small one: a sum that cannot be told exactly must still never
// pass for less than it is.
[[nodiscard]] constexpr quint64 addSizes(quint64 a, quint64 b)
{
    quint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<quint64>::max() : sum;
}
