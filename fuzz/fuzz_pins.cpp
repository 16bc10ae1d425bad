// The pins as stored in the user defaults: whatever the bytes, reading gives
// only pins in the stored form, each once, and writing what was read and
// reading it again gives the same pins; a value that reads whole is written
// back byte for byte. Anything else could pin, or fail to pin, another item
// than the one the user meant.

#include "model/pins.h"

#include <QSet>

#include "failinput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QByteArray value(bytes.data(), qsizetype(bytes.size()));
    const Pins::Decoded decoded = Pins::decode(value);

    QSet<QString> seen;
    for (const QString &pin : decoded.pins) {
        const auto normalized = Pins::normalize(pin, QStringLiteral("/dev"));
        if (!normalized || *normalized != pin)
            failWithInput("a pin read that is not in the stored form", bytes);
        if (seen.contains(pin))
            failWithInput("a pin read twice", bytes);
        seen.insert(pin);
    }

    const QByteArray encoded = Pins::encode(decoded.pins);
    const Pins::Decoded again = Pins::decode(encoded);
    if (again.damaged || again.pins != decoded.pins)
        failWithInput("the pins read, written and read again differ", bytes);
    if (!decoded.damaged && value.count('\0') == decoded.pins.size() && encoded != value)
        failWithInput("a whole value is not written back as it was", bytes);
    return 0;
}
