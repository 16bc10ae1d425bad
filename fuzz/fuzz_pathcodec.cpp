// Paths are bytes: decoding any byte string and encoding the result must give
// the same bytes back, or the program would measure or trash another item
// than the one it listed.

#include "platform/pathcodec.h"

#include "failinput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString decoded = PathCodec::decode(bytes);

    // Only bytes that are not UTF-8 become lone surrogates, U+DC80..U+DCFF
    // (one for each such byte, and ASCII bytes are always UTF-8).
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const char16_t unit = decoded.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < decoded.size()
            && QChar::isLowSurrogate(decoded.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit) && (unit < 0xDC80 || unit > 0xDCFF))
            failWithInput("decode produced a lone surrogate outside U+DC80..U+DCFF", bytes);
    }

    const QByteArray encoded = PathCodec::encode(decoded);
    if (std::string_view(encoded.constData(), size_t(encoded.size())) != bytes)
        failWithInput("encode(decode(bytes)) differs from bytes", bytes);
    return 0;
}
