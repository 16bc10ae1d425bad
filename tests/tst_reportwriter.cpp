// The report's writers on their own: names printed on a terminal; sizes and
// days read from the command line.

#include "cli/reportoptions.h"
#include "cli/reportwriter.h"
#include "model/appdata.h"
#include "model/formatting.h"
#include "model/selection.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Feeds strings, options and items to the parsing, filtering and printing functions and compares
// the results with tables of expected values. Qt Test pairs a slot such as sizes() with
// sizes_data() by name and calls it once per row, so renaming one of the two without the other
// breaks the link. In the parser tables an empty optional means the text is refused, which keeps a
// refusal apart from a valid 0. The class has no members, so no test depends on another having run
// before it. The last test has no table: it builds a list of move outcomes by hand and checks the
// text and the JSON made from it.
class TestReportWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Exact to the byte at the edges of 64 bits and of binary fractions.
    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        // Qt Test compares the type of a streamed value with the type of its column, so a row has
        // to supply exactly std::optional<quint64>. That is why small literals name the type:
        // std::optional(4096) would hold an int.
        QTest::addColumn<std::optional<quint64>>("bytes");
        const std::optional<quint64> refused;
        // Widened before the shift and kept as quint64, because 2 * gib is 2^31, one more than a
        // 32-bit int can hold.
        const quint64 gib = quint64(1) << 30;
        QTest::newRow("bytes") << "4096" << std::optional<quint64>(4096);
        QTest::newRow("largest 64-bit") << "18446744073709551615" << std::optional(std::numeric_limits<quint64>::max());
        // One more than the row above. Arithmetic that wrapped would turn it into 0, a threshold
        // that lets nearly everything through, so overflow has to be noticed and refused.
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << refused;
        QTest::newRow("units, either case, optional B") << "2gB" << std::optional(2 * gib);
        QTest::newRow("fraction") << "1.5K" << std::optional<quint64>(1536);
        // 0.001 * 1024 is 1.024, and the part below a whole byte is dropped.
        QTest::newRow("fraction rounded down") << "0.001K" << std::optional<quint64>(1);
        // The exact product lies a tiny part of a byte below 2^41, so rounding down gives 2^41 -
        // 1. A double cannot hold this many digits: it would read the number as 2 and give 2^41,
        // one byte too many.
        QTest::newRow("fraction just under a whole")
            << "1.99999999999999999999T" << std::optional((quint64(2) << 40) - 1);
        // 16777215 is 2^24 - 1, so the product is 2^64 - 2^40 and still fits. The next row has
        // 2^24, whose product is 2^64 itself and no longer fits, although the number before the
        // unit is small.
        QTest::newRow("largest in T") << "16777215T" << std::optional(quint64(16777215) << 40);
        QTest::newRow("beyond 64 bits in T") << "16777216T" << refused;
        // With no unit there is no whole byte to round down to but 0, so the text is refused
        // instead of being read as a size of 0.
        QTest::newRow("fraction of a byte") << "0.5" << refused;
        QTest::newRow("negative") << "-1K" << refused;
        QTest::newRow("exponent") << "1e9" << refused;
        QTest::newRow("space") << "1 K" << refused;
        QTest::newRow("other unit") << "1P" << refused;
        QTest::newRow("empty") << "" << refused;
        // ASCII only and nothing around it: anything else could select, and
        // trash, more than was asked for.
        QTest::newRow("Kelvin sign for K") << QStringLiteral("5\u212A") << refused;
        // U+212A has the plain letter k as its lowercase form, so a comparison that ignores case
        // by Unicode rules would take it for the unit. It is tried after a whole number, after a
        // fraction and before B, since a pattern may match the unit differently in each place.
        QTest::newRow("Kelvin sign after a fraction") << QStringLiteral("1.5\u212A") << refused;
        QTest::newRow("Kelvin sign before B") << QStringLiteral("5\u212AB") << refused;
        QTest::newRow("fullwidth K") << QStringLiteral("5\uFF2B") << refused;
        // These are the digits 4, 0, 9 and 6 in another script. Unicode counts them as decimal
        // digits, so a test such as QChar::isDigit() accepts them.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0664\u0660\u0669\u0666") << refused;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF14\uFF10\uFF19\uFF16") << refused;
        QTest::newRow("fullwidth digit in the fraction") << QStringLiteral("1.\uFF15K") << refused;
        // In a regular expression "$" also matches just before a final newline, so a pattern
        // closed with it would let this text and the next one through.
        QTest::newRow("trailing newline after a unit") << "5K\n" << refused;
        QTest::newRow("trailing newline after bytes") << "4096\n" << refused;
        QTest::newRow("leading space") << " 4096" << refused;
        QTest::newRow("trailing space") << "4096 " << refused;
        // The explicit length keeps the NUL in the string. Without it the conversion would stop
        // there and the row would test a plain "4096".
        QTest::newRow("NUL after the number") << QString::fromLatin1("4096\0", 5) << refused;
    }
    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<quint64>, bytes);
        // Comparing the optionals compares both whether there is a value and which one, so a
        // parser that returned 0 for refused text would fail here.
        QCOMPARE(Selection::parseSize(text), bytes);
    }

    void days_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("days");
        const std::optional<qint64> refused;
        QTest::newRow("zero") << "0" << std::optional<qint64>(0);
        QTest::newRow("leading zeros") << "030" << std::optional<qint64>(30);
        // The limit is taken from the constant, so this row and the next keep testing both sides
        // of the edge when it changes. The constant has to stay a qint64, or the deduced optional
        // would no longer match the column.
        QTest::newRow("largest") << QString::number(ReportCommandLine::kMaxDays)
                                 << std::optional(ReportCommandLine::kMaxDays);
        QTest::newRow("beyond the largest") << QString::number(ReportCommandLine::kMaxDays + 1) << refused;
        // This does not even fit in a qint64, so the conversion itself has to fail. The row above
        // does convert and is stopped by the comparison with the limit.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << refused;
        QTest::newRow("plus sign") << "+30" << refused;
        QTest::newRow("fraction") << "1.5" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("trailing newline") << "30\n" << refused;
        QTest::newRow("leading space") << " 30" << refused;
        QTest::newRow("NUL after the number") << QString::fromLatin1("30\0", 3) << refused;
        QTest::newRow("fullwidth digits") << QStringLiteral("\uFF13\uFF10") << refused;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0663\u0660") << refused;
    }
    void days()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, days);
        QCOMPARE(ReportCommandLine::parseDays(text), days);
    }

    // The same digits, from 1: keeping none would be no rule of its own.
    void keepNewestCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("count");
        const std::optional<qint64> refused;
        QTest::newRow("one") << "1" << std::optional<qint64>(1);
        QTest::newRow("leading zeros") << "002" << std::optional<qint64>(2);
        // Here 0 is refused, while the days table accepts it, so the two parsers cannot share one
        // lower bound.
        QTest::newRow("zero") << "0" << refused;
        QTest::newRow("largest") << QString::number(ReportCommandLine::kMaxKeepNewest)
                                 << std::optional(ReportCommandLine::kMaxKeepNewest);
        QTest::newRow("beyond the largest") << QString::number(ReportCommandLine::kMaxKeepNewest + 1) << refused;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << refused;
        QTest::newRow("negative") << "-1" << refused;
        QTest::newRow("trailing newline") << "2\n" << refused;
        QTest::newRow("fullwidth digit") << QStringLiteral("\uFF12") << refused;
    }
    void keepNewestCount()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, count);
        QCOMPARE(ReportCommandLine::parseKeepNewest(text), count);
    }

    // --trash is accepted only beside an option that picks items by itself,
    // whichever way it is spelled; the others leave every item selected.
    void trashGuard_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("alone") << QStringList{"--trash"} << false;
        QTest::newRow("with a folder") << QStringList{"--trash", "/d"} << false;
        QTest::newRow("with output options") << QStringList{"--trash", "--json", "/d"} << false;
        // After "--" arguments are no longer read as options, so "--stale" is a folder name here.
        // A guard that searched the raw arguments for filter names would be fooled by it.
        QTest::newRow("option name as the folder") << QStringList{"--trash", "--", "--stale"} << false;
        QTest::newRow("category") << QStringList{"--trash", "--category", "archives"} << true;
        QTest::newRow("category joined") << QStringList{"--category=archives", "--trash"} << true;
        // Giving the filter is what counts, not its value: 0 days still satisfies the guard, as 0
        // bytes does in the next row. An option that was given therefore has to stay distinct from
        // one that was left out, even at 0.
        QTest::newRow("older than") << QStringList{"--older-than", "0", "--trash"} << true;
        QTest::newRow("larger than") << QStringList{"--larger-than=0", "--trash"} << true;
        QTest::newRow("stale") << QStringList{"--stale", "--trash"} << true;
        QTest::newRow("keep newest") << QStringList{"--keep-newest", "1", "--trash"} << true;
        QTest::newRow("keep newest joined") << QStringList{"--trash", "--keep-newest=3"} << true;
    }
    void trashGuard()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        // The first entry stands for the program's name, as in argv, and the arguments under test
        // follow it.
        const auto parsed = ReportCommandLine::parse(QStringList{"brushwick-report"} + arguments);
        QCOMPARE(parsed.action,
                 accepted ? ReportCommandLine::Parsed::Action::run : ReportCommandLine::Parsed::Action::error);
        if (accepted) {
            QVERIFY(parsed.options.trash);
            QVERIFY(parsed.options.picksItems());
        } else {
            // The whole message is compared, so a new filter that satisfies the guard has to be
            // added to this text as well.
            QCOMPARE(parsed.text, "--trash needs a filter that selects items (--category, --older-than, "
                                  "--larger-than, --stale or --keep-newest)");
        }
        // The guard on its own, as every option that moves items asks it.
        QCOMPARE(bool(ReportCommandLine::checkPicksItems(parsed.options, u"--plan")), accepted);
    }

    // An item whose size or date could not be read is selected by no filter,
    // not even one that asks for neither; a known item passes them all.
    void unknownsAreNeverSelected_data()
    {
        QTest::addColumn<bool>("sizeKnown");
        QTest::addColumn<bool>("dateKnown");
        QTest::addColumn<bool>("selected");
        QTest::newRow("both known") << true << true << true;
        QTest::newRow("size unknown") << false << true << false;
        QTest::newRow("date unknown") << true << false << false;
    }
    void unknownsAreNeverSelected()
    {
        QFETCH(bool, sizeKnown);
        QFETCH(bool, dateKnown);
        QFETCH(bool, selected);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The date is the epoch, decades past the 30 days asked for below, and stays so when
        // dateKnown is false. Only the flag can then keep the item out, so a filter that looked at
        // the date alone would fail the test.
        AnalysisItem item =
            AnalysisItem::make("/d/Xcode/DerivedData/P", "P", 0, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), {});
        // With an unknown size of 0 the larger-than filter would refuse the item anyway. It is the
        // other three filters, which do not look at the size, that show sizeKnown being checked.
        item.totalSize = sizeKnown ? 5000 : 0;
        item.sizeKnown = sizeKnown;
        item.modifyDateKnown = dateKnown;
        item.stale = true;
        Selection::Filter olderThan;
        olderThan.olderThanDays = 30;
        Selection::Filter category;
        category.categories = {AnalysisGroup::derivedData};
        Selection::Filter larger;
        larger.largerThan = 1;
        Selection::Filter stale;
        stale.staleOnly = true;
        // Each filter sets one criterion, and the item with both values known meets all four. A
        // refusal in the other rows thus comes from the unknown value and not from the criterion.
        for (const Selection::Filter &filter : {olderThan, category, larger, stale})
            QCOMPARE(Selection::matches(filter, AnalysisGroup::derivedData, item, now), selected);
    }

    void printableEscapes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain text") << QStringLiteral("Caf\u00E9 \U0001F4C1 <b>")
                                    << QStringLiteral("Caf\u00E9 \U0001F4C1 <b>");
        QTest::newRow("escape character") << QStringLiteral("a\x1b[31mb") << QStringLiteral("a\\x1b[31mb");
        // A backslash in the name is doubled so that the output stays unambiguous: a name that
        // really contains the four characters \x1b prints differently from one that holds the
        // escape character.
        QTest::newRow("backslash") << QStringLiteral("a\\x1b") << QStringLiteral("a\\\\x1b");
        // Newline and tab have short forms, while a carriage return is written by its code. The
        // last "d" in \x0dd is the letter that follows it in the name, not a third hex digit.
        QTest::newRow("newline and tab") << QStringLiteral("a\nb\tc\rd") << QStringLiteral("a\\nb\\tc\\x0dd");
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009b") << QStringLiteral("a\\u0085b\\u009b");
        QTest::newRow("byte not UTF-8") << PathCodec::decode(QByteArray("a\x85\xff")) << QStringLiteral("a\\x85\\xff");
        // Printed raw, the override would show the rest of the name backwards, so that it seems to
        // end in "exe.txt".
        QTest::newRow("right-to-left override")
            << QStringLiteral("abc\u202Etxt.exe") << QStringLiteral("abc\\u202etxt.exe");
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069")
                                  << QStringLiteral("\\u2066a\\u2067b\\u2068c\\u2069");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u2028b\\u2029c");
        QTest::newRow("byte-order mark and zero width")
            << QStringLiteral("\uFEFFProj\u200B") << QStringLiteral("\\ufeffProj\\u200b");
        // QString stores this character as two surrogates. They have to be joined before the
        // character is classified, and the result needs \U with eight digits because four cannot
        // hold it.
        QTest::newRow("format character above U+FFFF")
            << QStringLiteral("a\U000E0001b") << QStringLiteral("a\\U000e0001b");
    }
    void printableEscapes()
    {
        QFETCH(QString, name);
        QFETCH(QString, printed);
        QCOMPARE(ReportWriter::printable(name), printed);
    }

    void jsonStringEscapes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QStringLiteral("Caf\u00E9 \U0001F4C1")
                               << QByteArray("\"Caf\xC3\xA9 \xF0\x9F\x93\x81\"");
        QTest::newRow("quotes and controls") << QStringLiteral("\"\\\n\x1b") << QByteArray("\"\\\"\\\\\\n\\u001b\"");
        // The undecodable byte 0xff is held in the QString as the lone surrogate U+DCFF. UTF-8 has
        // no form for a lone surrogate, so it is written as an ASCII escape, which keeps the
        // output valid and the byte recognisable.
        QTest::newRow("byte not UTF-8") << PathCodec::decode(QByteArray("a\xff")) << QByteArray("\"a\\udcff\"");
        // Some readers drop a byte-order mark at the start of a string.
        QTest::newRow("leading byte-order mark") << QStringLiteral("\uFEFFProj") << QByteArray("\"\\ufeffProj\"");
    }
    void jsonStringEscapes()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, json);
        QCOMPARE(ReportWriter::jsonString(value), json);
    }

    // What a clean-up did, in both outputs: moved, skipped and failed, each
    // counted and sized, with a reason for every item left alone.
    void trashOutcomeIsReported()
    {
        QTemporaryDir dir;
        Defaults defaults(dir.filePath("defaults.json"));
        AppData data(defaults);
        const auto item = [](const QString &path, quint64 size) {
            return AnalysisItem::make(path, path, size, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), {});
        };
        const auto reason = [](const char *text) { return TrashError{QString::fromUtf8(text), {}, 0}; };
        MoveOutcomes trash;
        // The kinds are interleaved on purpose: both outputs have to gather them by kind and keep
        // the order within a kind. The two moved items add up to 1000 + 24 = 1024 bytes.
        trash.append(MoveOutcome::moved(item("/d/a", 1000)));
        // The newline in this path shows how the outputs differ: the text report prints it as a
        // backslash and an n, so the entry stays on one line, while the parsed JSON gives back the
        // real character.
        trash.append(MoveOutcome::skipped(item("/d/c\n", 5), {}, reason("it changed")));
        trash.append(MoveOutcome::moved(item("/d/b", 24)));
        trash.append(MoveOutcome::refused(item("/d/e", 7), {}, reason("Permission denied")));
        const ReportWriter::Extras extras{std::nullopt, trash};

        const QString text = QString::fromUtf8(ReportWriter::text(data, "/d", extras));
        const QString expected = QStringLiteral("Moved 2 items, %1, to the Trash\n"
                                                "Skipped 1 item, %2\n"
                                                "  /d/c\\n: it changed\n"
                                                "Not moved 1 item, %3\n"
                                                "  /d/e: Permission denied\n")
                                     .arg(formatSize(1024), formatSize(5), formatSize(7));
        // Only this block is looked for, so the rest of the report may change freely. Its lines
        // have to follow one another exactly, with "item" in the singular for a count of 1.
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(!text.contains("Would move"));

        // Output that is not valid JSON parses to an empty object here without an error, and the
        // comparisons below then fail on the missing values.
        const QJsonObject json = QJsonDocument::fromJson(ReportWriter::json(data, "/d", extras)).object();
        QCOMPARE(json.value("schemaVersion").toInteger(), ReportWriter::kJsonSchemaVersion);
        const QJsonObject cleanUp = json.value("cleanUp").toObject();
        // Compared as a QJsonValue because a missing key is undefined, which differs from false.
        // Reading it with toBool() would give false for a missing key too and hide the loss.
        QCOMPARE(cleanUp.value("dryRun"), QJsonValue(false));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between the macro's arguments.
        QCOMPARE(cleanUp.value("moved").toObject(), (QJsonObject{{"itemsCount", 2}, {"totalSize", 1024}}));
        QCOMPARE(cleanUp.value("skipped").toObject(), (QJsonObject{{"itemsCount", 1}, {"totalSize", 5}}));
        QCOMPARE(cleanUp.value("failed").toObject(), (QJsonObject{{"itemsCount", 1}, {"totalSize", 7}}));
        QCOMPARE(json.value("trashed").toArray(), (QJsonArray{"/d/a", "/d/b"}));
        QCOMPARE(json.value("trashSkipped").toArray(),
                 (QJsonArray{QJsonObject{{"path", "/d/c\n"}, {"error", "it changed"}}}));
        QCOMPARE(json.value("trashFailed").toArray(),
                 (QJsonArray{QJsonObject{{"path", "/d/e"}, {"error", "Permission denied"}}}));
    }
};

// Runs with a QCoreApplication and so needs no display. The moc output is included below because
// the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestReportWriter)
#include "tst_reportwriter.moc"
