// The Trash's text work on any bytes. The .trashinfo text must give the
// exact path bytes back, or a trash tool would restore to another place, and
// reading any record must never crash and cost more than its length; a
// name in files/ must fit the limit, be a single name and keep what it
// keeps of a UTF-8 name whole, or the move would fail or the name would
// turn into something no file manager shows.
//
// Input: one byte choosing the name limit, two choosing the attempt, then
// the name, path or record text.

#include "platform/trashtext.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &input, const QByteArray &output = {})
{
    std::fprintf(stderr, "%s; input:", what);
    for (const char c : input)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\noutput:");
    for (const char c : output)
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void checkInfoText(const QByteArray &path)
{
    const QByteArray date = "2024-02-29T13:05:09";
    const QByteArray text = TrashText::infoText(path, date);
    const QByteArray head = "[Trash Info]\nPath=";
    const QByteArray tail = "\nDeletionDate=" + date + '\n';
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        fail("info text is not three lines", path, text);
    const QByteArray encoded = text.mid(head.size(), text.size() - head.size() - tail.size());
    // Only unreserved bytes, "/" and whole upper-case escapes: nothing a
    // reader could take for the end of the line or of the value.
    QByteArray decoded;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            const int high = i + 2 < encoded.size() ? hexValue(encoded[i + 1]) : -1;
            const int low = i + 2 < encoded.size() ? hexValue(encoded[i + 2]) : -1;
            if (high < 0 || low < 0)
                fail("Path holds a broken escape", path, text);
            const char byte = char(high * 16 + low);
            if (isUnreserved(byte) || byte == '/')
                fail("Path escapes a byte that needs none", path, text);
            decoded += byte;
            i += 2;
        } else if (isUnreserved(c) || c == '/') {
            decoded += c;
        } else {
            fail("Path holds an unescaped byte", path, text);
        }
    }
    if (decoded != path)
        fail("Path does not decode to the path", path, text);
    // And the reader takes back what the writer wrote.
    if (!path.isEmpty() && !path.contains('\0') && TrashText::recordedPath(text) != path)
        fail("the record read back names another path", path, text);
}

// Any text: a path read is one that can be written back and read again.
void checkRecordReader(const QByteArray &text)
{
    const auto path = TrashText::recordedPath(text);
    if (!path)
        return;
    if (path->isEmpty() || path->contains('\0'))
        fail("read a path that names nothing", text, *path);
    if (TrashText::recordedPath(TrashText::infoText(*path, "2024-02-29T13:05:09")) != path)
        fail("a path read does not survive writing it again", text, *path);
}

// True when `made` is `name` shortened as a trash name may be: a start of
// the name, then the attempt's number, then an end of the name.
bool isShortenedFrom(const QByteArray &made, const QByteArray &name, const QByteArray &number)
{
    for (qsizetype end = made.size(); end >= 0; --end) {
        const QByteArray extension = made.mid(end);
        if (!name.endsWith(extension) || (!extension.isEmpty() && !extension.startsWith('.')))
            continue;
        const QByteArray front = made.left(end);
        if (!front.endsWith(number))
            continue;
        const QByteArray stem = front.chopped(number.size());
        if (!stem.isEmpty() && name.startsWith(stem) && stem.size() + extension.size() <= name.size())
            return true;
    }
    return false;
}

void checkTrashName(const QByteArray &name, int attempt, qsizetype limit)
{
    // Only what a folder can hold is ever asked for (and no name is longer
    // than a few hundred bytes).
    if (name.size() > 1024 || name.isEmpty() || name == "." || name == ".." || name.contains('/')
        || name.contains('\0'))
        return;
    const QByteArray made = TrashText::trashName(name, attempt, limit);
    if (made.size() > limit)
        fail("trash name longer than the limit", name, made);
    if (made.isEmpty() || made == "." || made == ".." || made.contains('/') || made.contains('\0'))
        fail("trash name is not a single name", name, made);
    if (attempt == 1 && name.size() <= limit && made != name)
        fail("a name that fits is not kept", name, made);
    const QByteArray number = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    if (!isShortenedFrom(made, name, number))
        fail("trash name is not the name shortened around its number", name, made);
    if (QByteArrayView(name).isValidUtf8() && !QByteArrayView(made).isValidUtf8())
        fail("trash name cuts a UTF-8 sequence", name, made);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // The limits a file system gives (NAME_MAX less ".trashinfo"), from 16 up.
    const qsizetype limit = 16 + data[0];
    // As many attempts as a move makes.
    const int attempt = 1 + (data[1] << 8 | data[2]) % 10000;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));
    checkInfoText(bytes);
    checkTrashName(bytes, attempt, limit);
    checkRecordReader(bytes);
    return 0;
}
