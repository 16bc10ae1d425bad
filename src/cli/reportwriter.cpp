/*
 * Turns a finished analysis, or the result of an applied plan, into UTF-8 text for people or into
 * one JSON object. Nothing is printed here: the callers get the bytes or lines back. The JSON is
 * put together by hand, so paths, names and messages go through jsonString and stay valid; the
 * text report sends them through printable for the same reason. Both kinds of result share the
 * helpers for moves: cleanUpJson, movedPaths and failureList for JSON, trashLines for text. When
 * an Extras holds both a selection and a trash result, the trash result decides how the clean-up
 * is described.
 */
#include "cli/reportwriter.h"

#include "model/appdata.h"
#include "model/formatting.h"
#include "model/jsontext.h"
#include "model/sizesum.h"

#include <QStringList>

namespace ReportWriter {

namespace {

QByteArray number(quint64 value)
{
    return QByteArray::number(value);
}

// An int, such as kJsonSchemaVersion, converts equally well to this overload and to the unsigned
// one, so the call would be ambiguous. That is why callers cast to qint64 first.
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Converted to UTC first, so the text ends in "Z" and does not depend on the machine's time zone:
// 01:30 at UTC+2 comes out as 23:30 of the day before. An invalid date gives an empty string, so
// callers check that the date is known where it may be missing.
QByteArray dateText(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate).toLatin1();
}

// `pathOf` takes the path out of an element, which lets one function serve both selection entries
// and move outcomes. An empty list gives "[]".
QByteArray pathList(const auto &items, const auto &pathOf)
{
    QByteArray out = "[";
    bool first = true;
    for (const auto &item : items) {
        if (!first)
            out += ", ";
        first = false;
        out += jsonString(pathOf(item));
    }
    out += ']';
    return out;
}

// The total size of the items in `list` (a selection, items, failures).
quint64 sizeOf(const auto &list)
{
    // Chosen at compile time: an element that wraps an item hands out its `item`, a plain item
    // hands out itself. The explicit reference return type keeps the items from being copied.
    const auto itemOf = [](const auto &element) -> const AnalysisItem & {
        if constexpr (requires { element.item; })
            return element.item;
        else
            return element;
    };
    quint64 total = 0;
    for (const auto &element : list)
        total = addSizes(total, itemOf(element).totalSize);
    return total;
}

QString itemRow(const AnalysisItem &item)
{
    // What could not be read shows as "?", not as 0B or a day in 1970.
    const QString size = item.sizeKnown ? formatSize(item.totalSize) : QStringLiteral("?");
    // The "?" is padded to ten columns, so the name after it does not slide to the left of its
    // column.
    const QString date = item.modifyDateKnown ? formatDate(item.modifyDate) : QStringLiteral("?").leftJustified(10);
    // The three values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%3" inside a folder's name would be taken for a marker.
    QString row = QStringLiteral("  %1  %2  %3").arg(size.rightJustified(8), date, printable(item.displayName));
    if (item.groupLabel)
        row += QStringLiteral("  [%1]").arg(printable(*item.groupLabel));
    row += QLatin1Char('\n');
    return row;
}

QString countText(qsizetype count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

// The object shared by the moved, skipped, failed and wouldMove fields, so they keep the same two
// keys.
QByteArray countAndSize(qsizetype count, quint64 size)
{
    return "{\"itemsCount\": " + number(qint64(count)) + ", \"totalSize\": " + number(size) + '}';
}

// Serves the skipped outcomes as well as the failed ones; the caller chooses with ofKind. An empty
// list gives "[]".
QByteArray failureList(const QList<MoveOutcome> &failures)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < failures.size(); ++i) {
        out += i > 0 ? ", " : "";
        out += "{\"path\": " + jsonString(failures[i].item.path);
        out += ", \"error\": " + jsonString(failures[i].reason.description) + '}';
    }
    out += ']';
    return out;
}

QByteArray movedPaths(const MoveOutcomes &trash)
{
    return pathList(trash.ofKind(MoveOutcome::Kind::moved), [](const MoveOutcome &moved) { return moved.item.path; });
}

// "Moved 3 items, 1.2 GB, to the Trash" and the lines of what was skipped and
// what failed, each with its reason.
QString trashLines(const MoveOutcomes &trash)
{
    // This line is printed even when nothing was moved ("Moved 0 items"), whereas the skipped and
    // failed headings below appear only when they have something to list.
    QString out = QStringLiteral("Moved %1, %2, to the Trash\n")
                      .arg(countText(trash.totals.moved), formatSize(trash.totals.movedSize));
    const auto failures = [&](const QString &heading, MoveOutcome::Kind kind) {
        const QList<MoveOutcome> list = trash.ofKind(kind);
        if (list.isEmpty())
            return;
        out += heading.arg(countText(list.size()), formatSize(sizeOf(list)));
        for (const MoveOutcome &failure : list)
            out +=
                QStringLiteral("  %1: %2\n").arg(printable(failure.item.path), printable(failure.reason.description));
    };
    failures(QStringLiteral("Skipped %1, %2\n"), MoveOutcome::Kind::skipped);
    failures(QStringLiteral("Not moved %1, %2\n"), MoveOutcome::Kind::failed);
    return out;
}

} // namespace

// The result already includes its quotes, so callers add none. dateText does not, and there the
// callers write the quotes themselves.
QByteArray jsonString(const QString &value)
{
    return JsonText::string(value);
}

QString printable(const QString &value)
{
    // Every escape starts with a backslash, so a backslash in a name is
    // doubled: the literal text "\x1b" then prints differently from ESC.
    const auto hex = [](char32_t c, int width) { return QString::number(uint(c), 16).rightJustified(width, u'0'); };
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = value.at(i).unicode();
        char32_t c = unit;
        qsizetype length = 1;
        // A surrogate pair is joined into one code point, as its category can't be told from the
        // halves: 0xDB40 0xDC01 becomes U+E0001, an invisible format character that is then
        // escaped. A surrogate without its partner stays as it is, with length 1.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(value.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(unit, value.at(i + 1).unicode());
            length = 2;
        }
        if (c == U'\\') {
            out += QStringLiteral("\\\\");
        } else if (c == U'\n') {
            out += QStringLiteral("\\n");
        } else if (c == U'\t') {
            out += QStringLiteral("\\t");
        } else if (c < 0x20 || c == 0x7f) {
            out += QStringLiteral("\\x") + hex(c, 2);
        } else if (c >= 0xdc80 && c <= 0xdcff) {
            // A byte that is not UTF-8, as the path codec keeps it.
            out += QStringLiteral("\\x") + hex(c - 0xdc00, 2);
        } else if ((c >= 0x80 && c < 0xa0) || QChar::isSurrogate(c)) {
            out += QStringLiteral("\\u") + hex(c, 4);
        } else if (const auto category = QChar::category(c); category == QChar::Other_Format
                                                             || category == QChar::Separator_Line
                                                             || category == QChar::Separator_Paragraph) {
            // Invisible or layout-changing: bidirectional overrides and
            // isolates, zero-width characters, a byte-order mark, line and
            // paragraph separators would hide or reorder what is printed.
            out += c > 0xffff ? QStringLiteral("\\U") + hex(c, 8) : QStringLiteral("\\u") + hex(c, 4);
        } else {
            out += QStringView(value).mid(i, length);
        }
        // The loop's own ++i covers one unit, so this adds 1 more after a pair and nothing
        // otherwise.
        i += length - 1;
    }
    return out;
}

namespace {

// What a selection would do, or what --trash did: counts and sizes.
QByteArray cleanUpJson(const Extras &extras)
{
    // Tested before the selection, because a run that moved items may carry both, and what
    // happened must win over what would happen.
    if (const auto &trash = extras.trash) {
        const MoveTotals &totals = trash->totals;
        return "{\"dryRun\": false, \"destination\": \"trash\", \"moved\": "
               + countAndSize(totals.moved, totals.movedSize)
               + ", \"skipped\": " + countAndSize(totals.skipped, totals.skippedSize)
               + ", \"failed\": " + countAndSize(totals.failed, totals.failedSize) + '}';
    }
    if (const auto &selection = extras.selection) {
        return "{\"dryRun\": true, \"destination\": \"trash\", \"wouldMove\": "
               + countAndSize(selection->size(), sizeOf(*selection)) + '}';
    }
    return "null";
}

} // namespace

// The layout is an interface for other programs: removing a key or changing its meaning calls for
// a higher kJsonSchemaVersion.
QByteArray json(const AppData &data, const QString &developerFolder, const Extras &extras)
{
    QByteArray out;
    out += "{\"schemaVersion\": " + number(qint64(kJsonSchemaVersion));
    out += ", \"developerFolder\": " + jsonString(developerFolder);
    out += ", \"totalSize\": " + number(data.totalSize());
    out += ", \"itemsCount\": " + number(data.itemsCount());
    out += ", \"analyzedCount\": " + number(data.analyzedCount());
    out += ", \"categories\": [";
    bool firstCategory = true;
    for (const auto &root : data.categoryRoots()) {
        const Analysis &a = *root.analysis;
        // The separator is written before each element but the first, so no comma is left at the
        // end, which JSON forbids.
        out += firstCategory ? "\n  " : ",\n  ";
        firstCategory = false;
        out += "{\"group\": " + jsonString(rawValue(a.group()));
        out += ", \"title\": " + jsonString(titleAndSummaryKey(a.group()).title);
        out += ", \"skipped\": ";
        out += data.isSkippedInRun(&a) ? "true" : "false";
        out += ", \"totalSize\": " + number(a.totalSize());
        out += ", \"itemsCount\": " + number(a.itemsCount());
        out += ", \"analyzedCount\": " + number(a.analyzedCount());
        out += ", \"items\": [";
        bool firstItem = true;
        for (const auto &item : a.items()) {
            out += firstItem ? "\n    " : ",\n    ";
            firstItem = false;
            out += "{\"path\": " + jsonString(item.path);
            out += ", \"displayName\": " + jsonString(item.displayName);
            // null: it could not be read (the totals count the size as 0).
            out += ", \"totalSize\": " + (item.sizeKnown ? number(item.totalSize) : QByteArray("null"));
            out += ", \"modifyDate\": "
                   + (item.modifyDateKnown ? '"' + dateText(item.modifyDate) + '"' : QByteArray("null"));
            out += ", \"groupLabel\": " + (item.groupLabel ? jsonString(*item.groupLabel) : QByteArray("null"));
            // Only items of this category have these two keys; in the others they are absent, not
            // null.
            if (a.group() == AnalysisGroup::derivedData) {
                out += ", \"workspacePath\": "
                       + (item.workspacePath ? jsonString(*item.workspacePath) : QByteArray("null"));
                out += ", \"stale\": ";
                // Three states: null means that it is not known whether the item is stale, which
                // is not the same as false.
                out += item.stale ? (*item.stale ? "true" : "false") : "null";
            }
            out += '}';
        }
        // Lists the items a second time, by group and by path only; a reader finds the details
        // under "items" by that path.
        out += "], \"groups\": [";
        bool firstGroup = true;
        for (const auto &group : a.groupedItems()) {
            out += firstGroup ? "\n    " : ",\n    ";
            firstGroup = false;
            out += "{\"group\": " + jsonString(group.group);
            out += ", \"totalSize\": " + number(group.totalSize);
            out += ", \"paths\": [";
            for (qsizetype i = 0; i < group.items.size(); ++i) {
                if (i > 0)
                    out += ", ";
                out += jsonString(group.items[i].path);
            }
            out += "]}";
        }
        out += "], \"unmeasured\": [";
        for (qsizetype i = 0; i < a.unmeasuredItems().size(); ++i) {
            const UnmeasuredItem &entry = a.unmeasuredItems()[i];
            out += i > 0 ? ", " : "";
            out += "{\"path\": " + jsonString(entry.path) + ", \"error\": " + jsonString(entry.error) + '}';
        }
        out += "]}";
    }
    out += "],\n \"error\": ";
    const auto &error = data.lastError();
    // An analysis error is given by its message, any other kind by its id.
    out += error ? jsonString(error->kind() == AppError::Kind::analyzeError ? error->message() : error->id())
                 : QByteArray("null");
    out += ",\n \"selection\": ";
    // A filter that matched nothing gives an object with itemsCount 0 and an empty list; null
    // means that there was no selection at all.
    if (const auto &selection = extras.selection) {
        out += "{\"totalSize\": " + number(sizeOf(*selection));
        out += ", \"itemsCount\": " + number(qint64(selection->size()));
        out += ", \"paths\": " + pathList(*selection, [](const Selection::Entry &e) { return e.item.path; });
        out += '}';
    } else {
        out += "null";
    }
    out += ",\n \"cleanUp\": " + cleanUpJson(extras);
    // These three keys exist only when a move was attempted, so readers must not expect them in a
    // dry run.
    if (const auto &trash = extras.trash) {
        out += ",\n \"trashed\": " + movedPaths(*trash);
        out += ",\n \"trashSkipped\": " + failureList(trash->ofKind(MoveOutcome::Kind::skipped));
        out += ",\n \"trashFailed\": " + failureList(trash->ofKind(MoveOutcome::Kind::failed));
    }
    out += "}\n";
    return out;
}

QByteArray json(const AppliedPlan &applied)
{
    QByteArray out;
    out += "{\"schemaVersion\": " + number(qint64(kJsonSchemaVersion));
    out += ", \"plan\": {\"file\": " + jsonString(applied.file);
    out += ", \"developerFolder\": " + jsonString(applied.developerFolder);
    out += ", \"created\": \"" + dateText(applied.created) + '"';
    out += ", \"itemsCount\": " + number(qint64(applied.itemsCount)) + '}';
    // Wrapped in an Extras without a selection, so that cleanUpJson takes its trash branch and
    // reports dryRun as false.
    out += ",\n \"cleanUp\": " + cleanUpJson(Extras{std::nullopt, applied.trash});
    out += ",\n \"trashed\": " + movedPaths(applied.trash);
    out += ",\n \"trashSkipped\": " + failureList(applied.trash.ofKind(MoveOutcome::Kind::skipped));
    out += ",\n \"trashFailed\": " + failureList(applied.trash.ofKind(MoveOutcome::Kind::failed));
    out += "}\n";
    return out;
}

QByteArray text(const AppliedPlan &applied)
{
    QString out;
    out += QStringLiteral("Plan: %1\n").arg(printable(applied.file));
    out += QStringLiteral("Made %1 for %2, %3\n")
               .arg(QString::fromLatin1(dateText(applied.created)), printable(applied.developerFolder),
                    countText(applied.itemsCount));
    out += QLatin1Char('\n') + trashLines(applied.trash);
    return out.toUtf8();
}

// The lines carry no newline of their own; the caller adds it. The JSON report holds the same
// entries under "unmeasured".
QStringList unmeasuredLines(const AppData &data)
{
    QStringList lines;
    for (const auto &root : data.categoryRoots()) {
        for (const UnmeasuredItem &entry : root.analysis->unmeasuredItems())
            lines << QStringLiteral("not measured, so not listed: %1 (%2)")
                         .arg(printable(entry.path), printable(entry.error));
    }
    return lines;
}

QByteArray text(const AppData &data, const QString &developerFolder, const Extras &extras)
{
    QString out;
    out += QStringLiteral("Developer folder: %1\n").arg(printable(developerFolder));
    for (const auto &root : data.categoryRoots()) {
        const Analysis &a = *root.analysis;
        out += QLatin1Char('\n');
        out +=
            QStringLiteral("%1  %2  %3 %4")
                .arg(titleAndSummaryKey(a.group()).title, formatSize(a.totalSize()), QString::number(a.items().size()),
                     a.items().size() == 1 ? QStringLiteral("item") : QStringLiteral("items"));
        // A skipped category still gets its heading, so a missing folder is not mistaken for an
        // empty one.
        if (data.isSkippedInRun(&a))
            out += QStringLiteral("  (folder missing, skipped)");
        out += QLatin1Char('\n');
        for (const auto &item : a.items())
            out += itemRow(item);
    }
    out += QStringLiteral("\nTotal  %1  %2 of %3 analysed\n")
               .arg(formatSize(data.totalSize()), QString::number(data.analyzedCount()),
                    QString::number(data.itemsCount()));
    // Other kinds of error do not show in this text; the JSON report gives their id.
    if (const auto &error = data.lastError(); error && error->kind() == AppError::Kind::analyzeError)
        out += QStringLiteral("Error: %1\n").arg(printable(error->message()));
    if (const auto &trash = extras.trash)
        out += QLatin1Char('\n') + trashLines(*trash);
    // After a move the selected items are still listed, below the result, but without the "Would
    // move" line.
    if (const auto &selection = extras.selection) {
        out += QStringLiteral("\nSelected  %1  %2\n").arg(formatSize(sizeOf(*selection)), countText(selection->size()));
        for (const auto &entry : *selection)
            out += itemRow(entry.item);
        // Said in so many words, so that nobody takes a look for a clean-up.
        if (!extras.trash)
            out += QStringLiteral("Would move %1, %2, to the Trash (nothing is moved without --trash)\n")
                       .arg(countText(selection->size()), formatSize(sizeOf(*selection)));
    }
    return out.toUtf8();
}

} // namespace ReportWriter
