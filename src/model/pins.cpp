/*
 * Turns paths and analysed items into paths relative to the developer folder, and keeps the chosen
 * ones as a NUL-terminated list in the user defaults. A path from the user goes through normalize,
 * then pin or unpin, which both end in change: it decodes the list, edits it and encodes it again
 * inside one update of the file. For lookups the list comes from read or current, matchSet turns
 * it into a hash set, and isPinned probes that set with an item's relative path. Nothing is
 * remembered here between calls; the list lives in Defaults.
 */
#include "model/pins.h"

#include "model/textequality.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"

#include <algorithm>

namespace Pins {

namespace {

// Repeated "/" as one, and no trailing "/" but for the root itself.
QString collapsedSlashes(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out += c;
    }
    // The loop has already reduced any run to one "/", so a single chop is enough: "/a//b//"
    // became "/a/b/" and leaves as "/a/b". The size test keeps "/" whole.
    if (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// A pin is in stored form when normalize gives it back unchanged: "a//b" comes back as "a/b" and
// so fails. The empty folder does not matter, since normalize consults it for absolute paths alone
// and those are refused here.
bool isStoredForm(const QString &pin)
{
    const auto normalized = normalize(pin, QString());
    return !pin.startsWith(QLatin1Char('/')) && normalized && *normalized == pin;
}

// `pin` must already be in stored form. It is appended unchecked, and decode would later drop any
// other form and call the whole value damaged.
std::expected<bool, QString> change(Defaults &defaults, const QString &pin, bool add)
{
    if (defaults.isDamaged())
        return std::unexpected(defaults.error());
    if (!defaults.isPersistent())
        return std::unexpected(
            QStringLiteral("the settings file %1 is open for reading only").arg(defaults.filePath()));
    // The pins as they are in the file at this moment, changed and written
    // under its lock: another process's pin made meanwhile is never lost.
    std::expected<bool, QString> outcome = false;
    const bool saved = defaults.updateBytes(
        kDefaultsKey, [&](const std::optional<QByteArray> &current, bool holdsOther) -> std::optional<QByteArray> {
            // No value at all is an empty, undamaged list, so the first pin can be added; a value
            // of another type counts as damaged, as in read.
            const Decoded stored = holdsOther ? Decoded{{}, true} : current ? decode(*current) : Decoded{};
            // decode has already dropped the bad entries, so encoding the rest would erase them
            // from the file for good.
            if (stored.damaged) {
                outcome = std::unexpected(
                    QStringLiteral("the pins in the settings file %1 (\"%2\") are damaged; they are left as they are")
                        .arg(defaults.filePath(), kDefaultsKey));
                return std::nullopt;
            }
            // Equality here ignores Unicode normalisation, so removing takes away each stored
            // spelling of the name.
            const auto same = [&](const QString &stored) { return textEquals(stored, pin); };
            const bool present = std::any_of(stored.pins.cbegin(), stored.pins.cend(), same);
            // Both true is adding what is there, both false is removing what is not: either way
            // `outcome` keeps its initial false.
            if (present == add)
                return std::nullopt;
            QStringList pins = stored.pins;
            if (add)
                pins.append(pin);
            else
                pins.removeIf(same);
            outcome = true;
            return encode(pins);
        });
    // Tested before `outcome`, which the callback may have set to true although the write then
    // failed.
    if (!saved)
        return std::unexpected(defaults.error());
    return outcome;
}

} // namespace

QString describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::empty:
        return QStringLiteral("is empty");
    case Refusal::holdsNul:
        return QStringLiteral("holds a NUL byte");
    case Refusal::dotComponent:
        return QStringLiteral("holds a \".\" or \"..\" component; give the item's path as it is listed");
    case Refusal::outsideDeveloperFolder:
        return QStringLiteral("does not lie inside the developer folder");
    case Refusal::isDeveloperFolder:
        return QStringLiteral("is the developer folder itself");
    }
    return {};
}

std::expected<QString, Refusal> normalize(const QString &path, const QString &developerFolder)
{
    if (path.isEmpty())
        return std::unexpected(Refusal::empty);
    // encode ends each entry with a NUL, so a pin holding one would be read back as two.
    if (path.contains(QChar(0)))
        return std::unexpected(Refusal::holdsNul);
    QString rest = path;
    if (path.startsWith(QLatin1Char('/'))) {
        // Compared as written: a link or ".." in either is not followed.
        const QString folder = collapsedSlashes(developerFolder);
        if (!folder.startsWith(QLatin1Char('/')))
            return std::unexpected(Refusal::outsideDeveloperFolder);
        const QString given = collapsedSlashes(path);
        if (given == folder)
            return std::unexpected(Refusal::isDeveloperFolder);
        // The closing "/" makes the prefix end at a component: with the folder "/dev", "/dev/a"
        // gives "a", while "/device/a" is refused. The root already ends in one.
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (!given.startsWith(prefix))
            return std::unexpected(Refusal::outsideDeveloperFolder);
        rest = given.sliced(prefix.size());
    }
    QStringList parts;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::unexpected(Refusal::dotComponent);
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::unexpected(Refusal::isDeveloperFolder);
    return parts.join(QLatin1Char('/'));
}

std::optional<QString> relativePath(const AnalysisItem &item)
{
    // The run writes its items' paths as the developer folder it was given,
    // with or without a trailing "/", then the category's folder and name.
    const QString &folder = item.developerFolder;
    // Any path starts with an empty string, so an empty folder has to be ruled out by itself.
    if (folder.isEmpty() || !item.path.startsWith(folder))
        return std::nullopt;
    QStringView rest = QStringView(item.path).sliced(folder.size());
    // Refuses a folder that matches just part of a name: "/dev" against "/device/a" leaves
    // "ice/a".
    if (!folder.endsWith(QLatin1Char('/')) && !rest.startsWith(QLatin1Char('/')))
        return std::nullopt;
    while (rest.startsWith(QLatin1Char('/')))
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return std::nullopt;
    return rest.toString();
}

// Holding both spellings lets isPinned decide with at most two hash lookups instead of comparing
// an item with every pin.
QSet<QString> matchSet(const QStringList &pins)
{
    QSet<QString> set;
    set.reserve(pins.size() * 2);
    for (const QString &pin : pins) {
        set.insert(pin);
        set.insert(normalizedForComparison(pin));
    }
    return set;
}

bool isPinned(const QSet<QString> &pins, const AnalysisItem &item)
{
    if (pins.isEmpty())
        return false;
    const auto relative = relativePath(item);
    return relative && (pins.contains(*relative) || pins.contains(normalizedForComparison(*relative)));
}

// The last entry gets its NUL too, which is how decode notices a value cut short. The pins "a" and
// "b/c" take six bytes; no pins give an empty value, which decodes as undamaged.
QByteArray encode(const QStringList &pins)
{
    QByteArray value;
    for (const QString &pin : pins) {
        value += PathCodec::encode(pin);
        value += '\0';
    }
    return value;
}

// Good entries are returned even when the value is damaged, so callers must look at the flag as
// well. The bytes "a", NUL, "a", NUL, "b" give the one pin "a" and damaged, because "b" has no
// end.
Decoded decode(const QByteArray &value)
{
    Decoded decoded;
    QSet<QString> seen;
    for (qsizetype start = 0; start < value.size();) {
        const qsizetype end = value.indexOf('\0', start);
        if (end < 0) {
            decoded.damaged = true;
            break;
        }
        const QString pin = PathCodec::decode(std::string_view(value.constData() + start, size_t(end - start)));
        // Moved on before the entry is judged, so that `continue` goes to the next entry and not
        // round the same one forever.
        start = end + 1;
        if (!isStoredForm(pin)) {
            decoded.damaged = true;
            continue;
        }
        // A repeated entry is dropped without counting as damage. Spellings that differ in
        // normalisation are distinct here and both stay.
        if (!seen.contains(pin)) {
            seen.insert(pin);
            decoded.pins.append(pin);
        }
    }
    return decoded;
}

Decoded read(const Defaults &defaults)
{
    if (!defaults.contains(kDefaultsKey))
        return {};
    const auto value = defaults.bytes(kDefaultsKey);
    if (!value)
        return {{}, true};
    return decode(*value);
}

Decoded current(Defaults &defaults)
{
    (void)defaults.reload();
    return read(defaults);
}

std::expected<bool, QString> pin(Defaults &defaults, const QString &pin)
{
    return change(defaults, pin, true);
}

std::expected<bool, QString> unpin(Defaults &defaults, const QString &pin)
{
    return change(defaults, pin, false);
}

} // namespace Pins
