#include "model/selection.h"

#include "model/appdata.h"
#include "model/pins.h"
#include "model/textequality.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace Selection {

namespace {

// Pinned items are never selected and never take one of the newest places.
bool isPinned(const Filter &filter, const AnalysisItem &item)
{
    return Pins::isPinned(filter.pins, item);
}

} // namespace

bool matches(const Filter &filter, AnalysisGroup group, const AnalysisItem &item, const QDateTime &now)
{
    // A size or date that could not be read says nothing about the item: no
    // filter picks it, lest an unknown be moved to the Trash.
    if (!item.sizeKnown || !item.modifyDateKnown)
        return false;
    if (isPinned(filter, item))
        return false;
    if (!filter.categories.isEmpty() && !filter.categories.contains(group))
        return false;
    if (filter.olderThanDays && !(item.modifyDate < now.addSecs(-*filter.olderThanDays * 24 * 60 * 60)))
        return false;
    if (filter.largerThan && item.totalSize <= *filter.largerThan)
        return false;
    if (filter.staleOnly && !(group == AnalysisGroup::derivedData && item.stale == true))
        return false;
    return true;
}

namespace {

// An item's section: its group label as groups compare it, or none.
using Section = std::optional<QString>;

Section sectionOf(const AnalysisItem &item)
{
    if (!item.groupLabel)
        return std::nullopt;
    return normalizedForComparison(*item.groupLabel);
}

// For each section, the date an item must be strictly older than to leave
// `keep` newer ones: the keep-th newest date of those counted. No entry for
// a section that counts no more than `keep` items: none of them goes.
std::map<Section, QDateTime> keepNewestLimits(const Filter &filter, const QList<AnalysisItem> &items, qint64 keep)
{
    std::map<Section, QList<QDateTime>> dates;
    for (const auto &item : items) {
        if (!item.modifyDateKnown || isPinned(filter, item))
            continue;
        dates[sectionOf(item)].append(item.modifyDate);
    }
    std::map<Section, QDateTime> limits;
    for (auto &[section, sectionDates] : dates) {
        if (sectionDates.size() <= keep)
            continue;
        const auto nth = sectionDates.begin() + (keep - 1);
        std::nth_element(sectionDates.begin(), nth, sectionDates.end(), std::greater<>());
        limits.emplace(section, *nth);
    }
    return limits;
}

} // namespace

QList<AnalysisItem> selectInCategory(const Filter &filter, AnalysisGroup group, const QList<AnalysisItem> &items,
                                     const QDateTime &now)
{
    std::map<Section, QDateTime> limits;
    if (filter.keepNewest) {
        // Fewer than one would keep nothing; one is the least a caller may mean.
        Q_ASSERT(*filter.keepNewest >= 1);
        limits = keepNewestLimits(filter, items, std::max<qint64>(*filter.keepNewest, 1));
    }
    QList<AnalysisItem> selected;
    for (const auto &item : items) {
        if (!matches(filter, group, item, now))
            continue;
        if (filter.keepNewest) {
            const auto limit = limits.find(sectionOf(item));
            // Strictly older than the keep-th newest: at least that many are newer.
            if (limit == limits.end() || !(item.modifyDate < limit->second))
                continue;
        }
        selected.append(item);
    }
    return selected;
}

QList<Entry> select(const AppData &data, const Filter &filter, const QDateTime &now)
{
    QList<Entry> selected;
    for (const auto &root : data.categoryRoots()) {
        const AnalysisGroup group = root.analysis->group();
        for (auto &item : selectInCategory(filter, group, root.analysis->items(), now))
            selected.append({root.analysis, std::move(item)});
    }
    return selected;
}

namespace {

// Bits of the binary unit a size suffix names; -1 for anything else.
int unitShift(QChar unit)
{
    switch (unit.unicode()) {
    case u'K':
    case u'k':
        return 10;
    case u'M':
    case u'm':
        return 20;
    case u'G':
    case u'g':
        return 30;
    case u'T':
    case u't':
        return 40;
    default:
        return -1;
    }
}

} // namespace

std::optional<quint64> parseSize(QStringView text)
{
    // ASCII only, with nothing before or after: case folding would read the
    // Kelvin sign as a K, and "$" would let a final newline through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]+)(?:\\.([0-9]+))?([KMGTkmgt]?)[Bb]?")));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QStringView unit = match.capturedView(3);
    const QStringView fraction = match.capturedView(2);
    // A fraction of a byte means nothing.
    if (unit.isEmpty() && !fraction.isEmpty())
        return std::nullopt;
    const int shift = unit.isEmpty() ? 0 : unitShift(unit.front());
    if (shift < 0)
        return std::nullopt;

    bool ok = false;
    const quint64 whole = match.capturedView(1).toULongLong(&ok);
    if (!ok || (shift > 0 && whole > (std::numeric_limits<quint64>::max() >> shift)))
        return std::nullopt;
    quint64 bytes = whole << shift;
    if (!fraction.isEmpty()) {
        // Exactly, in decimal: double the fraction's digits once per bit of
        // the unit, collecting what carries over into whole bytes.
        if (fraction.size() > 64)
            return std::nullopt;
        QVarLengthArray<int, 64> digits;
        for (const QChar c : fraction)
            digits.append(c.unicode() - u'0');
        quint64 extra = 0;
        for (int bit = 0; bit < shift; ++bit) {
            int carry = 0;
            for (qsizetype i = digits.size() - 1; i >= 0; --i) {
                const int doubled = digits[i] * 2 + carry;
                digits[i] = doubled % 10;
                carry = doubled / 10;
            }
            extra = extra * 2 + quint64(carry);
        }
        if (bytes > std::numeric_limits<quint64>::max() - extra)
            return std::nullopt;
        bytes += extra;
    }
    return bytes;
}

} // namespace Selection
