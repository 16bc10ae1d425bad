/*
 * Turns the argument list into one result: a help or version text, an error message, or a filled
 * set of options. Syntax is checked first, then help and version, then each value, and last the
 * combinations, and the first problem found ends the work. Nothing is printed and no file is
 * opened here; the caller acts on the result. Category names stay plain text after parsing,
 * because the valid ones come from the application's data, so resolveCategories has to run
 * afterwards, before the filter's categories are used.
 */
#include "cli/reportoptions.h"

#include "cli/reportwriter.h"
#include "model/appdata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include "version.h"

namespace ReportCommandLine {

namespace {

// Qt places this between the usage line and the list of options. The line breaks of the raw string
// are part of the text.
const char kDescription[] = R"(Analyses a developer folder in the six categories the application shows
(Device Support, Simulators, SwiftUI Previews, DerivedData, Archives, Caches),
measures every found item and prints the results, largest first. The folder
is only read, unless --trash is given; nothing is ever deleted.)";

// Appended to Qt's help by hand, since it belongs after the arguments. The string starts with a
// line break, which sets it apart from the text before it. The rules on combining options are
// repeated here in prose, so a change to the checks in parse needs a change here too.
const char kMore[] = R"(
Filters (--category, --older-than, --larger-than, --stale, --keep-newest)
select items; they combine with AND. With a filter the output adds the
selection: its items, count and total. The categories' totals stay those of
the whole run. Limits are strict: an item exactly DAYS days old, or of
exactly SIZE, is not selected. Items whose size or date cannot be read are
never selected.

--keep-newest N keeps the N most recently modified items of each platform's
device-support files, of each folder of simulator caches, and of each other
category as a whole; the newest are counted among all of them, whatever the
other filters say, and items dated like the N-th newest are all kept.

Examples:
  brushwick-report --json > report.json
      the whole analysis as one JSON object
  brushwick-report --category archives --category derivedData
      select the archives and the build folders
  brushwick-report --older-than 30
      select what has not changed for 30 days
  brushwick-report --larger-than 1.5G
      select items of more than 1.5 GiB
  brushwick-report --stale
      select the build folders of projects that no longer exist
  brushwick-report --category deviceSupport --keep-newest 2
      keep the two newest device-support files of each platform, select
      the rest
  brushwick-report --older-than 90 --print0 | xargs -0 du -sh
      hand the selected paths to another program
  brushwick-report --stale --trash
      move the build folders of deleted projects to the Trash
  brushwick-report --pin Xcode/Archives/2026-01-02
      never select that folder of archives, here or in the application
  brushwick-report --older-than 90 --plan old.json
      write what is older than 90 days to a plan, and move nothing
  brushwick-report --apply old.json
      then move exactly those items, each only if it is still as planned

Pins name items to keep: no filter selects a pinned item, so --trash and
--print0 pass it by (the analysis still lists it). --pin and --unpin take the
item's path, absolute or relative to the developer folder; they and --pins
do not analyse, and go with neither a filter, --trash nor --print0. The pins
are kept in the user defaults, which --pin and --unpin are the only options
to write; everything else only reads them.

While it runs and standard error is a terminal, a progress line on standard
error shows the items analysed of those found and the bytes counted so far.

Exit status:
  0  the run completed (and every item was moved, with --trash or --apply)
  1  a category folder could not be listed (the output is still printed,
     with the error)
  2  the arguments are wrong, or the folder does not exist, is not a folder,
     cannot be read or holds no folder "Xcode" (a one-line message on
     standard error, nothing on standard output)
  3  with --trash or --apply: at least one item could not be moved to the
     Trash; it stays where it was
  4  the user defaults could not be read or written (with --pin, --unpin,
     --pins, --trash or --apply), or the pins in them are damaged (with
     --pin, --unpin, --trash or --apply): the pins stay as they were, and
     nothing is listed or moved
  5  with --trash or --apply: nothing failed, and at least one item was
     skipped because it is no longer the object that was analysed or
     planned (changed, replaced, gone, or pinned since); it stays where it is
)";

// Builds a fresh result, so options already filled in by parse are dropped with the error. The
// message has no final line break, unlike the help and version texts.
Parsed failure(const QString &message)
{
    Parsed parsed;
    parsed.action = Parsed::Action::error;
    parsed.text = message;
    return parsed;
}

// The only value of a single-valued option; an error when it is repeated.
std::expected<std::optional<QString>, QString> singleValue(const QCommandLineParser &parser,
                                                           const QCommandLineOption &option)
{
    // There are three outcomes: an error, an empty optional when the option is absent, and the
    // text. Qt itself accepts repeats and collects them all, so "--older-than 30 --older-than 60"
    // is refused only because of this count.
    const QStringList values = parser.values(option);
    if (values.size() > 1)
        return std::unexpected(QStringLiteral("--%1 can be given only once").arg(option.names().constLast()));
    if (values.isEmpty())
        return std::optional<QString>();
    // An empty text still counts as given: "--plan=" arrives here as an empty string, not as an
    // absent option, and parse refuses it later.
    return std::optional<QString>(values.first());
}

// ASCII digits with nothing around them, from `least` to `most`.
std::optional<qint64> parseWholeNumber(QStringView text, qint64 least, qint64 most)
{
    // Anchored at the very end: "$" would also match before a final newline.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+")));
    // The pattern comes first because toLongLong alone would also take a sign or surrounding
    // spaces, such as "+5" or " 5 ".
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // Digits alone do not prove that the number fits: "99999999999999999999" passes the pattern
    // but exceeds 64 bits, which clears ok.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

} // namespace

// Zero is allowed and means any age above none, as the comparison is described as strict. The
// empty result covers both malformed text and a number out of range.
std::optional<qint64> parseDays(QStringView text)
{
    return parseWholeNumber(text, 0, kMaxDays);
}

// Starts at 1, so "0" gives an empty result and the filter never receives a count that keeps
// nothing.
std::optional<qint64> parseKeepNewest(QStringView text)
{
    return parseWholeNumber(text, 1, kMaxKeepNewest);
}

// Guards the options that act on a selection. It looks at the options as they stand, so the filter
// fields must be filled in before the call. The option's name is put at the start of the message,
// which lets --trash and --plan share the text.
std::expected<void, QString> checkPicksItems(const ReportOptions &options, QStringView option)
{
    // Never a whole developer folder by accident.
    if (options.picksItems())
        return {};
    return std::unexpected(QStringLiteral("%1 needs a filter that selects items (--category, --older-than, "
                                          "--larger-than, --stale or --keep-newest)")
                               .arg(option));
}

// The first element of the arguments must be the program's name, which Qt skips. Options are
// declared, parsed, converted and then checked against each other. Returning early with failure
// means a caller sees either complete options or one message, not a mixture.
Parsed parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    // "-json" is not "--json": single letters only after one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Our own help and version options: Qt's would also list --help-all for
    // Qt options this program does not have.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QStringLiteral("Print one JSON object instead of text; its fields are in man brushwick-report."));
    // A NUL byte cannot occur in a path, while a line break can, so the output splits correctly
    // for any name.
    const QCommandLineOption print0(QStringLiteral("print0"),
                                    QStringLiteral("Print only the selected paths, each followed by a NUL byte, "
                                                   "for xargs -0. Without a filter, every item."));
    // The names listed here are help text only. The check in resolveCategories uses the groups in
    // the data, so a new group must be added to this sentence by hand.
    const QCommandLineOption category(
        QStringLiteral("category"),
        QStringLiteral("Select the items of this category; repeat for more. GROUP is the value the JSON shows: "
                       "deviceSupport, simulators, previews, derivedData, archives or coreSimulatorCaches."),
        QStringLiteral("GROUP"));
    const QCommandLineOption olderThan(
        QStringLiteral("older-than"),
        QStringLiteral("Select items modified more than DAYS days (of 24 hours) before the run started; a whole "
                       "number. An item exactly DAYS days old is not selected."),
        QStringLiteral("DAYS"));
    const QCommandLineOption largerThan(
        QStringLiteral("larger-than"),
        QStringLiteral("Select items of more than SIZE (one of exactly SIZE is not): bytes, or a number with K, "
                       "M, G or T for KiB, MiB, GiB or TiB as sizes are printed (500M, 1.5G; 5M is 5242880 bytes)."),
        QStringLiteral("SIZE"));
    const QCommandLineOption keepNewest(
        QStringLiteral("keep-newest"),
        QStringLiteral("Select all but the N most recently modified items of each platform (Device Support), "
                       "folder (Caches) or other category; a whole number from 1. Items dated like the N-th "
                       "newest are all kept."),
        QStringLiteral("N"));
    const QCommandLineOption stale(QStringLiteral("stale"),
                                   QStringLiteral("Select the build folders (DerivedData) whose project, named by "
                                                  "\"WorkspacePath\" in the folder's info.plist, is known to be "
                                                  "deleted: missing from a folder that is still there."));
    const QCommandLineOption trash(QStringLiteral("trash"),
                                   QStringLiteral("Move every selected item to the Trash, one at a time, then print "
                                                  "the state after the moves. Needs a filter that selects items."));
    const QCommandLineOption pin(QStringLiteral("pin"),
                                 QStringLiteral("Pin the item at PATH, absolute or relative to the developer folder, "
                                                "so that no filter ever selects it; repeat for more."),
                                 QStringLiteral("PATH"));
    const QCommandLineOption unpin(QStringLiteral("unpin"),
                                   QStringLiteral("Unpin the item at PATH (as for --pin); repeat for more."),
                                   QStringLiteral("PATH"));
    // Unlike the other actions on pins, this one may accompany --pin or --unpin, and --json too;
    // the checks below leave those pairs alone.
    const QCommandLineOption pins(
        QStringLiteral("pins"),
        QStringLiteral("List the pins, relative to the developer folder, one a line (with "
                       "--json: {\"schemaVersion\": 2, \"pins\": [...]}); after --pin or --unpin, if given."));
    const QCommandLineOption plan(
        QStringLiteral("plan"),
        QStringLiteral("Write the selected items to the plan FILE (JSON, see man brushwick-report) instead of moving "
                       "them, to move exactly those later with --apply. Needs a filter that selects items."),
        QStringLiteral("FILE"));
    const QCommandLineOption apply(
        QStringLiteral("apply"),
        QStringLiteral("Move exactly the items of the plan FILE to the Trash, without analysing again: each only if "
                       "it is still the object that was planned, in the developer folder the plan names."),
        QStringLiteral("FILE"));
    // Without this option parse leaves maxPlanAgeHours at its initial value, so the 24 in the text
    // has to agree with that default.
    const QCommandLineOption maxPlanAge(
        QStringLiteral("max-plan-age"),
        QStringLiteral("With --apply: refuse a plan made more than HOURS hours ago; 24 unless given."),
        QStringLiteral("HOURS"));
    // An option that is built above but left out of this list would be refused as unknown when the
    // user gives it.
    parser.addOptions({help, version, json, print0, category, olderThan, largerThan, keepNewest, stale, trash, pin,
                       unpin, pins, plan, apply, maxPlanAge});
    parser.addPositionalArgument(
        QStringLiteral("DEVELOPER_FOLDER"),
        QStringLiteral("The folder to analyse; it must hold a folder named \"Xcode\". Without it, the folder last "
                       "chosen in the application (from the user defaults), else $HOME/Library/Developer/."),
        QStringLiteral("[DEVELOPER_FOLDER]"));

    // parse reports errors to us, whereas Qt's process would print them and end the program
    // itself. The error text can quote what the user typed, so it goes through printable like the
    // other arguments echoed below.
    if (!parser.parse(arguments))
        return failure(ReportWriter::printable(parser.errorText()) + QStringLiteral(" (see --help)"));
    // Tested before any value is converted, so "--help --older-than x" still shows the help. An
    // unknown option has already failed above, and help wins over version when both are given.
    if (parser.isSet(help)) {
        Parsed parsed;
        parsed.action = Parsed::Action::help;
        // Qt names the program as it was started, path and all.
        QString text = parser.helpText();
        // The 7 is the length of "Usage: ". For "Usage: /usr/bin/brushwick-report [options]" the
        // index is 32, so the 25 characters of the path are replaced. When the text has another
        // form, for instance a translated one, it stays as Qt made it.
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        if (text.startsWith(QStringLiteral("Usage: ")) && options > 0)
            text.replace(7, options - 7, QStringLiteral("brushwick-report"));
        parsed.text = text + QString::fromUtf8(kMore);
        return parsed;
    }
    if (parser.isSet(version)) {
        Parsed parsed;
        parsed.action = Parsed::Action::version;
        // The version macro must expand to a string literal, since QStringLiteral cannot take a
        // variable.
        parsed.text = QStringLiteral("brushwick-report %1\n").arg(QStringLiteral(BRUSHWICK_VERSION));
        return parsed;
    }

    Parsed parsed;
    // A reference into the result, so everything stored through it below is returned with parsed.
    ReportOptions &options = parsed.options;
    options.json = parser.isSet(json);
    options.print0 = parser.isSet(print0);
    options.trash = parser.isSet(trash);
    options.filter.staleOnly = parser.isSet(stale);
    // Taken over unchecked, with repeats and unknown names, until resolveCategories compares them
    // with the data.
    options.categoryNames = parser.values(category);
    options.pin = parser.values(pin);
    options.unpin = parser.values(unpin);
    options.listPins = parser.isSet(pins);

    // Two layers are unwrapped here and for the options that follow: !days is a repeated option,
    // *days tells whether it was given, and **days is its text.
    const auto days = singleValue(parser, olderThan);
    if (!days)
        return failure(days.error());
    if (*days) {
        // "30" is stored as 30, while "30d" gives an empty optional and so the error. Without the
        // option the field is not touched, which keeps "no age filter" distinct from an age of 0.
        options.filter.olderThanDays = parseDays(**days);
        if (!options.filter.olderThanDays)
            return failure(QStringLiteral("--older-than takes a whole number of days, not \"%1\"")
                               .arg(ReportWriter::printable(**days)));
    }
    const auto size = singleValue(parser, largerThan);
    if (!size)
        return failure(size.error());
    if (*size) {
        // An empty result from parseSize means the text was not understood; it must not pass on,
        // because an empty field reads as no size filter.
        options.filter.largerThan = Selection::parseSize(**size);
        if (!options.filter.largerThan)
            return failure(QStringLiteral("--larger-than takes a size such as 4096, 500M or 1.5G, not \"%1\"")
                               .arg(ReportWriter::printable(**size)));
    }
    const auto keep = singleValue(parser, keepNewest);
    if (!keep)
        return failure(keep.error());
    if (*keep) {
        options.filter.keepNewest = parseKeepNewest(**keep);
        // Both texts go into one call of arg, which fills the places in a single pass. With
        // chained calls, a "%2" typed by the user could be taken for a place to fill.
        if (!options.filter.keepNewest)
            return failure(QStringLiteral("--keep-newest takes a whole number from 1 to %1, not \"%2\"")
                               .arg(QString::number(kMaxKeepNewest), ReportWriter::printable(**keep)));
    }

    // Only the names are stored, each absent unless its option was given. Whether the file can be
    // read or written shows later, when it is used.
    const auto planFile = singleValue(parser, plan);
    if (!planFile)
        return failure(planFile.error());
    options.planFile = *planFile;
    const auto applyFile = singleValue(parser, apply);
    if (!applyFile)
        return failure(applyFile.error());
    options.applyFile = *applyFile;
    // Kept until the end of the checks, because maxPlanAgeHours alone cannot tell a typed value
    // from the default.
    const auto hours = singleValue(parser, maxPlanAge);
    if (!hours)
        return failure(hours.error());
    if (*hours) {
        const auto value = parseWholeNumber(**hours, 1, kMaxPlanAgeHours);
        if (!value)
            return failure(QStringLiteral("--max-plan-age takes a whole number of hours from 1 to %1, not \"%2\"")
                               .arg(QString::number(kMaxPlanAgeHours), ReportWriter::printable(**hours)));
        options.maxPlanAgeHours = *value;
    }
    // An empty name would otherwise count as a given option and fail only when the file is opened,
    // after the work of the run.
    if ((options.planFile && options.planFile->isEmpty()) || (options.applyFile && options.applyFile->isEmpty()))
        return failure(QStringLiteral("--plan and --apply take a file name"));

    // With no argument the folder keeps its initial value, which leaves the choice of a default to
    // the caller.
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return failure(QStringLiteral("only one developer folder can be given (see --help)"));
    if (!positional.isEmpty())
        options.folder = positional.first();

    // From here on only combinations are checked, with all values already converted. The order
    // decides which message appears: "--print0 --json --trash" is reported as a clash with --json.
    if (options.print0 && options.json)
        return failure(QStringLiteral("--print0 and --json cannot be combined"));
    if (options.print0 && options.trash)
        return failure(QStringLiteral("--print0 and --trash cannot be combined"));
    // --json is missing from this list on purpose, as the list of pins has a JSON form.
    if (options.isPinCommand() && (options.hasFilter() || options.trash || options.print0))
        return failure(
            QStringLiteral("--pin, --unpin and --pins cannot be combined with a filter, --trash or --print0"));
    // Which of the two would win is not obvious, so neither does.
    if (!options.pin.isEmpty() && !options.unpin.isEmpty())
        return failure(QStringLiteral("--pin and --unpin cannot be combined"));
    // Giving both --plan and --apply ends here, so the next check does not need to name --plan.
    // --json is not excluded by either.
    if (options.planFile && (options.trash || options.print0 || options.applyFile || options.isPinCommand()))
        return failure(QStringLiteral("--plan writes what would move: it goes with neither --trash, --print0, "
                                      "--apply nor the pin commands"));
    // A plan is applied as it was made: a filter could only seem to change it.
    if (options.applyFile && (options.hasFilter() || options.trash || options.print0 || options.isPinCommand()))
        return failure(QStringLiteral("--apply moves the plan's items as planned: it goes with neither a filter, "
                                      "--trash, --print0 nor the pin commands"));
    // Looks at whether the option was typed, not at its value, so "--max-plan-age 24" without
    // --apply is refused even if it equals the default.
    if (*hours && !options.applyFile)
        return failure(QStringLiteral("--max-plan-age goes with --apply only"));
    // Never a whole developer folder by accident.
    if (options.trash) {
        // Runs after the filters are stored and the clashes are ruled out, so a missing filter is
        // reported only for an otherwise valid command.
        if (const auto picks = checkPicksItems(options, u"--trash"); !picks)
            return failure(picks.error());
    }
    // A plan needs a filter just as --trash does, because --apply later moves its items and
    // accepts no filter of its own. This is the point where an unfiltered selection can still be
    // stopped.
    if (options.planFile) {
        if (const auto picks = checkPicksItems(options, u"--plan"); !picks)
            return failure(picks.error());
    }
    // The action was not changed on this path, so it keeps the initial value of Parsed.
    return parsed;
}

// Translates the names stored by parse into groups. No names give an empty list and success. After
// an error the filter holds just the groups resolved before the unknown name, so the options
// should not be used then.
std::expected<void, QString> resolveCategories(ReportOptions &options, const AppData &data)
{
    // Holds one name for each root in the same order, so an index found here also fits
    // categoryRoots below.
    QStringList known;
    for (const auto &root : data.categoryRoots())
        known.append(rawValue(root.analysis->group()));
    // Emptied first, so a second call with the same options gives the same list instead of adding
    // to it.
    options.filter.categories.clear();
    for (const QString &name : std::as_const(options.categoryNames)) {
        // The comparison is exact, including case: "Archives" does not match "archives" and leads
        // to the error, which lists the accepted names.
        const qsizetype index = known.indexOf(name);
        if (index < 0)
            return std::unexpected(QStringLiteral("unknown category \"%1\"; one of %2")
                                       .arg(ReportWriter::printable(name), known.join(QStringLiteral(", "))));
        const AnalysisGroup group = data.categoryRoots().at(index).analysis->group();
        // A category given twice is entered once, and the order of first mention is kept.
        if (!options.filter.categories.contains(group))
            options.filter.categories.append(group);
    }
    return {};
}

} // namespace ReportCommandLine
