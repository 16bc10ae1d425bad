#pragma once

#include "model/analysisgroup.h"
#include "model/selection.h"

#include <QList>
#include <QSet>
#include <QString>

class Defaults;

// The rules of the window's Clean Up sheet, and how they are kept in the
// user defaults between launches.
//
// Each rule is kept as on or off together with its number, so that turning
// a rule off keeps the number for the next time it is turned on. In the
// defaults every rule is one string key: "cleanUp.staleOnly" holds "on" or
// "off", the others "on:<number>" or "off:<number>" (a whole number in ASCII
// digits, e.g. "off:30"). A value that cannot be read, or whose number is
// out of range, counts as that rule's default.
struct CleanUpRules {
    static constexpr qint64 kMinDays = 1;
    static constexpr qint64 kMaxDays = 36500;
    static constexpr quint64 kMinSize = quint64(1) << 20; // 1 MiB
    static constexpr quint64 kMaxSize = quint64(1) << 50; // 1 PiB
    static constexpr qint64 kMinKeep = 1;
    static constexpr qint64 kMaxKeep = 1000;

    bool staleOnly = false;
    bool olderThanOn = false;
    qint64 olderThanDays = 30; // kMinDays..kMaxDays
    bool largerThanOn = false;
    quint64 largerThan = quint64(1) << 30; // bytes, kMinSize..kMaxSize
    bool keepNewestOn = false;
    qint64 keepNewest = 2; // kMinKeep..kMaxKeep

    // Any rule on. The sheet's category is only its scope: with no rule on
    // the rules pick nothing, whatever Selection::Filter::picksItems says of
    // the filter (which counts the categories).
    [[nodiscard]] bool picksItems() const;
    // The report's filter for these rules over `categories`, with `pins`.
    // Only the rules that are on take part.
    [[nodiscard]] Selection::Filter filter(const QList<AnalysisGroup> &categories, const QSet<QString> &pins) const;

    [[nodiscard]] static CleanUpRules load(const Defaults &defaults);
    // Writes only the keys whose value changed: each write rewrites the file.
    void save(Defaults &defaults) const;

    friend bool operator==(const CleanUpRules &, const CleanUpRules &) = default;
};
