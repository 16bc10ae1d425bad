#pragma once

#include <QByteArray>
#include <QString>

#include <string_view>

// Lossless conversion between the program's QString paths and the bytes the
// system calls take. File names are bytes, not text: a name need not be valid
// UTF-8. Valid UTF-8 decodes as usual; every byte of an invalid sequence
// becomes a lone surrogate U+DC80..U+DCFF, and encoding turns those back into
// the same bytes, so listing a folder and measuring or trashing what it
// listed always names the same item.
//
// Such surrogates are not valid Unicode: QString::toUtf8() would replace
// them. Anything that stores a path as text should keep the QString or its
// encode() bytes.
namespace PathCodec {

[[nodiscard]] QString decode(std::string_view bytes);
[[nodiscard]] inline QString decode(const QByteArray &bytes)
{
    return decode(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// The exact bytes `decode` was given. A lone surrogate that decoding never
// produces (U+D800..U+DBFF, U+DC00..U+DC7F) has no byte form and is written
// as U+FFFD.
[[nodiscard]] QByteArray encode(const QString &path);

} // namespace PathCodec
