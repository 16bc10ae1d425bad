#include "model/formatting.h"

#include <charconv>

namespace {

// Numbers as the C locale writes them, whatever locale the process runs in:
// Qt's start-up sets the C library's locale from the environment, and the
// size texts must read "1.5G" everywhere.
template <typename... Precision>
QString withUnit(auto value, char unit, Precision... precision)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text - 1, value, precision...);
    *result.ptr = unit;
    return QString::fromLatin1(text, result.ptr + 1 - text);
}

} // namespace

QString formatSize(quint64 bytes)
{
    if (bytes <= 1022)
        return withUnit(bytes, 'B');
    const quint64 kibibytes = bytes >> 10;
    if (kibibytes < 1023)
        return withUnit(kibibytes, 'K');
    // The larger units are computed in single precision on purpose: the
    // rounding of the texts (1072693247 is 1023M, 1072693248 is 1.0G) depends on it.
    const float mebibytes = static_cast<float>(kibibytes) * 0.0009765625f;
    if (mebibytes < 1023.0f)
        return withUnit(static_cast<double>(mebibytes), 'M', std::chars_format::fixed, 0);
    const float gibibytes = mebibytes * 0.0009765625f;
    return withUnit(static_cast<double>(gibibytes), 'G', std::chars_format::fixed, 1);
}

QString formatDate(const QDateTime &date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}
