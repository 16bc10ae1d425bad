// The report writes paths as JSON strings. For any path (any bytes, decoded
// as the program decodes file names) the literal must be valid JSON that a
// strict reader turns back into the same string, and so into the same bytes.
// printable() must leave no control character for a terminal to act on.

#include "cli/reportwriter.h"
#include "platform/pathcodec.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A JSON string literal as RFC 8259 reads it: UTF-8 text and escapes, with
// \u escapes of lone surrogates kept as the code units they name. Qt's reader
// is no reference here: it drops a U+FEFF at the start of a string.
std::optional<QString> readJsonString(const QByteArray &json)
{
    if (json.size() < 2 || json.front() != '"' || json.back() != '"')
        return std::nullopt;
    const auto *p = reinterpret_cast<const unsigned char *>(json.constData()) + 1;
    const auto *end = reinterpret_cast<const unsigned char *>(json.constData()) + json.size() - 1;
    QString out;
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x20 || c == '"')
            return std::nullopt;
        if (c == '\\') {
            if (end - p < 2)
                return std::nullopt;
            const char e = char(p[1]);
            p += 2;
            switch (e) {
            case '"':
                out += QLatin1Char('"');
                continue;
            case '\\':
                out += QLatin1Char('\\');
                continue;
            case '/':
                out += QLatin1Char('/');
                continue;
            case 'b':
                out += QChar(0x08);
                continue;
            case 'f':
                out += QChar(0x0C);
                continue;
            case 'n':
                out += QChar(0x0A);
                continue;
            case 'r':
                out += QChar(0x0D);
                continue;
            case 't':
                out += QChar(0x09);
                continue;
            case 'u': {
                if (end - p < 4)
                    return std::nullopt;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(char(p[i]));
                    if (digit < 0)
                        return std::nullopt;
                    unit = unit * 16 + digit;
                }
                p += 4;
                out += QChar(char16_t(unit));
                continue;
            }
            default:
                return std::nullopt;
            }
        }
        // One UTF-8 sequence, strictly: no overlong forms, no surrogates.
        char32_t cp = 0;
        int length = 0;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            length = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        if (end - p < length)
            return std::nullopt;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return std::nullopt;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        p += length;
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
    }
    return out;
}

[[noreturn]] void fail(const char *what, std::string_view bytes, const QByteArray &json)
{
    std::fprintf(stderr, "%s; input:", what);
    for (const char c : bytes)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\noutput: %s\n", json.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString path = PathCodec::decode(bytes);
    const QByteArray json = ReportWriter::jsonString(path);

    // JSON forbids raw control characters in strings; the writer escapes DEL too.
    for (const char c : json) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            fail("raw control character in the literal", bytes, json);
    }
    const auto read = readJsonString(json);
    if (!read)
        fail("not a valid JSON string literal", bytes, json);
    if (*read != path)
        fail("JSON reads back as another string", bytes, json);
    const QByteArray again = PathCodec::encode(*read);
    if (std::string_view(again.constData(), size_t(again.size())) != bytes)
        fail("JSON reads back as other bytes", bytes, json);
    // And a general-purpose reader takes it as one string in an array.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1 || !document.array().at(0).isString())
        fail("Qt's JSON reader rejects it", bytes, json);

    const QString shown = ReportWriter::printable(path);
    for (const QChar ch : shown) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            fail("printable() left a control character", bytes, json);
    }
    return 0;
}
