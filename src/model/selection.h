#pragma once

#include "model/analysisgroup.h"
#include "model/analysisitem.h"

#include <QDateTime>
#include <QList>

#include <optional>

class Analysis;
class AppData;

// Which items of a finished run the report's filters pick.
namespace Selection {

// Filters combine with AND; one that is not set lets every item through.
// An item whose size or date could not be read is never selected.
struct Filter {
    // Any of these categories (none: every category).
    QList<AnalysisGroup> categories;
    // Modified more than this many days of 24 hours before now.
    std::optional<qint64> olderThanDays;
    // More than this many bytes.
    std::optional<quint64> largerThan;
    // Build folders whose project no longer exists.
    bool staleOnly = false;

    [[nodiscard]] bool isEmpty() const { return categories.isEmpty() && !olderThanDays && !largerThan && !staleOnly; }
};

[[nodiscard]] bool matches(const Filter &filter, AnalysisGroup group, const AnalysisItem &item, const QDateTime &now);

// A selected item and the category it is listed in.
struct Entry {
    Analysis *analysis;
    AnalysisItem item;
};

// The matching items in list order: categories in scan order, each one's
// items largest first.
[[nodiscard]] QList<Entry> select(const AppData &data, const Filter &filter, const QDateTime &now);

// A size given on the command line: a whole number of bytes, or a number
// with one of the suffixes K, M, G, T (binary units, as sizes are printed;
// either case, an optional trailing "B", e.g. "500M", "1.5G", "2GB"), in
// ASCII digits and letters with nothing around them. No value when the text
// is not such a size or does not fit in 64 bits.
[[nodiscard]] std::optional<quint64> parseSize(QStringView text);

} // namespace Selection
