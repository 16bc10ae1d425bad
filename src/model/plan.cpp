/*
 * Writes the items selected for a later move as a JSON plan, and reads such a file back, refusing
 * whatever departs from the expected form. entryFor makes an entry of an analysed item; encode
 * turns the document into bytes through write and hands them to read before giving them out. On
 * the way back read checks the bytes from the cheapest test to the dearest and builds a document,
 * checkApplicable compares its folder and age with the present run, and itemFor makes an item of
 * an entry again. Refusals travel up as phrases for the caller to finish, and no state is kept
 * between calls.
 */
#include "model/plan.h"

#include "model/itemplaces.h"
#include "model/jsontext.h"
#include "platform/pathcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include <limits>
#include <utility>

namespace Plan {

namespace {

// write puts this between quotes without escaping, so it must not hold a quote, a backslash or a
// control character.
const QLatin1String kFormat("brushwick-plan");

// The one form of a date in a plan: dateFrom formats what it parsed with this again, so a change
// here also changes which files can be read.
QString dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Only the form dateText writes: UTC, with milliseconds, years 1 to 9999.
std::optional<QDateTime> dateFrom(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // "2026-12-18T01:02:03.456Z" has 24 characters; a longer year or missing milliseconds gives
    // another length.
    if (text.size() != 24)
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The parser takes more spellings than dateText writes. Formatting the result again and
    // comparing lets just the written one through.
    if (!date.isValid() || dateText(date) != text)
        return std::nullopt;
    return date.toUTC();
}

// Decimal digits only, up to 2^64 - 1.
std::optional<quint64> decimalFrom(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The largest value, 18446744073709551615, has 20 digits.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    for (const QChar c : text) {
        // Checked by hand because toULongLong would also take a sign or surrounding spaces.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 number = text.toULongLong(&ok);
    // Twenty digits can still be too many: 99999999999999999999 passes the tests above and
    // overflows here.
    if (!ok)
        return std::nullopt;
    return number;
}

// A path the path codec could have made from bytes on disk: no NUL, and no
// code unit without a byte form, so that equal strings are equal bytes.
bool isPathText(const QString &path)
{
    return !path.contains(QChar(0)) && PathCodec::decode(PathCodec::encode(path)) == path;
}

// Gives a view into the caller's string, which must outlive it. "/dev//" becomes "/dev", and "/"
// stays as it is.
QStringView withoutTrailingSlashes(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Why `path` is no item of the developer folder `folder`, if it is not.
std::optional<QString> pathProblem(const QString &path, const QString &folder)
{
    const QStringView base = withoutTrailingSlashes(folder);
    if (withoutTrailingSlashes(path) == base)
        return QStringLiteral("is the developer folder itself");
    const bool root = base == u"/";
    // The character after the folder must be a "/", or "/device/a" would count as inside "/dev".
    // The root is excepted, as its own "/" is already part of the match.
    if (!path.startsWith(base) || (!root && path.size() > base.size() && path.at(base.size()) != u'/'))
        return QStringLiteral("lies outside the developer folder");
    // Skips the folder and the "/" after it; for the root that "/" is the folder itself, so
    // nothing more is skipped.
    QStringView below = QStringView(path).mid(base.size() + (root ? 0 : 1));
    // Every component a name: an empty one, "." or ".." would let the path
    // name something else than it seems to, up to outside the folder.
    for (const QStringView component : below.tokenize(u'/')) {
        // Empty components are kept by the split, so "/dev/a/" and "/dev//a" are refused as well.
        if (component.isEmpty() || component == u"." || component == u"..")
            return QStringLiteral("has an empty, \".\" or \"..\" component");
    }
    return std::nullopt;
}

// The part of `path` below the developer folder `folder`, once pathProblem
// found it inside.
QStringView relativeBelow(const QString &path, const QString &folder)
{
    // Nothing is checked here: for a path outside the folder the result would be a meaningless
    // piece of it. The view points into `path`.
    const QStringView base = withoutTrailingSlashes(folder);
    return QStringView(path).mid(base.size() + (base == u"/" ? 0 : 1));
}

QString itemProblem(qsizetype index, const QString &what)
{
    // Messages count items from 1, the array from 0.
    return QStringLiteral("item %1 %2").arg(QString::number(index + 1), what);
}

// Stops at the first field that does not fit. `index` serves the messages alone, and the path is
// checked before the category because the test of the item's place needs both.
std::expected<Entry, QString> entryFrom(const QJsonValue &value, qsizetype index, const QString &folder)
{
    if (!value.isObject())
        return std::unexpected(itemProblem(index, QStringLiteral("is not a JSON object")));
    const QJsonObject object = value.toObject();
    const auto missing = [&](const char *field, const char *what) {
        return std::unexpected(
            QStringLiteral("item %1's \"%2\" is not %3").arg(index + 1).arg(QLatin1String(field), QLatin1String(what)));
    };

    Entry entry;
    const QJsonValue path = object.value(QLatin1String("path"));
    if (!path.isString() || !isPathText(path.toString()))
        return missing("path", "a path");
    entry.path = path.toString();
    // Has to pass before relativeBelow is called further down, which relies on the path being
    // inside the folder.
    if (const auto problem = pathProblem(entry.path, folder))
        return std::unexpected(itemProblem(index, *problem));

    const auto category = analysisGroupFromRawValue(object.value(QLatin1String("category")).toString());
    if (!category)
        return missing("category", "a known category");
    entry.category = *category;
    // Only what a run could have picked: an entry exactly where the
    // category's items are listed, never a folder above them or beside them.
    if (!ItemPlaces::isItemPath(entry.category, relativeBelow(entry.path, folder)))
        return std::unexpected(
            itemProblem(index, QStringLiteral("(%1) is not where an analysis lists the items of \"%2\"")
                                   .arg(entry.path, rawValue(entry.category))));

    const auto size = decimalFrom(object.value(QLatin1String("size")));
    if (!size)
        return missing("size", "a decimal string");
    entry.size = *size;

    const auto date = dateFrom(object.value(QLatin1String("date")));
    if (!date)
        return missing("date", "a UTC date with milliseconds");
    entry.modifyDate = *date;

    const auto device = decimalFrom(object.value(QLatin1String("device")));
    if (!device)
        return missing("device", "a decimal string");
    const auto inode = decimalFrom(object.value(QLatin1String("inode")));
    if (!inode)
        return missing("inode", "a decimal string");
    entry.identity = FileIdentity{*device, *inode};
    return entry;
}

// Uses the largest unit that divides the duration evenly, so nothing is rounded: 172800 seconds
// are "2 days", 5400 are "90 minutes" and 90 stay "90 seconds". Zero is divisible by them all, so
// the tests against it make it "0 seconds".
QString durationText(std::chrono::seconds duration)
{
    const auto count = duration.count();
    const auto unit = [&](qint64 seconds, const char *name) {
        const qint64 n = count / seconds;
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(name), QLatin1String(n == 1 ? "" : "s"));
    };
    if (count != 0 && count % 86400 == 0)
        return unit(86400, "day");
    if (count != 0 && count % 3600 == 0)
        return unit(3600, "hour");
    if (count != 0 && count % 60 == 0)
        return unit(60, "minute");
    return unit(1, "second");
}

} // namespace

std::optional<Entry> entryFor(AnalysisGroup category, const AnalysisItem &item)
{
    // An entry needs each of these: an invalid date would be written as an empty text, which
    // dateFrom refuses, and so the whole plan could not be read.
    if (!item.identity || !item.sizeKnown || !item.modifyDateKnown || !item.modifyDate.isValid())
        return std::nullopt;
    return Entry{item.path, category, item.totalSize, item.modifyDate.toUTC(), *item.identity};
}

AnalysisItem itemFor(const Entry &entry, const QString &developerFolder)
{
    // The name starts after the last "/". Without one lastIndexOf gives -1, and the whole path is
    // the name.
    const QString name = entry.path.mid(entry.path.lastIndexOf(QLatin1Char('/')) + 1);
    AnalysisItem item = AnalysisItem::make(entry.path, name, entry.size, entry.modifyDate, std::nullopt);
    item.identity = entry.identity;
    item.developerFolder = developerFolder;
    return item;
}

// Checks nothing: the limits and the rules for paths are applied by encode and read. Texts that
// come from the plan go through JsonText::string for quoting, while the fixed words and the
// numbers are added as they are.
QByteArray write(const Document &plan)
{
    QByteArray out;
    out += "{\n  \"format\": \"";
    out += kFormat;
    out += "\",\n  \"version\": " + QByteArray::number(kVersion) + ",\n  \"created\": ";
    out += JsonText::string(dateText(plan.created));
    out += ",\n  \"developerFolder\": ";
    out += JsonText::string(plan.developerFolder);
    out += ",\n  \"items\": [";
    bool first = true;
    for (const Entry &entry : plan.entries) {
        // The comma goes before an item, not after it, so that none is left behind the last one,
        // which JSON forbids.
        out += first ? "\n    {\"path\": " : ",\n    {\"path\": ";
        first = false;
        out += JsonText::string(entry.path);
        out += ", \"category\": ";
        out += JsonText::string(rawValue(entry.category));
        // Quoted like the device and inode below, since decimalFrom accepts strings alone.
        out += ", \"size\": \"" + QByteArray::number(entry.size) + "\", \"date\": ";
        out += JsonText::string(dateText(entry.modifyDate));
        out += ", \"device\": \"" + QByteArray::number(entry.identity.device) + "\", \"inode\": \""
               + QByteArray::number(entry.identity.inode) + "\"}";
    }
    out += plan.entries.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

namespace {

// The JSON values in `bytes`, roughly (a comma or an opening bracket outside
// strings starts one), counted in one pass. The reader builds a value for
// each, and 16 MiB of "0," would make 8 million of them: seconds and
// hundreds of megabytes for a file that cannot be a plan.
qsizetype valueCount(const QByteArray &bytes)
{
    // Starts at 1 because each comma or bracket announces one more value: "[1,2]" counts 1 + 2 =
    // 3, the array and its two numbers. An empty list or object counts one too many, which the
    // wide limit absorbs.
    qsizetype count = 1;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // Skips the escaped character, so that the quote in \" does not end the string and
            // turn its commas into values.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

// A plan's item has six fields; room is left for fields a later version adds.
constexpr qsizetype kMaxValues = kMaxEntries * 24 + 64;

} // namespace

// Returns a whole plan or the first reason against it, never a part of one. The size and the
// number of values must be tested before parsing, as they bound what the parser may build.
std::expected<Document, QString> read(const QByteArray &bytes)
{
    const auto fail = [](QString reason) { return std::unexpected(std::move(reason)); };
    if (bytes.size() > kMaxBytes)
        return fail(QStringLiteral("it is larger than %1 MiB").arg(kMaxBytes / (1024 * 1024)));
    // The limit is 100,000 * 24 + 64 = 2,400,064. A full plan as write makes it needs about
    // 700,000: for each item the object and its six fields.
    if (valueCount(bytes) > kMaxValues)
        return fail(QStringLiteral("it holds far more values than a plan of %1 items").arg(kMaxEntries));

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("it is not JSON (%1 at byte %2)").arg(error.errorString(), QString::number(error.offset)));
    if (!json.isObject())
        return fail(QStringLiteral("it is not a JSON object"));
    const QJsonObject object = json.object();

    // Asked first, so that some other program's JSON is called no plan rather than a plan with a
    // bad version.
    if (object.value(QLatin1String("format")).toString() != kFormat)
        return fail(QStringLiteral("its \"format\" is not \"%1\"").arg(kFormat));
    const QJsonValue versionValue = object.value(QLatin1String("version"));
    // The smallest qint64 stands for "no whole number": toInteger returns it for 1.5 or a text,
    // and a file that really holds that number is refused along with them.
    const qint64 version = versionValue.toInteger(std::numeric_limits<qint64>::min());
    if (!versionValue.isDouble() || version == std::numeric_limits<qint64>::min())
        return fail(QStringLiteral("its \"version\" is not a whole number"));
    // Settled before any other field is read, because another version may give the same fields
    // another meaning. Newer and older differ in the message alone.
    if (version > kVersion)
        return fail(QStringLiteral("it is of version %1, written by a newer program (this one reads version %2)")
                        .arg(version)
                        .arg(kVersion));
    if (version < kVersion)
        return fail(QStringLiteral("it is of version %1, which this program no longer reads (it reads version %2)")
                        .arg(version)
                        .arg(kVersion));

    Document plan;
    const auto created = dateFrom(object.value(QLatin1String("created")));
    if (!created)
        return fail(QStringLiteral("its \"created\" is not a UTC date with milliseconds"));
    plan.created = *created;

    const QJsonValue folder = object.value(QLatin1String("developerFolder"));
    // Item paths are compared with this as text, so it has to be absolute. Trailing slashes are
    // kept in the document and ignored where it is compared.
    if (!folder.isString() || !folder.toString().startsWith(QLatin1Char('/')) || !isPathText(folder.toString()))
        return fail(QStringLiteral("its \"developerFolder\" is not an absolute path"));
    plan.developerFolder = folder.toString();

    const QJsonValue items = object.value(QLatin1String("items"));
    if (!items.isArray())
        return fail(QStringLiteral("its \"items\" is not a list"));
    const QJsonArray array = items.toArray();
    // Comes before the sets and the list reserve room for that many items.
    if (array.size() > kMaxEntries)
        return fail(QStringLiteral("it has more than %1 items").arg(kMaxEntries));

    // Hash sets, with the process's random seed: however the items were
    // chosen, looking for twins costs about as much as reading them.
    QSet<QString> paths;
    QSet<std::pair<quint64, quint64>> identities;
    paths.reserve(array.size());
    identities.reserve(array.size());
    plan.entries.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto entry = entryFrom(array.at(i), i, plan.developerFolder);
        if (!entry)
            return fail(entry.error());
        // Compared exactly, so two normalisations of one name pass here; if they name the same
        // object, the identity test below stops them.
        if (paths.contains(entry->path))
            return fail(itemProblem(i, QStringLiteral("has the path of an item before it")));
        // An inode number is unique within its device alone, so the two are looked up as a pair.
        const std::pair identity(entry->identity.device, entry->identity.inode);
        if (identities.contains(identity))
            return fail(itemProblem(i, QStringLiteral("has the device and inode of an item before it")));
        paths.insert(entry->path);
        identities.insert(identity);
        // Moved last, because the tests, messages and insertions above still read the entry.
        plan.entries.append(std::move(*entry));
    }
    // A compact file may hold a plan whose own form is larger: such a plan
    // could be read here but never written again, so it is none.
    if (const qsizetype written = write(plan).size(); written > kMaxBytes)
        return fail(QStringLiteral("written out it takes %1 bytes, more than the %2 MiB a plan may hold")
                        .arg(QString::number(written), QString::number(kMaxBytes / (1024 * 1024))));
    return plan;
}

// Gives out bytes that read has accepted, or a reason. That costs a full parse, in which read also
// writes the plan a second time.
std::expected<QByteArray, QString> encode(const Document &plan)
{
    // Tested before write, so that no text is built for a plan with too many items.
    if (plan.entries.size() > kMaxEntries)
        return std::unexpected(QStringLiteral("it would hold %1 items, more than the %2 a plan may hold")
                                   .arg(QString::number(plan.entries.size()), QString::number(kMaxEntries)));
    QByteArray bytes = write(plan);
    // read would refuse this too, but here the message can say what the plan would take.
    if (bytes.size() > kMaxBytes)
        return std::unexpected(QStringLiteral("it would take %1 bytes, more than the %2 MiB a plan may hold")
                                   .arg(QString::number(bytes.size()), QString::number(kMaxBytes / (1024 * 1024))));
    // Whatever else reading refuses: a plan is written only when it can be applied.
    const auto again = read(bytes);
    // What counts is that read accepts the bytes; the document it built is not compared with
    // `plan`.
    if (!again)
        return std::unexpected(QStringLiteral("it could not be applied: %1").arg(again.error()));
    return bytes;
}

std::expected<void, QString> checkApplicable(const Document &plan, const QDateTime &now, std::chrono::seconds maxAge,
                                             const QString &developerFolder)
{
    if (withoutTrailingSlashes(plan.developerFolder) != withoutTrailingSlashes(developerFolder))
        return std::unexpected(QStringLiteral("it was made for another developer folder"));
    // Positive when the plan was made before `now`, negative when its date lies ahead.
    const qint64 age = plan.created.msecsTo(now);
    // An age equal to the limit still passes. With a maximum of one day, 86,400,000 ms are
    // accepted and one more is refused.
    if (age > std::chrono::milliseconds(maxAge).count())
        return std::unexpected(
            QStringLiteral("it was made at %1, more than %2 ago").arg(dateText(plan.created), durationText(maxAge)));
    // The sign is turned to measure how far ahead the date is: 60,000 ms still pass as differing
    // clocks, 60,001 do not.
    if (-age > std::chrono::milliseconds(kFutureTolerance).count())
        return std::unexpected(QStringLiteral("it is dated %1, in the future").arg(dateText(plan.created)));
    return {};
}

} // namespace Plan
