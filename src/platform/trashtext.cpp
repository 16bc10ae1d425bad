/*
 * Works on paths, names and info file text as bytes, without touching the file system. infoText()
 * and recordedPath() are the two directions of one format: the path is percent-encoded on writing
 * and decoded on reading, and splitRecordedPath() can then split an absolute one. trashName()
 * relies on utf8Prefix() to shorten a name. Malformed paths and info texts come back as an error
 * or an empty optional.
 */
#include "platform/trashtext.h"

#include <QList>

namespace TrashText {

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

std::expected<ItemPath, QString> splitItemPath(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return std::unexpected(QStringLiteral("its path holds a NUL character"));
    if (!bytes.startsWith('/'))
        return std::unexpected(QStringLiteral("its path is not absolute"));
    QList<QByteArray> steps;
    for (const QByteArray &step : bytes.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        // Dropping ".." along with the step before it could name another folder when that step is
        // a link, so the path is refused.
        if (step == "..")
            return std::unexpected(QStringLiteral("its path goes up a folder (\u201C..\u201D)"));
        steps << step;
    }
    if (steps.isEmpty())
        return std::unexpected(QStringLiteral("the root folder cannot be trashed"));
    ItemPath item;
    item.name = steps.takeLast();
    // For "/a" no steps remain and the folder is "/"; "/a//b/./c" gives "/a/b" and the name "c".
    item.folder = '/' + steps.join('/');
    return item;
}

std::optional<ItemPath> splitRecordedPath(const QByteArray &path)
{
    // A slash in last place leaves no name, which also rules out "/" itself.
    const qsizetype slash = path.lastIndexOf('/');
    if (!path.startsWith('/') || path.contains('\0') || slash == path.size() - 1)
        return std::nullopt;
    return ItemPath{folderOf(path), path.mid(slash + 1)};
}

QByteArray deletionDate(const std::tm &local)
{
    char date[32] = "9999-12-31T23:59:59";
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return QByteArray(date);
}

QByteArray infoText(const QByteArray &path, const QByteArray &deletionDate)
{
    // Encoding turns a newline in the path into %0A, so it cannot end the Path line early; slashes
    // stay as they are.
    return "[Trash Info]\nPath=" + path.toPercentEncoding("/") + "\nDeletionDate=" + deletionDate + '\n';
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<QByteArray> percentDecoded(QByteArrayView value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '%') {
            // Both digits must lie within the value: "%41" becomes "A", while a cut-off "%4" gives
            // -1 and fails the decoding.
            const int high = i + 2 < value.size() ? hexValue(value[i + 1]) : -1;
            const int low = i + 2 < value.size() ? hexValue(value[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            c = char(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so that "%00" is refused as well as a raw NUL.
        if (c == '\0')
            return std::nullopt;
        bytes += c;
    }
    return bytes;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

} // namespace

std::optional<QByteArray> recordedPath(QByteArrayView text)
{
    enum class Group { none, trashInfo, other } group = Group::none;
    bool seenTrashInfo = false;
    std::optional<QByteArrayView> path;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line != "[Trash Info]") {
                // Its group must be the first.
                if (!seenTrashInfo)
                    return std::nullopt;
                // Groups after [Trash Info] are allowed but skipped, so a Path key in one of them
                // does not count.
                group = Group::other;
                continue;
            }
            if (seenTrashInfo)
                return std::nullopt;
            seenTrashInfo = true;
            group = Group::trashInfo;
            continue;
        }
        if (group == Group::none)
            return std::nullopt;
        if (group == Group::other)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || trimmed(line.first(equals)) != "Path")
            continue;
        // A second Path key would leave open which one holds, so the whole text is refused.
        if (path)
            return std::nullopt;
        path = trimmed(line.sliced(equals + 1));
    }
    if (!path || path->isEmpty())
        return std::nullopt;
    return percentDecoded(*path);
}

bool isTopDirectoryTrashName(std::string_view name)
{
#if defined(__APPLE__)
    if (name == ".Trashes")
        return true;
#endif
    if (name == ".Trash")
        return true;
    constexpr std::string_view own = ".Trash-";
    if (!name.starts_with(own) || name.size() == own.size())
        return false;
    for (const char c : name.substr(own.size())) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

qsizetype utf8Prefix(const QByteArray &name, qsizetype limit)
{
    if (name.size() <= limit)
        return name.size();
    // With the bytes 61 C3 A9 and limit 2, name[2] is the continuation byte A9, so the cut moves
    // back to 1 and keeps only 61.
    qsizetype cut = limit;
    // Step back over continuation bytes to the start of the sequence that the
    // cut would split, at most three of them.
    for (int back = 0; back < 3 && cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    // Still on a continuation byte here, the name is not valid UTF-8 and is cut at the limit
    // itself.
    return (uchar(name[cut]) & 0xC0) == 0x80 ? limit : cut;
}

QByteArray trashName(const QByteArray &name, int attempt, qsizetype limit)
{
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    // Searching from index 1 keeps a leading dot in the stem: attempt 2 turns ".bashrc" into
    // ".bashrc.2" and "a.tar.gz" into "a.2.tar.gz".
    qsizetype dot = name.indexOf('.', 1);
    // An extension too long to keep whole is treated as part of the stem.
    if (dot < 0 || name.size() - dot > limit / 4)
        dot = name.size();
    const QByteArray extension = name.mid(dot);
    const QByteArray stem = name.left(dot);
    // Only the stem is shortened: with limit 255, the suffix ".2" and the extension ".txt" leave
    // it 249 bytes.
    const qsizetype room = qMax(limit - suffix.size() - extension.size(), qsizetype(1));
    return stem.left(utf8Prefix(stem, room)) + suffix + extension;
}

} // namespace TrashText
