/*
 * Picks the items of an analysis that pass a filter, and reads sizes typed by a user. select walks
 * the categories in order and asks matches about each item. The rules of a filter are joined by
 * "and", and an unset rule lets everything through, so an empty filter selects every item.
 */
#include "cli/selection.h"

#include "model/appdata.h"

#include <QRegularExpression>

#include <cmath>

namespace Selection {

bool matches(const Filter &filter, AnalysisGroup group, const AnalysisItem &item, const QDateTime &now)
{
    if (!filter.categories.isEmpty() && !filter.categories.contains(group))
        return false;
    // Days are blocks of 24 hours counted back from `now`, not calendar days, and the limit itself
    // is not included; the same holds for largerThan below.
    if (filter.olderThanDays && !(item.modifyDate < now.addSecs(-*filter.olderThanDays * 24 * 60 * 60)))
        return false;
    if (filter.largerThan && item.totalSize <= *filter.largerThan)
        return false;
    if (filter.staleOnly && !(group == AnalysisGroup::derivedData && item.stale == true))
        return false;
    return true;
}

QList<Entry> select(const AppData &data, const Filter &filter, const QDateTime &now)
{
    QList<Entry> selected;
    for (const auto &root : data.categoryRoots()) {
        const AnalysisGroup group = root.analysis->group();
        for (const auto &item : root.analysis->items()) {
            if (matches(filter, group, item, now))
                selected.append({root.analysis, item});
        }
    }
    return selected;
}

std::optional<quint64> parseSize(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?([KMGT]?)B?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView unit = match.capturedView(3);
    const QStringView fraction = match.capturedView(2);
    // A fraction of a byte means nothing.
    if (unit.isEmpty() && !fraction.isEmpty())
        return std::nullopt;
    static const QString units = QStringLiteral("KMGT");
    const int shift = unit.isEmpty() ? 0 : 10 * int(units.indexOf(unit.at(0).toUpper()) + 1);

    bool ok = false;
    const quint64 whole = match.capturedView(1).toULongLong(&ok);
    // Checked before the shift, which would silently drop high bits: with T the shift is 40, so
    // 16777215T passes and 16777216T is refused.
    if (!ok || (shift > 0 && whole > (std::numeric_limits<quint64>::max() >> shift)))
        return std::nullopt;
    quint64 bytes = whole << shift;
    if (!fraction.isEmpty()) {
        // At most 40 bits of unit below 1: exact enough in a double, rounded down.
        const double part = QStringLiteral("0.%1").arg(fraction).toDouble();
        // For "1.5K", whole gives 1024 and the fraction 0.5 * 1024 = 512, together 1536.
        const auto extra = quint64(std::floor(part * double(quint64(1) << shift)));
        if (bytes > std::numeric_limits<quint64>::max() - extra)
            return std::nullopt;
        bytes += extra;
    }
    return bytes;
}

} // namespace Selection
