#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class Analysis;
class AppData;

// Which items of a finished run the clean-up rules pick, for the report and
// the window alike.
namespace Selection {

// Rules combine with AND; one that is not set lets every item through.
// An item whose size or date could not be read is never selected.
//
// Boundaries are exact and strict: an item exactly at a threshold is kept.
struct Filter {
    // Any of these categories (none: every category).
    QList<AnalysisGroup> categories;
    // Modified strictly more than this many days of 24 hours before now (the
    // run's start): an item exactly that old is kept.
    std::optional<qint64> olderThanDays;
    // Strictly more than this many bytes: an item of exactly that size is kept.
    std::optional<quint64> largerThan;
    // Build folders whose project no longer exists.
    bool staleOnly = false;
    // Everything but this many most recently modified items of each
    // section of a category (see selectInCategory). At least 1.
    std::optional<qint64> keepNewest;
    // Paths relative to the developer folder, as Pins::matchSet gives them:
    // a pinned item is never selected. Pins only narrow, so they never count
    // as a rule that picks items.
    QSet<QString> pins;

    // No rule at all: the output shows no selection.
    [[nodiscard]] bool isEmpty() const
    {
        return categories.isEmpty() && !olderThanDays && !largerThan && !staleOnly && !keepNewest;
    }
    // At least one rule that picks items by itself. What may move items to
    // the Trash needs one: a rule that only narrows a selection (or protects
    // items from it) never counts, or without a picking rule it would leave
    // every other item selected.
    [[nodiscard]] bool picksItems() const
    {
        return !categories.isEmpty() || olderThanDays || largerThan || staleOnly || keepNewest;
    }
};

// The rules that look at one item alone: every rule but keepNewest, which
// needs the item's whole section (selectInCategory applies it).
[[nodiscard]] bool matches(const Filter &filter, AnalysisGroup group, const AnalysisItem &item, const QDateTime &now);

// The items of one category's list that `filter` selects, in list order:
// those that match() and, with keepNewest N, are not among the N newest of
// their section.
//
// A section is the items sharing a group label (compared as the groups
// compare them, by their NFC form), the items without one being one section:
// the platforms of the device-support files, the folders of the simulator
// caches, and the whole category where items have no label. The N newest
// are counted among all items of the section, whatever the other rules say,
// so "keep the two newest" keeps the two newest, and an age rule only
// narrows what else goes. Items with an unknown date are never counted (nor
// selected), nor are pinned items, which are never selected either and must
// not make room for an older item by taking a place. An item is selected by
// keepNewest only when at least N counted items of its section are strictly
// newer: items dated like the N-th newest are all kept, and a section of N
// items or fewer loses none.
[[nodiscard]] QList<AnalysisItem> selectInCategory(const Filter &filter, AnalysisGroup group,
                                                   const QList<AnalysisItem> &items, const QDateTime &now);

// A selected item and the category it is listed in.
struct Entry {
    Analysis *analysis;
    AnalysisItem item;
};

// The selected items in list order: categories in scan order, each one's
// items largest first.
[[nodiscard]] QList<Entry> select(const AppData &data, const Filter &filter, const QDateTime &now);

// A size given on the command line: a whole number of bytes, or a number
// with one of the suffixes K, M, G, T (binary units, as sizes are printed:
// 5M is 5 MiB, 5242880 bytes; either case, an optional trailing "B", e.g.
// "500M", "1.5G", "2GB"), in ASCII digits and letters with nothing around
// them. No value when the text is not such a size or does not fit in 64 bits.
[[nodiscard]] std::optional<quint64> parseSize(QStringView text);

} // namespace Selection
