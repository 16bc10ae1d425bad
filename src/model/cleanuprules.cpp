#include "model/cleanuprules.h"

#include "platform/defaults.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString kStaleOnlyKey = QStringLiteral("cleanUp.staleOnly");
const QString kOlderThanKey = QStringLiteral("cleanUp.olderThanDays");
const QString kLargerThanKey = QStringLiteral("cleanUp.largerThan");
const QString kKeepNewestKey = QStringLiteral("cleanUp.keepNewest");

const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");

// A rule with a number, as it is kept.
struct Setting {
    bool on = false;
    quint64 number = 0;
};

QString encode(bool on)
{
    return on ? kOn : kOff;
}

QString encode(const Setting &setting)
{
    return encode(setting.on) + u':' + QString::number(setting.number);
}

std::optional<bool> decodeSwitch(QStringView text)
{
    if (text == kOn)
        return true;
    if (text == kOff)
        return false;
    return std::nullopt;
}

// ASCII digits only: toULongLong would also take signs, spaces and "0x".
std::optional<quint64> decodeNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    quint64 number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        if (number > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

// The setting `text` holds when it is "on:<n>" or "off:<n>" with n in
// [min, max]; `fallback` for anything else.
Setting decode(const std::optional<QString> &text, quint64 min, quint64 max, Setting fallback)
{
    if (!text)
        return fallback;
    const qsizetype colon = text->indexOf(u':');
    if (colon < 0)
        return fallback;
    const auto on = decodeSwitch(QStringView(*text).first(colon));
    const auto number = decodeNumber(QStringView(*text).sliced(colon + 1));
    if (!on || !number || *number < min || *number > max)
        return fallback;
    return {*on, *number};
}

bool decodeStaleOnly(const Defaults &defaults, bool fallback)
{
    const auto text = defaults.string(kStaleOnlyKey);
    if (!text)
        return fallback;
    return decodeSwitch(*text).value_or(fallback);
}

} // namespace

bool CleanUpRules::picksItems() const
{
    return staleOnly || olderThanOn || largerThanOn || keepNewestOn;
}

Selection::Filter CleanUpRules::filter(const QList<AnalysisGroup> &categories, const QSet<QString> &pins) const
{
    Selection::Filter filter;
    filter.categories = categories;
    filter.staleOnly = staleOnly;
    // Kept in range here too: a number set by hand must not reach the rules
    // as one they refuse (keep-newest of none).
    if (olderThanOn)
        filter.olderThanDays = std::clamp(olderThanDays, kMinDays, kMaxDays);
    if (largerThanOn)
        filter.largerThan = std::clamp(largerThan, kMinSize, kMaxSize);
    if (keepNewestOn)
        filter.keepNewest = std::clamp(keepNewest, kMinKeep, kMaxKeep);
    filter.pins = pins;
    return filter;
}

CleanUpRules CleanUpRules::load(const Defaults &defaults)
{
    const CleanUpRules fallback;
    CleanUpRules rules;
    rules.staleOnly = decodeStaleOnly(defaults, fallback.staleOnly);
    const Setting older = decode(defaults.string(kOlderThanKey), kMinDays, kMaxDays,
                                 {fallback.olderThanOn, quint64(fallback.olderThanDays)});
    rules.olderThanOn = older.on;
    rules.olderThanDays = qint64(older.number);
    const Setting larger =
        decode(defaults.string(kLargerThanKey), kMinSize, kMaxSize, {fallback.largerThanOn, fallback.largerThan});
    rules.largerThanOn = larger.on;
    rules.largerThan = larger.number;
    const Setting keep = decode(defaults.string(kKeepNewestKey), kMinKeep, kMaxKeep,
                                {fallback.keepNewestOn, quint64(fallback.keepNewest)});
    rules.keepNewestOn = keep.on;
    rules.keepNewest = qint64(keep.number);
    return rules;
}

void CleanUpRules::save(Defaults &defaults) const
{
    // Compared with what load() reads, so that a rule as it stands is not
    // written again, and a stored value that cannot be read is replaced once
    // the rule differs from its default.
    const CleanUpRules stored = load(defaults);
    const auto write = [&defaults](const QString &key, const QString &value) {
        if (defaults.string(key) != value)
            defaults.setString(key, value);
    };
    if (staleOnly != stored.staleOnly)
        write(kStaleOnlyKey, encode(staleOnly));
    if (olderThanOn != stored.olderThanOn || olderThanDays != stored.olderThanDays)
        write(kOlderThanKey, encode(Setting{olderThanOn, quint64(olderThanDays)}));
    if (largerThanOn != stored.largerThanOn || largerThan != stored.largerThan)
        write(kLargerThanKey, encode(Setting{largerThanOn, largerThan}));
    if (keepNewestOn != stored.keepNewestOn || keepNewest != stored.keepNewest)
        write(kKeepNewestKey, encode(Setting{keepNewestOn, quint64(keepNewest)}));
}
