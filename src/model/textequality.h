#pragma once

#include <QString>

// Labels and paths that differ only in Unicode normalisation are equal.
[[nodiscard]] inline QString normalizedForComparison(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

[[nodiscard]] inline bool textEquals(const QString &a, const QString &b)
{
    return a == b || normalizedForComparison(a) == normalizedForComparison(b);
}
