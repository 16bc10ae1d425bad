/*
 * Checks the program's translations: that both tables are complete, that installTranslations picks
 * the right one for a locale, and that localized, FsError and Qt's own labels then speak that
 * language. Apart from the first, the tests install a locale and then look texts up, in that
 * order, since the answers depend on what is installed in the application at that moment. That
 * state is shared by the whole process, so it is reset between tests. The list of keys drives the
 * two completeness checks, and a new key is covered only once it is added there by hand.
 */
#include "files/fserror.h"
#include "platform/localized.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include <cerrno>

namespace {

// Every key the program looks up (the empty key aside, which has no text).
const char *const kKeys[] = {
    "analysis.archives.summary",
    "analysis.simulators.summary",
    "analysis.iOSDeviceSupport.summary",
    "analysis.watchOSDeviceSupport.summary",
    "analysis.derivedData.summary",
    "analysis.previews.summary",
    "analysis.simulatorCaches.summary",
    "developer_auth_title",
    "developer_auth_tip",
    "sidebar.welcome",
    "Brushwick",
    "welcome.need_authorize",
    "welcome.button_analyze",
    "welcome.button_analyze_again",
    "Selected %@",
    "welcome.button_change_location",
    "Error",
    "xcode_not_found_title",
    "xcode_not_found_body",
    "settings.damaged_title",
    "settings.damaged_body",
    "results.button_reveal",
    "results.button_trash",
    "error.list_folder",
    "error.read_attributes",
    "error.access",
    "error.reason.not_found",
    "error.reason.permission_denied",
    "error.reason.not_permitted",
    "error.reason.not_a_folder",
    "error.reason.is_a_folder",
    "error.reason.too_many_links",
    "error.reason.name_too_long",
    "error.reason.io_error",
    "error.reason.no_space",
    "error.reason.quota_exceeded",
    "error.reason.read_only",
    "error.reason.too_many_open_files",
    "error.reason.too_many_open_files_in_system",
    "error.reason.out_of_memory",
    "error.reason.busy",
    "error.reason.exists",
    "error.reason.not_empty",
    "error.reason.cross_device",
    "error.reason.no_device",
    "error.reason.no_device_or_address",
    "error.reason.stale",
    "error.reason.overflow",
    "error.reason.invalid_argument",
    "error.reason.bad_descriptor",
    "error.reason.not_supported",
    "bookmark.unusable",
    "bookmark.not_a_bookmark",
    "bookmark.other_version",
    "bookmark.incomplete",
    "bookmark.folder_gone",
    "bookmark.folder_unreachable",
    "undo.moved",
    "undo.button",
    "undo.put_back",
    "undo.taken",
    "undo.gone",
    "undo.unreachable",
    "undo.failed",
    "results.button_trash_named",
    "results.button_reveal_named",
    "sidebar.accessible_name",
    "welcome.progress_name",
    "welcome.analysis_started",
    "welcome.analysis_finished",
    "cleanup.button",
    "cleanup.button_all.name",
    "cleanup.title",
    "cleanup.rule.stale",
    "cleanup.rule.older",
    "cleanup.rule.older.unit",
    "cleanup.rule.older.name",
    "cleanup.rule.larger",
    "cleanup.rule.larger.name",
    "cleanup.rule.larger.unit_name",
    "cleanup.unit.mb",
    "cleanup.unit.gb",
    "cleanup.rule.newest",
    "cleanup.rule.newest.unit",
    "cleanup.rule.newest.name",
    "cleanup.items.name",
    "cleanup.column.name",
    "cleanup.column.size",
    "cleanup.column.date",
    "cleanup.column.group",
    "cleanup.column.pin",
    "cleanup.column.note",
    "cleanup.row.name",
    "cleanup.row.pin",
    "cleanup.row.pinned",
    "cleanup.row.unmovable",
    "cleanup.row.stale",
    "cleanup.button_pin",
    "cleanup.button_unpin",
    "cleanup.pin_failed",
    "cleanup.summary.none",
    "cleanup.summary",
    "cleanup.summary.at_least",
    "cleanup.progress.name",
    "cleanup.progress",
    "cleanup.result.problems.name",
    "cleanup.button_move",
    "cleanup.button_cancel",
    "cleanup.button_stop",
    "cleanup.button_done",
    "cleanup.skipped.gone",
    "cleanup.skipped.replaced",
    "cleanup.skipped.changed",
    "cleanup.result.moved",
    "cleanup.result.space",
    "cleanup.result.none",
    "cleanup.result.problems_count",
    "cleanup.result.not_tried",
    "cleanup.result.skipped",
    "cleanup.result.failed",
    "undo.moved_from",
    "undo.moved_many",
    "undo.categories",
    "undo.put_back_in",
    "undo.put_back_many",
    "undo.put_back_some",
    "undo.reason.taken",
    "undo.reason.gone",
    "undo.reason.unreachable",
    "undo.reason.failed",
    "undo.details",
    "undo.details.title",
    "undo.details.line",
};

} // namespace

// QFETCH reads a column by the name and type of the variable it declares, so a column renamed in a
// _data slot must be renamed in its test too.
class TestLocalized : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, also after a failed one, so a test
    // that stops early in German does not leave that table to the next.
    void cleanup() { installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Both tables load from the program's resources and hold a text for every
    // key; the argument of "Selected %@" is written as %1 in each.
    void everyKeyHasATextInBothTables_data()
    {
        QTest::addColumn<QString>("language");
        // The value is the suffix of the resource name: en loads :/i18n/brushwick_en.qm.
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
    }
    void everyKeyHasATextInBothTables()
    {
        QFETCH(QString, language);
        QTranslator table;
        // The table is loaded by itself and not installed, so a text missing here cannot be hidden
        // by the fallback to the key that localized applies.
        QVERIFY(table.load(QStringLiteral(":/i18n/brushwick_%1.qm").arg(language)));
        for (const char *key : kKeys) {
            // QTranslator gives an empty string for a key it does not hold, which the check below
            // turns into a failure that names the key.
            const QString text = table.translate(nullptr, key);
            QVERIFY2(!text.trimmed().isEmpty(), key);
        }
        QVERIFY(table.translate(nullptr, "Selected %@").contains(QLatin1String("%1")));
        QVERIFY(!table.translate(nullptr, "Selected %@").contains(QLatin1String("%@")));
    }

    // The table follows the locale; a locale without a table of its own gets
    // the English one rather than bare keys.
    void tableFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        // The text expected for welcome.button_analyze, a sample that shows which table answers.
        QTest::addColumn<QString>("analyze");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "de" << "Analysieren";
        // The language decides, not the territory: Switzerland gets the same table as Germany.
        QTest::newRow("de_CH") << QLocale(QLocale::German, QLocale::Switzerland) << "de" << "Analysieren";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en" << "Analyze";
        QTest::newRow("fr_FR, no table") << QLocale(QLocale::French, QLocale::France) << "en" << "Analyze";
        QTest::newRow("ja_JP, no table") << QLocale(QLocale::Japanese, QLocale::Japan) << "en" << "Analyze";
        QTest::newRow("C") << QLocale::c() << "en" << "Analyze";
    }
    void tableFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QFETCH(QString, analyze);
        // The return value names the table in use, not the one asked for: fr_FR yields en.
        QCOMPARE(installTranslations(locale), language);
        QCOMPARE(localized(QStringLiteral("welcome.button_analyze")), analyze);
        for (const char *key : kKeys) {
            const QString text = localized(QString::fromUtf8(key));
            // A key without a text comes back as itself, which is not blank, so it is the
            // comparison further down that finds a gap in the table. Error is excused in English
            // alone; in German it has to differ from its key.
            QVERIFY2(!text.trimmed().isEmpty(), key);
            // Only "Brushwick" (the name) and "Error" may read like their keys.
            if (qstrcmp(key, "Brushwick") != 0 && !(language == QLatin1String("en") && qstrcmp(key, "Error") == 0))
                QVERIFY2(text != QString::fromUtf8(key), key);
        }
    }

    // A file-system error reads in the program's language; the path stays
    // data, even when it looks like a placeholder.
    void errorDescriptionsFollowTheTable_data()
    {
        QTest::addColumn<QLocale>("locale");
        // An errno value, which decides the reason at the end of the sentence.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // With chained arg calls, a path inserted first would bring its own markers into the
        // sentence, and the %1 in /x/%2 %1 would then take the reason. Both markers must survive
        // in the expected text.
        QTest::newRow("German, permission")
            << german << EACCES
            << QStringLiteral("Der Ordner \u201E/x/%2 %1\u201C konnte nicht ge\u00F6ffnet werden: Keine Berechtigung.");
        // Only the reason differs from the row above, so this row shows that it follows the code.
        QTest::newRow("German, descriptors")
            << german << EMFILE
            << QStringLiteral(
                   "Der Ordner \u201E/x/%2 %1\u201C konnte nicht ge\u00F6ffnet werden: Zu viele offene Dateien.");
        QTest::newRow("English, permission")
            << english << EACCES
            << QStringLiteral("The folder \u201C/x/%2 %1\u201D couldn\u2019t be opened: Permission denied.");
    }
    void errorDescriptionsFollowTheTable()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, code);
        QFETCH(QString, description);
        // Comes before the error is described, so that the sentence is made with this row's table.
        installTranslations(locale);
        const FsError error{code, QStringLiteral("/x/%2 %1"), FsError::Operation::listFolder};
        QCOMPARE(error.description(), description);
        // Diagnostics stay English.
        QVERIFY(error.fullDescription().contains(QLatin1String("Domain=POSIX")));
    }

    void switchingReplacesTheTable()
    {
        installTranslations(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(localized(QStringLiteral("Error")), QStringLiteral("Fehler"));
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        // The English text equals its key; a German table still installed would answer Fehler.
        QCOMPARE(localized(QStringLiteral("Error")), QStringLiteral("Error"));
    }

    // Standard labels (the cancel button of the alerts, the folder dialog's
    // buttons) come from Qt's own table, in the program's language.
    void qtLabelsFollowTheProgramsLanguage()
    {
        const QString qtTables = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Without Qt's German table the label would stay Cancel whatever the program installs, so
        // there would be nothing to compare.
        if (!QFile::exists(qtTables + QStringLiteral("/qtbase_de.qm")))
            QSKIP("Qt's own translations are not installed (Debian: qt6-translations-l10n)");
        // Each call asks the translators installed at that moment. QCoreApplication::translate
        // returns the source text when none of them has an entry, so Cancel is also the answer
        // when no Qt table is loaded.
        const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        installTranslations(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(cancel(), QStringLiteral("Abbrechen"));
        // French has a Qt table but no table of the program's: all stays English.
        QVERIFY(QFile::exists(qtTables + QStringLiteral("/qtbase_fr.qm")));
        // Choosing Qt's table by the locale alone would load the French one here and put a French
        // button among English texts.
        installTranslations(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
        // German goes in once more so that the next line switches directly from German to English,
        // where a Qt table left behind would still answer Abbrechen.
        installTranslations(QLocale(QLocale::German, QLocale::Germany));
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
    }

    void keysWithoutATextShowThemselves_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty key") << "" << "";
        QTest::newRow("unknown key") << "welcome.no_such_key" << "welcome.no_such_key";
        // Qt Test reads the literal as UTF-8. The key has to come back with its ö and ß intact, so
        // a conversion through plain ASCII on the way to the lookup would fail this row.
        QTest::newRow("non-ASCII key") << "Größe" << "Größe";
    }
    void keysWithoutATextShowThemselves()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // The result must not depend on the language: a key missing from the German table shows as
        // itself, just as in English.
        for (const QLocale &locale : {QLocale(QLocale::German), QLocale(QLocale::English)}) {
            installTranslations(locale);
            QCOMPARE(localized(key), text);
        }
    }

    // The argument is inserted once, as it stands: markers or markup inside a
    // path are data.
    void keyWithAnArgument_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("text");
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // The colon is in the table's text but not in the key, so it proves that the text was used
        // and not the fallback.
        QTest::newRow("English") << en << "Selected %@" << "/Users/u/Library/Developer"
                                 << "Selected: /Users/u/Library/Developer";
        QTest::newRow("German") << de << "Selected %@" << "/home/u/Dev" << "Ausgewählt: /home/u/Dev";
        // A second pass over the result would find the %1, %2 or %@ that came in with the path and
        // alter it. The markup has to stay as typed, neither escaped nor stripped.
        QTest::newRow("markers in the path") << en << "Selected %@" << "/a/%1 %2 %@/<b>x</b>"
                                             << "Selected: /a/%1 %2 %@/<b>x</b>";
        // With no entry the key itself is the pattern, so here %@ takes the argument, where a
        // table's text has %1. The %1 inside the path must stay even so.
        QTest::newRow("no text: the key with its argument") << de << "Moved %@ away" << "/x/%1"
                                                            << "Moved /x/%1 away";
    }
    void keyWithAnArgument()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, key);
        QFETCH(QString, argument);
        QFETCH(QString, text);
        installTranslations(locale);
        // This form of localized does the lookup and the insertion in one call, so the caller adds
        // no arg of its own that could touch markers in the path.
        QCOMPARE(localized(key, argument), text);
    }
};

// This main creates a QCoreApplication, which is enough to hold translators, so the test runs
// without a display.
QTEST_GUILESS_MAIN(TestLocalized)
#include "tst_localized.moc"
