#pragma once

#include "model/selection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

class AppData;

// The report's command line.
struct ReportOptions {
    bool json = false;
    // Only the selected paths, each followed by a NUL byte.
    bool print0 = false;
    // Move every selected item to the Trash before printing.
    bool trash = false;
    std::optional<QString> folder;
    // As given; checked against the run's categories by resolveCategories.
    QStringList categoryNames;
    // Everything but the categories.
    Selection::Filter filter;
    // The pin commands, which change or list the pins instead of analysing:
    // paths as given, absolute or relative to the developer folder.
    QStringList pin;
    QStringList unpin;
    bool listPins = false;
    // Write the selection to this plan file instead of moving anything.
    std::optional<QString> planFile;
    // Move exactly the items of this plan file, without analysing.
    std::optional<QString> applyFile;
    // How old a plan may be to be applied.
    qint64 maxPlanAgeHours = 24;

    [[nodiscard]] bool isPinCommand() const { return !pin.isEmpty() || !unpin.isEmpty() || listPins; }

    // Whether the output shows a selection.
    [[nodiscard]] bool hasFilter() const { return !categoryNames.isEmpty() || !filter.isEmpty(); }
    // Whether a rule picks items (Selection::Filter::picksItems); what moves
    // items needs one (ReportCommandLine::checkPicksItems).
    [[nodiscard]] bool picksItems() const { return !categoryNames.isEmpty() || filter.picksItems(); }
};

namespace ReportCommandLine {

// What the command line asks for: a run, or text to print and leave.
struct Parsed {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    ReportOptions options;
    // Help or version text for standard output, or a one-line error for
    // standard error (printable, without the program's name).
    QString text;
};

// Days beyond this are a typing error (some 2700 years).
inline constexpr qint64 kMaxDays = 1'000'000;

// A number of days given on the command line: ASCII digits with nothing
// around them, at most kMaxDays. No value otherwise.
[[nodiscard]] std::optional<qint64> parseDays(QStringView text);

// A plan older than this many hours (some 114 years) is a typing error.
inline constexpr qint64 kMaxPlanAgeHours = 1'000'000;

// Keeping more of each section than this is a typing error.
inline constexpr qint64 kMaxKeepNewest = 1'000'000;

// A number of items to keep given on the command line: ASCII digits with
// nothing around them, from 1 to kMaxKeepNewest. No value otherwise.
[[nodiscard]] std::optional<qint64> parseKeepNewest(QStringView text);

// The guard of every option that moves items (`option`, e.g. "--trash"):
// an error unless `options` has a rule that picks items. Rules that only
// narrow a selection never count, or with nothing else they would move
// every other item.
[[nodiscard]] std::expected<void, QString> checkPicksItems(const ReportOptions &options, QStringView option);

// `arguments` starts with the program's name.
[[nodiscard]] Parsed parse(const QStringList &arguments);

// Fills options.filter.categories from options.categoryNames: the raw values
// of the run's categories. The error names the first unknown value.
[[nodiscard]] std::expected<void, QString> resolveCategories(ReportOptions &options, const AppData &data);

} // namespace ReportCommandLine
