#include "model/jsontext.h"

#include <cstdio>

namespace JsonText {

namespace {

void appendEscape(QByteArray &out, char16_t unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(unit));
    out += buffer;
}

} // namespace

QByteArray string(const QString &value)
{
    QByteArray out;
    out.reserve(value.size() + 2);
    out += '"';
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value.at(i).unicode();
        switch (c) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        // U+FEFF escaped too: some JSON readers drop it at the start of a string.
        if (c < 0x20 || c == 0x7f || c == 0xfeff) {
            appendEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
            // Both halves are converted together, since neither is a character alone; the extra
            // increment then steps over the low half.
            out += QStringView(value).mid(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendEscape(out, c); // lone: stands for a byte that is not UTF-8
        } else {
            out += QStringView(&value.data()[i], 1).toUtf8();
        }
    }
    out += '"';
    return out;
}

} // namespace JsonText
