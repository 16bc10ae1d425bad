#include "model/formatting.h"

#include <cstdio>

QString formatSize(quint64 bytes)
{
    char text[64];
    if (bytes <= 1022) {
        std::snprintf(text, sizeof text, "%lluB", static_cast<unsigned long long>(bytes));
        return QString::fromLatin1(text);
    }
    const quint64 kibibytes = bytes >> 10;
    if (kibibytes < 1023) {
        std::snprintf(text, sizeof text, "%dK", static_cast<int>(kibibytes));
        return QString::fromLatin1(text);
    }
    // The larger units are computed in single precision on purpose: the
    // rounding of the texts (1072693247 is 1023M, 1072693248 is 1.0G) depends on it.
    const float mebibytes = static_cast<float>(kibibytes) * 0.0009765625f;
    if (mebibytes < 1023.0f) {
        std::snprintf(text, sizeof text, "%.0fM", static_cast<double>(mebibytes));
        return QString::fromLatin1(text);
    }
    const float gibibytes = mebibytes * 0.0009765625f;
    std::snprintf(text, sizeof text, "%.1fG", static_cast<double>(gibibytes));
    return QString::fromLatin1(text);
}

QString formatDate(const QDateTime &date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}
