// The headless report, run as a separate process the way a user runs it.

#include "model/formatting.h"
#include "platform/pathcodec.h"

#include "support/developerfolder.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "version.h"

#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

// Starts the report executable as a child process, test by test, and checks what a caller sees:
// exit status, standard output, standard error, and the files left on disk. Two developer folders
// are built once before the tests and shared by those that read; tests that move items or change
// permissions build a folder of their own. Each run gets a home folder for its settings and Trash,
// and a test passes the same home to several runs when one run must see what an earlier one
// stored. Slots ending in _data supply the rows for the slot of the same name.
struct Result {
    // Stays -1 in two cases: the process did not start or finish in time, or a signal ended it.
    // The signal field tells them apart, since it is 0 in the first case, where err then holds
    // Qt's own error text instead of the report's.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    int signal = 0; // the signal that ended the process, if one did
};

// Sets a file's or folder's modification time to `days` days before `from`.
void setAge(const QString &path, int days, time_t from = ::time(nullptr))
{
    // The age is taken off in whole seconds: 40 days are 40 * 86400 = 3456000 seconds before
    // `from`. The nanoseconds are set to 0, so two items given the same days and the same `from`
    // get exactly equal dates.
    const struct timespec now = {from - days * 24 * 60 * 60, 0};
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {now, now};
    // Without following links, a link itself would be dated and not what it points to. Only the
    // named entry changes; files inside a folder keep their own dates, so an item can be old while
    // its contents are new.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// Puts the body unescaped into one dict, so the caller supplies complete key and value elements
// and must escape whatever XML would misread.
QByteArray xmlPlist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The last part of each path.
QStringList names(const QJsonArray &paths)
{
    // The order of the paths is kept, so a comparison with an expected list also checks the order
    // in which the report lists or moves items. For "/a/Xcode/Archives/2026-01-02" the name is
    // "2026-01-02"; a path ending in a slash would give an empty name.
    QStringList out;
    for (const auto &value : paths)
        out << value.toString().section('/', -1);
    return out;
}

// Finds the category by its "group" value. When none matches, the result is an empty object, whose
// members read as false, 0 or an empty array, so a test that expects such a value should also
// check something that needs the category to be there.
QJsonObject category(const QJsonObject &report, const QString &group)
{
    for (const auto &value : report.value("categories").toArray()) {
        if (value.toObject().value("group").toString() == group)
            return value.toObject();
    }
    return {};
}

} // namespace

// Qt Test calls the private slots in the order they are declared: initTestCase first, then each
// test, once for every row its _data slot adds. The members above the slots are plain helpers and
// are not run as tests.
class TestReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once in initTestCase and then only read. The tests rely on its exact item count, names
    // and sizes, so a test that moves or changes items must not use it.
    QString m_developer;
    // Built by buildSelectable for the filter, staleness and pin tests. Sizes, ages and project
    // files are chosen together; changing one of them changes the expected lists in selection_data
    // and staleness_data.
    QString m_selectable;
    // Absolute, because run() starts the process in another working folder than the test's own.
    QString m_report;

    // Runs the report; with `unprivilegedReport`, that copy of it as the
    // unprivileged user. `setUp` may change the process before it starts.
    Result run(const QStringList &arguments, const QString &home, const QString &unprivilegedReport = {},
               const std::function<void(QProcess &, QProcessEnvironment &)> &setUp = {})
    {
        QProcess process;
        // Starting from the test's own environment passes on what the executable may need, such as
        // sanitizer options. The lines after it replace what would lead the report to the real
        // user's settings or Trash.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // Set outright, so that a value from the session that runs the tests cannot point the
        // report at other settings. Tests that prepare a defaults file write it to this same
        // place, below the home's .config.
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.remove("XDG_DATA_HOME"); // the Trash goes in the home
        // Called before the environment is handed to the process, so changes to `env` take effect.
        // What it sets on the process may be overwritten below: the working folder is always set
        // afterwards, and the child modifier is replaced when the report runs as the unprivileged
        // user.
        if (setUp)
            setUp(process, env);
        // Comes after `setUp`, so that sanitizer options changed there are rewritten too. The copy
        // of the suppressions goes into the folder that holds the copy of the report.
        if (!unprivilegedReport.isEmpty())
            shareSanitizerSuppressions(env, QFileInfo(unprivilegedReport).absolutePath());
        process.setProcessEnvironment(env);
        // Relative folder arguments are resolved from here: "RelDev1" on the command line means
        // the folder of that name in m_dir. It also holds Projects, which makes a relative project
        // path in an info.plist look present if it were wrongly looked up from the working folder.
        process.setWorkingDirectory(m_dir.path());
        if (!unprivilegedReport.isEmpty()) {
            // A QTemporaryDir is open to its owner only, so the unprivileged user could not enter
            // m_dir. The home passed by these tests lies in a shared temporary folder instead.
            process.setWorkingDirectory(home);
            // Runs in the child between fork and exec, so it keeps to plain system calls; nothing
            // in it may allocate memory or use Qt objects.
            process.setChildProcessModifier([] {
                const gid_t gid = Fixture::kUnprivilegedId;
                // The order matters: once the user id is dropped, the process may no longer change
                // its groups. The supplementary groups are replaced first, since they would
                // otherwise keep root's group rights. If any step fails the child exits with 126
                // rather than running the report with full rights, which would make the permission
                // tests meaningless.
                if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(Fixture::kUnprivilegedId) != 0)
                    ::_exit(126);
            });
        }
        // The copy is started only for the unprivileged user; an empty `unprivilegedReport` means
        // the normal executable with the test's own rights.
        process.start(unprivilegedReport.isEmpty() ? m_report : unprivilegedReport, arguments);
        // False both when the program could not be started and when it is still running after 60
        // seconds. In the second case the QProcess destructor kills it on return, so no report
        // outlives its test.
        if (!process.waitForFinished(60000))
            return {-1, {}, process.errorString().toUtf8()};
        // On Unix, QProcess gives the number of the signal as the exit code of a process that a
        // signal ended.
        const bool signalled = process.exitStatus() == QProcess::CrashExit;
        // The number is moved to where it belongs, so a signal is not mistaken for an exit status:
        // a run ended by SIGTERM gives exitCode -1 and signal 15, while a normal exit with status
        // 3 gives 3 and 0.
        return {signalled ? -1 : process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError(),
                signalled ? process.exitCode() : 0};
    }

    // A sanitizer that cannot read its suppressions file refuses to start.
    // The file lies in the checkout, which may be private to its owner, so
    // the unprivileged user reads a copy beside its copy of the report.
    static void shareSanitizerSuppressions(QProcessEnvironment &env, const QString &dir)
    {
        // Matches the option only at the start or after a colon, and takes its value up to the
        // next colon. In "halt_on_error=1:suppressions=/src/tsan.supp" group 2 is
        // "/src/tsan.supp".
        static const QRegularExpression suppressions(QStringLiteral("(^|:)suppressions=([^:]*)"));
        QString options = env.value(QStringLiteral("TSAN_OPTIONS"));
        const QRegularExpressionMatch match = suppressions.match(options);
        if (!match.hasMatch())
            return;
        const QString copy = dir + QStringLiteral("/tsan.supp");
        // Several runs may share one folder, as in unreadableFolders; the first makes the copy and
        // later ones use it.
        if (!QFile::exists(copy)) {
            // The permission bits are Qt's, four groups of one hexadecimal digit each: owner,
            // user, group, others. 0x4444 lets each of them read. A failed copy aborts the whole
            // test program, since the report would then refuse to start and each check after it
            // would mislead.
            if (!QFile::copy(match.captured(2), copy) || !QFile::setPermissions(copy, QFileDevice::Permissions(0x4444)))
                qFatal("cannot copy the sanitizer's suppressions for the unprivileged user");
        }
        // Replaced by position, so other options in the string stay as they are, even if one of
        // them contains the same path.
        options.replace(match.capturedStart(2), match.capturedLength(2), copy);
        env.insert(QStringLiteral("TSAN_OPTIONS"), options);
    }

    // A copy of the report that the unprivileged user may run, in `dir`; empty
    // when this process cannot drop privileges (tests then rely on folder
    // permissions holding for the owner). The report is linked against
    // system libraries only, so a copy runs from anywhere.
    QString unprivilegedCopy(const Fixture::SharedTempDir &dir)
    {
        // The empty result is passed on to run() as it is, which then starts the normal
        // executable. Callers that depend on permissions must check for this case and skip when
        // the permissions do not keep out the current user, as root would not be.
        if (!Fixture::canDropPrivileges())
            return {};
        const QString copy = dir.filePath("brushwick-report");
        if (!QFile::exists(copy)) {
            // 0x7555 in Qt's layout means read, write and execute for the owner, read and execute
            // for user, group and others. The unprivileged user is none of the first two and needs
            // the last digit to start the program.
            if (!QFile::copy(m_report, copy) || !QFile::setPermissions(copy, QFileDevice::Permissions(0x7555)))
                qFatal("cannot copy the report for the unprivileged user");
        }
        return copy;
    }

    // Gives a home without settings, pins or trashed items. The counter is static, so the numbers
    // go on across tests and data rows (home1, home2 and so on) and no two calls share a home. The
    // folders lie in m_dir and go with it.
    QString freshHome()
    {
        static int n = 0;
        const QString home = m_dir.filePath(QStringLiteral("home%1").arg(++n));
        makeHome(home);
        return home;
    }

    // Makes a home folder for the report; returns the folders made. In the
    // portable flavour it has ~/.local/share: Qt's moveToTrash, which that
    // flavour's Trash uses, puts an item in the working folder of a home
    // without it.
    static QStringList makeHome(const QString &home)
    {
        // Parents come before their children, so each folder can be made in turn. The returned
        // list also lets trash() hand exactly these folders to the unprivileged user, who must be
        // able to write there.
        QStringList made{home};
#if defined(BRUSHWICK_PORTABLE)
        made << home + "/.local" << home + "/.local/share";
#endif
        for (const QString &folder : made)
            Fixture::makeDir(folder);
        return made;
    }

    // Build folders with every kind of info.plist, and two archives: sizes,
    // ages and projects that the filters tell apart.
    void buildSelectable()
    {
        m_selectable = m_dir.filePath("Selectable");
        // Ends in a slash, so the names of the build folders are simply appended.
        const QString derived = m_selectable + "/Xcode/DerivedData/";
        const QString present = m_dir.filePath("Projects/Present.xcodeproj");
        Fixture::makeDir(present);
        // Two links with different outcomes: the first leads to an existing project and counts as
        // present, the second leads to nothing and so counts as missing, though the link itself
        // exists.
        QVERIFY(QFile::link(present, m_dir.filePath("Projects/Link.xcodeproj")));
        QVERIFY(QFile::link(m_dir.filePath("Projects/Nothing"), m_dir.filePath("Projects/Dangling.xcodeproj")));
        // A path that is not created anywhere, while its parent folder Projects exists. That
        // parent is what separates a deleted project from one on a volume that is away.
        const QByteArray gone = QFile::encodeName(m_dir.filePath("Projects/Deleted.xcworkspace"));
        const auto workspace = [](const QByteArray &path) {
            return xmlPlist("<key>WorkspacePath</key><string>" + path + "</string>");
        };
        Fixture::writeFile(derived + "Present-1/info.plist", workspace(QFile::encodeName(present)));
        Fixture::writeFile(derived + "Present-1/Build/f", 10000);
        Fixture::writeFile(derived + "Gone-2/info.plist", workspace(gone));
        Fixture::writeFile(derived + "Gone-2/Build/f", 50000);
        Fixture::writeFile(derived + "Linked-3/info.plist",
                           workspace(QFile::encodeName(m_dir.filePath("Projects/Link.xcodeproj"))));
        Fixture::writeFile(derived + "Dangling-4/info.plist",
                           workspace(QFile::encodeName(m_dir.filePath("Projects/Dangling.xcodeproj"))));
        // The one build folder without an info.plist, so its project is unknown. Its size is
        // exactly 2097152 bytes, which the size filter's limit case depends on.
        Fixture::writeFile(derived + "Bare-5/Build/f", 2 * 1024 * 1024);
        // The first 60 bytes are the XML line with its line break (39) and the opening plist tag
        // (21), so the text ends before the dict and neither the key nor the path is left.
        Fixture::writeFile(derived + "Damaged-6/info.plist", workspace(gone).left(60));
        // The same missing project as Gone-2, in the binary form of a property list, so both forms
        // must lead to the same answer.
        Fixture::writeFile(derived + "Binary-7/info.plist",
                           DeveloperFolder::plist({{"WorkspacePath", gone.constData()}}, true));
        // The key is there, but its value is a number, which must be taken as no path at all.
        Fixture::writeFile(derived + "Number-8/info.plist", xmlPlist("<key>WorkspacePath</key><integer>7</integer>"));
        // From the report's working folder this path would exist. The expected answer is that the
        // state is unknown, since a relative path says nothing about where it starts.
        Fixture::writeFile(derived + "Relative-9/info.plist", workspace("Projects/Present.xcodeproj"));
        // A project on a volume that is away: its mount point is an empty folder.
        Fixture::makeDir(m_dir.filePath("Offline"));
        // Offline exists but is empty, so the project's parent folder Work is missing too. The
        // expected answer is unknown and not stale, because the project may come back with its
        // volume.
        Fixture::writeFile(derived + "Unmounted-10/info.plist",
                           workspace(QFile::encodeName(m_dir.filePath("Offline/Work/App.xcodeproj"))));
        // The item here is the dated folder, not the archive inside it, as the names in
        // selection_data show.
        Fixture::writeFile(m_selectable + "/Xcode/Archives/2026-01-02/Old.xcarchive/f", 2 * 1024 * 1024);
        Fixture::writeFile(m_selectable + "/Xcode/Archives/2026-01-03/New.xcarchive/f", 10);
        // Sizes far enough apart that the info.plists' own sizes do not change the order.
        const QStringList smaller = {"Linked-3", "Dangling-4", "Binary-7",    "Damaged-6",
                                     "Number-8", "Relative-9", "Unmounted-10"};
        // Gives 9000 bytes to Linked-3, 8000 to Dangling-4 and so on down to 3000 for
        // Unmounted-10. With Bare-5, Gone-2 and Present-1 above them, the list from large to small
        // has one possible order.
        for (qsizetype i = 0; i < smaller.size(); ++i)
            Fixture::writeFile(derived + smaller[i] + "/Build/f", 9000 - 1000 * i);
        // Ages last: writing into a folder changes its date.
        setAge(derived + "Present-1", 10);
        // The ages fall on both sides of the limits used later: 10 days is past 5 but not 30,
        // while 40 and 100 are past both. Items not dated here are new and no age filter picks
        // them.
        setAge(derived + "Gone-2", 40);
        setAge(m_selectable + "/Xcode/Archives/2026-01-02", 100);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_report = qEnvironmentVariable("BRUSHWICK_REPORT");
        // A skip in initTestCase skips the remaining tests as well, so a run outside CTest reports
        // a skip instead of a failure for each test.
        if (m_report.isEmpty())
            QSKIP("BRUSHWICK_REPORT names the report executable; run this test through CTest");
        // The report runs in another working folder.
        m_report = QFileInfo(m_report).absoluteFilePath();
        // Both folders must be complete before the first test, since tests only read them and the
        // _data slots already build arguments from their paths.
        m_developer = m_dir.filePath("Developer");
        DeveloperFolder::build(m_developer);
        buildSelectable();
    }

    void jsonReport()
    {
        const Result r = run({"--json", m_developer}, freshHome());
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error{};
        const QJsonObject report = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

        QCOMPARE(report.value("developerFolder").toString(), m_developer);
        // A member that is absent is undefined, not null, so this also checks that "error" is
        // written when there is nothing to report.
        QVERIFY(report.value("error").isNull());
        const QJsonArray categories = report.value("categories").toArray();
        QStringList groups;
        QStringList titles;
        qint64 total = 0;
        for (const auto &value : categories) {
            const QJsonObject c = value.toObject();
            groups << c.value("group").toString();
            titles << c.value("title").toString();
            QCOMPARE(c.value("skipped").toBool(), false);
            qint64 sum = 0;
            // Starts at the largest value, so the first item passes. Each later item may be as
            // large as the one before it but not larger: items are listed from large to small
            // within a category.
            qint64 previous = std::numeric_limits<qint64>::max();
            for (const auto &itemValue : c.value("items").toArray()) {
                const QJsonObject item = itemValue.toObject();
                const qint64 size = item.value("totalSize").toInteger();
                QVERIFY(size <= previous);
                previous = size;
                sum += size;
                // The size comes from a second measurement made by the test's own support code, so
                // an error in the report's measuring cannot confirm itself.
                QCOMPARE(quint64(size), DeveloperFolder::referenceSize(item.value("path").toString()));
                QVERIFY(QDateTime::fromString(item.value("modifyDate").toString(), Qt::ISODate).isValid());
                // The trailing Z marks UTC; a local time without a zone would still parse as a
                // valid ISO date in the check before.
                QVERIFY(item.value("modifyDate").toString().endsWith('Z'));
            }
            // Two levels are added up independently: the items to their category's total here, and
            // the categories to the report's total below.
            QCOMPARE(c.value("totalSize").toInteger(), sum);
            QCOMPARE(c.value("analyzedCount").toInteger(), c.value("itemsCount").toInteger());
            total += sum;
        }
        // The order of the categories is part of the output, and both the internal group names and
        // the titles shown to people are compared in that order.
        QCOMPARE(groups, (QStringList{"deviceSupport", "simulators", "previews", "derivedData", "archives",
                                      "coreSimulatorCaches"}));
        QCOMPARE(titles, (QStringList{"Device Support", "Simulators", "SwiftUI Previews", "DerivedData", "Archives",
                                      "Caches"}));
        QCOMPARE(report.value("totalSize").toInteger(), total);
        // The number depends on what DeveloperFolder::build creates, so adding an item there
        // changes it here.
        QCOMPARE(report.value("itemsCount").toInteger(), 12);
        QCOMPARE(report.value("analyzedCount").toInteger(), 12);

        const QJsonObject caches = category(report, "coreSimulatorCaches");
        const QJsonArray cacheGroups = caches.value("groups").toArray();
        // Both cache folders carry the same label and so fall into one group with two paths. The
        // items keep the label as well, which lets a reader of the JSON tie an item to its group.
        QCOMPARE(cacheGroups.size(), 1);
        QCOMPARE(cacheGroups[0].toObject().value("group").toString(), QStringLiteral("22E238"));
        QCOMPARE(cacheGroups[0].toObject().value("paths").toArray().size(), 2);
        QCOMPARE(caches.value("items").toArray()[0].toObject().value("groupLabel").toString(),
                 QStringLiteral("22E238"));
        const QJsonObject derived = category(report, "derivedData");
        // In a category without groups, the label is written as null and the list of groups is
        // empty.
        QVERIFY(derived.value("items").toArray()[0].toObject().value("groupLabel").isNull());
        QVERIFY(derived.value("groups").toArray().isEmpty());
    }

    void textReport()
    {
        const Result r = run({m_developer}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QString text = QString::fromUtf8(r.out);
        for (const char *title :
             {"Device Support", "Simulators", "SwiftUI Previews", "DerivedData", "Archives", "Caches"})
            QVERIFY2(text.contains(title), title);
        QVERIFY(text.contains("Phone Twelve (iOS 16.4)"));
        QVERIFY(text.contains("[iOS DeviceSupport]"));
        // The expected size is measured from disk and then formatted with the program's own
        // function, so the check follows changes in how sizes are written but still catches a
        // wrong number.
        QVERIFY(text.contains(formatSize(DeveloperFolder::referenceSize(m_developer + "/CoreSimulator/Devices/A1B2"))));
        QVERIFY(r.err.isEmpty()); // not a terminal: no progress line
    }

    void notADeveloperFolder()
    {
        QTemporaryDir other;
        const Result r = run({"--json", other.path()}, freshHome());
        // Status 2 stands for a command line or folder that cannot be used. Standard output stays
        // empty in that case, so a program reading the JSON does not get part of a document.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.contains(other.path().toUtf8()));
    }

    void folderComesFromDefaultsThenHome()
    {
        // The stored folder is used, and the store is left as it was.
        const QString home = freshHome();
        const QString store = home + "/.config/Brushwick/defaults.json";
        Fixture::writeFile(store, QJsonDocument(QJsonObject{{"selectedDeveloperPath", m_developer}}).toJson());
        // The lambda's file object is closed on return, before the report opens the same file. The
        // bytes, not the parsed content, are compared afterwards, so even a rewrite with the same
        // meaning would be noticed.
        const QByteArray before = [&] {
            QFile f(store);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        Result r = run({"--json"}, home);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("developerFolder").toString(), m_developer);
        QFile f(store);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // Nothing stored: the home's developer folder; nothing is written.
        const QString bare = freshHome();
        // Enough for the default folder to be accepted: it needs an Xcode folder inside.
        Fixture::makeDir(bare + "/Library/Developer/Xcode/DerivedData/P-1");
        r = run({"--json"}, bare);
        QCOMPARE(r.exitCode, 0);
        // The default taken from the home ends in a slash, unlike a folder stored in the defaults,
        // which is shown as it was stored.
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("developerFolder").toString(),
                 bare + "/Library/Developer/");
        QVERIFY(!QFile::exists(bare + "/.config/Brushwick/defaults.json"));
    }

    void missingCategoriesAreSkipped()
    {
        QTemporaryDir dir;
        // Only the Xcode side exists. Simulators and their caches, which lie under CoreSimulator,
        // are skipped, while device support is not, even though no device support folder was made:
        // it is analysed and simply has no items.
        Fixture::makeDir(dir.filePath("Xcode/DerivedData/P-1"));
        const Result r = run({"--json", dir.path()}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(category(report, "simulators").value("skipped").toBool(), true);
        QCOMPARE(category(report, "coreSimulatorCaches").value("skipped").toBool(), true);
        QCOMPARE(category(report, "derivedData").value("skipped").toBool(), false);
        QCOMPARE(category(report, "deviceSupport").value("skipped").toBool(), false);
    }

    // A category folder that cannot be listed is the run's error; an item
    // that cannot be measured is left out. As root the report runs as the
    // unprivileged user, whom the modes below keep out; otherwise the modes
    // keep out the owner too.
    void unreadableFolders()
    {
        // Everything the unprivileged user opens lies here: the build folder
        // and the temporary folder may be private.
        Fixture::SharedTempDir dir;
        // Skips rather than fails, since a machine without a suitable shared temporary folder says
        // nothing about the report.
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/DerivedData/P-1/f", 10);
        Fixture::writeFile(developer + "/Xcode/Archives/A-1/f", 10);
        // A device whose contents cannot be examined: its entries can be listed
        // but not stat'ed, so its measurement fails.
        Fixture::writeFile(developer + "/CoreSimulator/Devices/OK/f", 20);
        Fixture::writeFile(developer + "/CoreSimulator/Devices/LOCKED/inner/f", 20);
        // Read permission without execute on a folder allows listing the names but not looking at
        // the entries, so measuring fails part of the way through the device.
        QVERIFY(QFile::setPermissions(developer + "/CoreSimulator/Devices/LOCKED/inner",
                                      QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadOther
                                          | QFileDevice::ReadGroup));
        // With no permissions at all, even listing fails. This is the category's own folder, so it
        // becomes the run's error and not one item's. It has to come after the files inside were
        // written.
        QVERIFY(QFile::setPermissions(developer + "/Xcode/DerivedData", QFileDevice::Permissions()));
        const QString home = dir.filePath("home");
        Fixture::makeDir(home);

        const QString unprivilegedReport = unprivilegedCopy(dir);
        // Some users, such as root without a way to drop its rights, can read the folder in spite
        // of its mode. The expected errors could then not occur, so the test is skipped.
        if (unprivilegedReport.isEmpty()
            && ::access(QFile::encodeName(developer + "/Xcode/DerivedData").constData(), R_OK) == 0)
            QSKIP("folder permissions do not hold for this user");
        const Result r = run({"--json", developer}, home, unprivilegedReport);
        // Status 1: the run had an error, yet the JSON is still written in full, with the other
        // categories analysed.
        QVERIFY2(r.exitCode == 1,
                 qPrintable(QStringLiteral("exit status %1: %2").arg(r.exitCode).arg(QString::fromUtf8(r.err))));
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        const QString error = report.value("error").toString();
        QVERIFY2(error.contains(developer + "/Xcode/DerivedData"), qPrintable(error));
        // The first letter is left out so that the check holds whether the message starts with a
        // capital or not.
        QVERIFY2(error.contains("ermission denied"), qPrintable(error));
        QCOMPARE(category(report, "archives").value("items").toArray().size(), 1);

        const QJsonObject simulators = category(report, "simulators");
        // Both devices are counted as found and as analysed, although only one could be measured
        // and listed. The counts tell that the run is finished, not how many items are in the
        // list.
        QCOMPARE(simulators.value("itemsCount").toInteger(), 2);
        QCOMPARE(simulators.value("analyzedCount").toInteger(), 2);
        const QJsonArray items = simulators.value("items").toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject().value("displayName").toString(), QStringLiteral("OK"));
        QCOMPARE(report.value("analyzedCount").toInteger(), report.value("itemsCount").toInteger());

        // The device left out is named, with the reason: in the JSON, and on
        // standard error beside the text.
        const QString locked = developer + "/CoreSimulator/Devices/LOCKED";
        const QJsonArray unmeasured = simulators.value("unmeasured").toArray();
        QCOMPARE(unmeasured.size(), 1);
        QCOMPARE(unmeasured[0].toObject().value("path").toString(), locked);
        QVERIFY2(unmeasured[0].toObject().value("error").toString().contains("ermission denied"),
                 qPrintable(unmeasured[0].toObject().value("error").toString()));
        QCOMPARE(category(report, "archives").value("unmeasured").toArray(), QJsonArray());
        // Run a second time for the text form, where the unmeasured device is named on standard
        // error only and the listing on standard output does not contain it.
        const Result text = run({developer}, home, unprivilegedReport);
        QCOMPARE(text.exitCode, 1);
        QVERIFY2(text.err.contains(("brushwick-report: not measured, so not listed: " + locked + " (").toUtf8()),
                 text.err.constData());
        QVERIFY(!text.out.contains("LOCKED"));
    }

    // Items whose own size or date cannot be read (their folder may be
    // listed, not entered) are listed with those unknown: null in the JSON,
    // "?" in the text, and no filter ever selects them, not even by age.
    void unreadableAttributesAreUnknown()
    {
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath("Dev");
        const QString derived = developer + "/Xcode/DerivedData";
        Fixture::writeFile(derived + "/Recent-1/f", 5000);
        Fixture::writeFile(derived + "/Small-2/f", 10);
        Fixture::writeFile(developer + "/Xcode/Archives/Old-3/f", 10);
        setAge(developer + "/Xcode/Archives/Old-3", 100);
        // Listed by name, but nothing in it can be looked at.
        QVERIFY(::chmod(QFile::encodeName(derived).constData(), 0444) == 0);
        const QString home = dir.filePath("home");
        Fixture::makeDir(home);
        const QString report = unprivilegedCopy(dir);
        // Looking up an entry needs execute permission on the folder, which mode 0444 does not
        // give. If the look-up succeeds all the same, the permissions do not hold for this user.
        if (report.isEmpty() && ::access(QFile::encodeName(derived + "/Recent-1").constData(), F_OK) == 0)
            QSKIP("folder permissions do not hold for this user");

        Result r = run({"--json", "--older-than", "30", developer}, home, report);
        QCOMPARE(r.exitCode, 0);
        QJsonObject result = QJsonDocument::fromJson(r.out).object();
        const QJsonArray items = category(result, "derivedData").value("items").toArray();
        QCOMPARE(items.size(), 2);
        for (const auto &value : items) {
            // Both parts are needed: contains() shows that the member is written, and isNull()
            // that its value is unknown and not 0, which would read as an empty item.
            QVERIFY(value.toObject().contains("totalSize") && value.toObject().value("totalSize").isNull());
            QVERIFY(value.toObject().contains("modifyDate") && value.toObject().value("modifyDate").isNull());
        }
        // Unknown sizes add nothing to the total instead of making the total unknown.
        QCOMPARE(category(result, "derivedData").value("totalSize").toInteger(), 0);
        // Only the archive, whose age is known, is old enough.
        QCOMPARE(names(result.value("selection").toObject().value("paths").toArray()), QStringList{"Old-3"});
        // A category filter alone asks about neither size nor age, and yet these items are not
        // selected: what cannot be looked at is not offered for moving.
        r = run({"--json", "--category", "derivedData", developer}, home, report);
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("selection").toObject().value("itemsCount").toInteger(),
                 0);
        r = run({developer}, home, report);
        // The blanks are part of the check. Nine of them and the mark fill the ten places of the
        // size, and the second mark stands in the date column, so a change to the row layout has
        // to be followed here.
        QVERIFY2(r.out.contains("         ?  ?           Recent-1\n"), r.out.constData());
    }

    // An item whose path is longer than the system takes in one call
    // (PATH_MAX) cannot be looked at by its path: its size and date are
    // unknown, and --older-than --trash must not take it for an old one.
    void itemBeyondPathMax()
    {
        // Folders of 250 bytes down to just below PATH_MAX, made one by one
        // relative to the last, then the developer folder's layout there.
        const QString name250(250, QLatin1Char('d'));
        QByteArray path = QFile::encodeName(m_dir.filePath("Deep"));
        QVERIFY(::mkdir(path.constData(), 0755) == 0);
        // Too deep for the temporary folder's own clean-up by path.
        const auto removeDeep = qScopeGuard([&] { QProcess::execute("rm", {"-rf", m_dir.filePath("Deep")}); });
        int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Makes and enters one more level relative to the open folder, so the system is never
        // given the long path. One descriptor is held at a time: the previous folder is closed
        // once the next is open. `path` only records in text where the descent has got to.
        const auto descend = [&](const QByteArray &name) {
            if (::mkdirat(fd, name.constData(), 0755) != 0)
                return false;
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            path += '/' + name;
            return fd >= 0;
        };
        // Each step adds 251 bytes, a slash and 250 letters, and the layout below needs 22 more.
        // With a PATH_MAX of 4096 the loop goes on while the length plus 273 is below 4095, so the
        // DerivedData folder itself still fits in one call and can be listed by its path.
        while (path.size() + 251 + qstrlen("/Dev/Xcode/DerivedData") < PATH_MAX - 1)
            QVERIFY(descend(name250.toLatin1()));
        for (const char *step : {"Dev", "Xcode", "DerivedData"})
            QVERIFY(descend(step));
        // Cuts the 18 bytes of "/Xcode/DerivedData" off again, which leaves the folder to pass on
        // the command line.
        const QByteArray developer = path.left(path.size() - qstrlen("/Xcode/DerivedData"));
        // The item's name and its slash add 201 bytes, which is what takes its path over the limit
        // while its parent stays below.
        QVERIFY(descend(QByteArray(200, 'F')));
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // Gives the file a length of 1 MiB without writing data. The item is therefore not empty,
        // and a size of null in the report means unknown.
        QVERIFY(file >= 0 && ::ftruncate(file, 1 << 20) == 0);
        ::close(file);
        ::close(fd);
        // Guards the set-up: if the item's path fitted after all, the checks that follow would
        // test an ordinary item.
        QVERIFY(path.size() > PATH_MAX);

        const Result r = run({"--json", "--older-than", "30", "--trash", QFile::decodeName(developer)}, freshHome());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        const QJsonArray items = category(result, "derivedData").value("items").toArray();
        QCOMPARE(items.size(), 1);
        QVERIFY(items[0].toObject().value("totalSize").isNull());
        QVERIFY(items[0].toObject().value("modifyDate").isNull());
        // A failed look-up whose date was taken as 0 would make the item seem decades old, and the
        // age filter with --trash would then move it.
        QCOMPARE(result.value("trashed").toArray(), QJsonArray());
        QCOMPARE(result.value("selection").toObject().value("itemsCount").toInteger(), 0);
    }

    // A folder given relative to the working folder is made absolute once,
    // links kept and "." and ".." taken by name, so the paths shown stay
    // recognisable and the Trash, which needs whole paths, can move them.
    void relativeFolder_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain name") << "RelDev1";
        QTest::newRow("dots and a trailing slash") << "./Projects/../RelDev2/";
    }
    void relativeFolder()
    {
        QFETCH(QString, argument);
        // Takes the last two parts and drops the slash between them. "./Projects/../RelDev2/" ends
        // in the parts "RelDev2" and an empty one, which gives "RelDev2"; "RelDev1" has a single
        // part and stays as it is.
        const QString name = argument.section('/', -2, -1).remove('/');
        const QString developer = m_dir.filePath(name);
        Fixture::writeFile(developer + "/Xcode/Archives/2026-01-01/A.xcarchive/f", 100);
        // A trailing slash in the argument is kept in the folder shown.
        const QString expectedFolder = argument.endsWith('/') ? developer + '/' : developer;
        const Result r = run({"--json", "--category", "archives", "--trash", argument}, freshHome());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(result.value("developerFolder").toString(), expectedFolder);
        // The moved path is whole and has a single slash after the folder, whether or not the
        // argument ended in one.
        QCOMPARE(result.value("trashed").toArray(), QJsonArray{developer + "/Xcode/Archives/2026-01-01"});
        QVERIFY(!QFile::exists(developer + "/Xcode/Archives/2026-01-01"));
    }

    // A report that could not be written is a failure: one line on standard
    // error and exit status 1, never 0 with nothing written.
    void outputFailures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // standard output closed, else a full disk
        QTest::newRow("JSON on a full disk") << QStringList{"--json"} << false;
        QTest::newRow("paths on a full disk") << QStringList{"--print0"} << false;
        QTest::newRow("text on a full disk") << QStringList{} << false;
        QTest::newRow("help on a full disk") << QStringList{"--help"} << false;
        QTest::newRow("JSON on a closed output") << QStringList{"--json"} << true;
    }
    void outputFailures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        if (!closed && !QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full here");
        // With neither a copy of the report nor a changed user, run() sets no child modifier of
        // its own, so the one set here remains in force.
        const Result r = run(arguments + QStringList{m_developer}, freshHome(), {},
                             [closed](QProcess &process, QProcessEnvironment &) {
                                 // One case closes descriptor 1 in the child just before the
                                 // program starts. The other sends output to /dev/full, a Linux
                                 // device on which each write fails as if the disk were full. The
                                 // two give different system errors, checked at the end.
                                 if (closed)
                                     process.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
                                 else
                                     process.setStandardOutputFile("/dev/full");
                             });
        QCOMPARE(r.exitCode, 1);
        // Exactly one line: the failure is reported once, however many writes were tried.
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY2(r.err.startsWith("brushwick-report: the output could not be written: "), r.err.constData());
        QVERIFY2(r.err.contains(closed ? "Bad file descriptor" : "No space left on device"), r.err.constData());
    }

    // Ctrl-C or SIGTERM while an item is being moved: that move is finished
    // (its info file and its item both in the Trash), no other starts, what
    // was moved is printed, and the process ends by the signal. The signal
    // is sent from inside the move (a preloaded rename), so it always
    // arrives there.
    void signalDuringMoves_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("atMove");
        QTest::newRow("SIGINT in the second move") << int(SIGINT) << 2;
        QTest::newRow("SIGTERM in the first move") << int(SIGTERM) << 1;
        QTest::newRow("SIGHUP in the third move") << int(SIGHUP) << 3;
    }
    void signalDuringMoves()
    {
        QFETCH(int, signal);
        QFETCH(int, atMove);
        const QString preload = qEnvironmentVariable("BRUSHWICK_SIGNAL_PRELOAD");
        if (preload.isEmpty())
            QSKIP("BRUSHWICK_SIGNAL_PRELOAD names the preloaded library; run this test through CTest");
        static int n = 0;
        const QString developer = m_dir.filePath(QStringLiteral("Signalled%1").arg(++n));
        const QStringList archives{"2026-01-01", "2026-01-02", "2026-01-03", "2026-01-04"};
        // The sizes fall from 4000 to 3700 bytes, so the list from large to small, which is the
        // order of the moves, equals the order of the dates. The folder moved in step 2 is thus
        // known to be 2026-01-02.
        for (qsizetype i = 0; i < archives.size(); ++i)
            Fixture::writeFile(developer + "/Xcode/Archives/" + archives[i] + "/f", 4000 - 100 * i);
        const QString home = freshHome();
        const Result r =
            run({"--json", "--category", "archives", "--trash", developer}, home, {},
                [&](QProcess &, QProcessEnvironment &env) {
                    env.insert("LD_PRELOAD", preload);
                    // The value is the signal's number and the move it belongs to: "2:2" for
                    // SIGINT in the second move, "15:1" for SIGTERM in the first.
                    env.insert("BRUSHWICK_SIGNAL_ON_RENAME", QStringLiteral("%1:%2").arg(signal).arg(atMove));
                                 // A preloaded library comes before the sanitizer's runtime.
                    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
                });
        QCOMPARE(r.signal, signal);
        QVERIFY2(r.err.contains("stopped by signal"), r.err.constData());
        // The moves up to the signalled one, whole; the rest untouched.
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        // The signalled move counts as done. With the signal in move 3, three archives are in the
        // Trash and the fourth has not been touched.
        QCOMPARE(result.value("trashed").toArray().size(), atMove);
        const QString trash = home + "/.local/share/Trash";
        QStringList files = QDir(trash + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList infos = QDir(trash + "/info").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Each item in "files" has a record of the same name plus ".trashinfo" in "info". With the
        // ending cut off, both lists must be equal; an extra name on either side would be a move
        // left half done.
        for (QString &info : infos)
            info.chop(int(qstrlen(".trashinfo")));
        // QDir lists by name, which for these dates is also the order of the moves, so the first
        // `atMove` names can be compared directly.
        QCOMPARE(files, archives.first(atMove));
        QCOMPARE(infos, files);
        for (qsizetype i = atMove; i < archives.size(); ++i)
            QVERIFY(QFile::exists(developer + "/Xcode/Archives/" + archives[i] + "/f"));
    }

    void oddNamesPassThrough()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path() + "/Xcode/DerivedData/");
        Fixture::makeDir(dir.filePath("Xcode/DerivedData"));
        // One name with markup characters, a line break and a letter beyond ASCII in valid UTF-8.
        // Each could be altered by an output that treats names as rich text or as single lines.
        QVERIFY(::mkdir((base + "<b>x&amp;<i>\nline \xc3\xa9").constData(), 0755) == 0);
        QVERIFY(::mkdir((base + "bad\xff").constData(), 0755) == 0);
        const Result r = run({"--json", dir.path()}, freshHome());
        QCOMPARE(r.exitCode, 0);
        // In JSON only the line break is escaped; the markup and the letter stay as they are.
        QVERIFY2(r.out.contains("\"<b>x&amp;<i>\\nline \xc3\xa9\""), r.out.constData());
        // The byte that is not UTF-8 is kept as an escape, never replaced.
        QVERIFY2(r.out.contains("\"bad\\udcff\""), r.out.constData());
        // These three bytes are the UTF-8 form of U+FFFD, the character a lossy conversion puts in
        // place of bytes it cannot read.
        QVERIFY(!r.out.contains("\xef\xbf\xbd"));

        const Result text = run({dir.path()}, freshHome());
        // In the text output the line break is shown as a backslash and n, so each item stays on
        // one row.
        QVERIFY(text.out.contains("<b>x&amp;<i>\\nline"));
        QVERIFY(text.out.contains("bad\\xff"));
        // QTemporaryDir cannot remove a name that is not UTF-8.
        QVERIFY(::rmdir((base + "bad\xff").constData()) == 0);
    }

    // A folder named on the command line, or a home, whose bytes are not
    // UTF-8 is found as it is. QProcess would re-encode such arguments, so
    // a shell hands the bytes on.
    void pathsThatAreNotUtf8_data()
    {
        QTest::addColumn<bool>("viaHome");
        QTest::newRow("folder argument") << false;
        QTest::newRow("home folder") << true;
    }
    void pathsThatAreNotUtf8()
    {
        QFETCH(bool, viaHome);
        // Removed by bytes, names that are not UTF-8 included.
        Fixture::SharedTempDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        // The byte 0xE9 followed by a plain letter is not valid UTF-8, so a conversion to text and
        // back that is not made for such names would lose it.
        const QByteArray root = QFile::encodeName(dir.path()) + "/D\xe9v";
        const QByteArray developer = viaHome ? root + "/Library/Developer" : root;
        // Made by bytes: Qt's own file names cannot spell these.
        QByteArray folder = root;
        QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        // The folders are made one level at a time. In the home case the developer folder lies in
        // Library/Developer, where the report looks when no folder is given.
        for (const QByteArray &part : (viaHome ? QByteArrayList{"Library", "Developer"} : QByteArrayList{})
                                          + QByteArrayList{"Xcode", "DerivedData", "P1"}) {
            folder += '/' + part;
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        }
        const int fd = ::open((folder + "/f").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, QByteArray(1000, 'x').constData(), 1000), ssize_t(1000));
        ::close(fd);

        QString octal;
        // Each byte becomes a backslash and three octal digits: 'D' gives \104 and 0xE9 gives
        // \351. The cast to uchar keeps bytes above 127 from turning negative. Since the script
        // then holds only digits and backslashes for the path, blanks or quotes in it cannot
        // disturb the shell.
        for (const char c : root)
            octal += QString::asprintf("\\%03o", unsigned(uchar(c)));
        // printf in the shell turns the escapes back into the bytes. $0 is the first argument
        // after the script, here the report's path, and exec replaces the shell, so the exit
        // status read below is the report's own.
        const QString script = viaHome ? QStringLiteral("HOME=$(printf '%1') exec \"$0\" --json").arg(octal)
                                       : QStringLiteral("exec \"$0\" --json \"$(printf '%1')\"").arg(octal);
        // run() is not used here, because it takes the home and the arguments as text, which is
        // what this test must avoid. The settings still go to a fresh home, so no stored folder or
        // pin interferes.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", freshHome() + "/.config");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, m_report});
        QVERIFY(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QJsonObject report = QJsonDocument::fromJson(out).object();
        // The escape for the byte 0xE9 comes back as the same lone surrogate.
        QCOMPARE(report.value("developerFolder").toString(), PathCodec::decode(viaHome ? developer + '/' : developer));
        // The 1000 bytes of the one file show that the folder was not only named correctly but
        // also opened and measured.
        QCOMPARE(report.value("totalSize").toInteger(), 1000);
    }

    // What the command line asks for, before anything is analysed.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // expected in stdout (exit 0) or stderr (exit 2)

        const QString version = "brushwick-report " BRUSHWICK_VERSION "\n";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << version;
        // The unknown option wins over -v: the whole command line is checked before any part of it
        // is carried out.
        QTest::newRow("unknown option beside -v") << QStringList{"-v", "--bogus"} << 2 << "Unknown option";
        QTest::newRow("-v alone") << QStringList{"-v"} << 0 << version;
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Exit status";
        // Qt's command line parser can add an option of this name; it is refused here like any
        // unknown option.
        QTest::newRow("--help-all is Qt's") << QStringList{"--help-all"} << 2 << "Unknown option 'help-all'";
        QTest::newRow("-h lists every option") << QStringList{"-h"} << 0 << "--older-than <DAYS>";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "Unknown option 'bogus'";
        QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << "only one developer folder";
        QTest::newRow("missing value") << QStringList{"--category"} << 2 << "Missing value after '--category'";
        // A name close to a real one, "deviceSupport", is refused rather than guessed at.
        QTest::newRow("unknown category") << QStringList{"--category", "iosDeviceSupport", m_developer} << 2
                                          << "unknown category \"iosDeviceSupport\"";
        // The value starts with a dash and is still read as the value of --older-than, so the
        // message is about the number and not about an unknown option "3".
        QTest::newRow("days not a number") << QStringList{"--older-than", "-3"} << 2 << "whole number of days";
        QTest::newRow("days given twice")
            << QStringList{"--older-than", "3", "--older-than", "4"} << 2 << "--older-than can be given only once";
        // The line break is not trimmed away, and the message shows it escaped, which keeps the
        // message on one line.
        QTest::newRow("days with a trailing newline") << QStringList{"--older-than", "30\n"} << 2 << "not \"30\\n\"";
        // These characters are digits by their Unicode class, and a lenient number test would read
        // them as 30. Only the ASCII digits are accepted.
        QTest::newRow("days in fullwidth digits")
            << QStringList{"--older-than", QStringLiteral("\uFF13\uFF10")} << 2 << "whole number of days";
        QTest::newRow("days in Arabic-Indic digits")
            << QStringList{"--older-than", QStringLiteral("\u0663\u0660")} << 2 << "whole number of days";
        // U+212A becomes an ordinary k when lower-cased, so a unit compared without regard to case
        // could pass it as "5K".
        QTest::newRow("size with a Kelvin sign")
            << QStringList{"--larger-than", QStringLiteral("5\u212A")} << 2 << QStringLiteral("not \"5\u212A\"");
        QTest::newRow("size without unit") << QStringList{"--larger-than", "1.5"} << 2 << "not \"1.5\"";
        // Twenty million tera is more than an unsigned 64-bit number can hold (about 18.4 million
        // million million bytes), whether the unit is counted in thousands or in 1024s. It must be
        // refused and not wrap round to a small limit that selects nearly everything.
        QTest::newRow("size too large") << QStringList{"--larger-than", "20000000T"} << 2 << "not \"20000000T\"";
        // An escape sequence from the command line would otherwise act on the terminal when the
        // message is printed.
        QTest::newRow("hostile value escaped") << QStringList{"--larger-than", "\x1b[31m"} << 2 << "not \"\\x1b[31m\"";
        QTest::newRow("trash without filter")
            << QStringList{"--trash", m_developer} << 2
            << "--trash needs a filter that selects items (--category, --older-than, --larger-than, --stale or "
               "--keep-newest)";
        QTest::newRow("keep none") << QStringList{"--keep-newest", "0"} << 2
                                   << "--keep-newest takes a whole number from 1 to 1000000, not \"0\"";
        QTest::newRow("keep a fraction") << QStringList{"--keep-newest=1.5"} << 2 << "not \"1.5\"";
        // One above the largest value allowed, as 0 in an earlier row is one below the smallest.
        QTest::newRow("keep too many") << QStringList{"--keep-newest", "1000001"} << 2 << "not \"1000001\"";
        QTest::newRow("keep given twice")
            << QStringList{"--keep-newest", "2", "--keep-newest", "2"} << 2 << "--keep-newest can be given only once";
        QTest::newRow("keep without a value")
            << QStringList{"--keep-newest"} << 2 << "Missing value after '--keep-newest'";
        QTest::newRow("print0 with json") << QStringList{"--print0", "--json"} << 2 << "cannot be combined";
        QTest::newRow("print0 with trash")
            << QStringList{"--print0", "--trash", "--stale"} << 2 << "cannot be combined";
        QTest::newRow("folder does not exist")
            << QStringList{m_dir.filePath("none")} << 2 << m_dir.filePath("none") + " does not exist";
        QTest::newRow("folder is a file") << QStringList{m_developer + "/CoreSimulator/Devices/A1B2/device.plist"} << 2
                                          << "device.plist is not a folder";
        QTest::newRow("no Xcode folder") << QStringList{m_developer + "/CoreSimulator"} << 2
                                         << "holds no folder \"Xcode\"";
        QTest::newRow("pin with a filter")
            << QStringList{"--pin", "Xcode/Archives/A", "--category", "archives"} << 2 << "cannot be combined";
        QTest::newRow("pin with trash") << QStringList{"--pin", "Xcode/Archives/A", "--trash", "--stale"} << 2
                                        << "cannot be combined with a filter, --trash or --print0";
        QTest::newRow("pins with print0") << QStringList{"--pins", "--print0"} << 2 << "cannot be combined";
        QTest::newRow("pin and unpin") << QStringList{"--pin", "Xcode/A", "--unpin", "Xcode/B"} << 2
                                       << "--pin and --unpin cannot be combined";
        // An absolute path to an existing folder that belongs to another developer folder, so the
        // refusal rests on where the path lies and not on whether it exists.
        QTest::newRow("pin outside the folder")
            << QStringList{"--pin", m_dir.filePath("Selectable/Xcode/Archives"), m_developer} << 2
            << "the path does not lie inside the developer folder " + m_developer;
        QTest::newRow("pin the folder itself")
            << QStringList{"--pin", m_developer + "/", m_developer} << 2 << "is the developer folder itself";
        // The path is refused because of its components; it is not first resolved and then judged
        // by where it ends up.
        QTest::newRow("pin with \"..\"") << QStringList{"--pin", "Xcode/../../Selectable", m_developer} << 2
                                         << "holds a \".\" or \"..\" component";
        QTest::newRow("unpin an empty path")
            << QStringList{"--unpin", ""} << 2 << "cannot unpin \"\": the path is empty";
        QTest::newRow("plan without a filter") << QStringList{"--plan", m_dir.filePath("p.json"), m_developer} << 2
                                               << "--plan needs a filter that selects items";
        // In this and the next rows p.json does not exist. The message is about the combination of
        // options, which shows that options are checked before the file is opened.
        QTest::newRow("plan with trash") << QStringList{"--plan", "p.json", "--stale", "--trash"} << 2
                                         << "--plan writes what would move";
        QTest::newRow("apply with a filter")
            << QStringList{"--apply", "p.json", "--stale"} << 2 << "--apply moves the plan's items as planned";
        QTest::newRow("apply with trash") << QStringList{"--apply", "p.json", "--trash", "--stale"} << 2
                                          << "--apply moves the plan's items as planned";
        QTest::newRow("plan age without apply")
            << QStringList{"--max-plan-age", "2", "--stale"} << 2 << "--max-plan-age goes with --apply only";
        QTest::newRow("plan age of none") << QStringList{"--apply", "p.json", "--max-plan-age", "0"} << 2
                                          << "--max-plan-age takes a whole number of hours";
        QTest::newRow("apply a missing file")
            << QStringList{"--apply", m_dir.filePath("none.json")} << 2 << "none.json cannot be read";
        QTest::newRow("apply a folder") << QStringList{"--apply", m_dir.path()} << 2 << "is not a file";
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        const Result r = run(arguments, freshHome());
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QVERIFY2(QString::fromUtf8(r.out).contains(output), r.out.constData());
            QVERIFY(r.err.isEmpty());
        } else {
            // A refused command line prints nothing on standard output and one line on standard
            // error. Counting the line breaks also proves that a break inside a quoted value was
            // escaped.
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.err.startsWith("brushwick-report: ") && r.err.count('\n') == 1, r.err.constData());
            QVERIFY2(QString::fromUtf8(r.err).contains(output), r.err.constData());
        }
    }

    // A plan moves exactly what was planned: an item that is no longer the
    // object that was planned is skipped with its reason and left as it is
    // now, and the others still move.
    void planThenApply_data()
    {
        // Names the change made to Old-1 between planning and applying. Old-2 is left alone in
        // every row, so it must move each time, whatever happened to its neighbour.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unchanged") << "" << "";
        QTest::newRow("replaced") << "replace" << "it changed since it was analysed";
        QTest::newRow("renamed") << "rename" << "No such file or directory";
        QTest::newRow("grown") << "grow" << "it was modified since it was planned";
        QTest::newRow("swapped for a link") << "link" << "it changed since it was analysed";
        QTest::newRow("pinned since") << "pin" << "it is pinned";
    }
    void planThenApply()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        const QString derived = developer + "/Xcode/DerivedData/";
        for (const char *name : {"Old-1", "Old-2", "New-3"})
            Fixture::writeFile(derived + name + "/f", 100);
        // Old-1 and Old-2 pass the 30 day filter, New-3 keeps today's date and does not, so the
        // plan holds two items. The files are written before the dates are set, as writing would
        // renew them.
        setAge(derived + "Old-1", 40);
        setAge(derived + "Old-2", 50);
        const QString home = freshHome();
        const QString plan = dir.filePath("old.json");

        Result r = run({"--json", "--older-than", "30", "--plan", plan, developer}, home);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("plan written to " + plan.toUtf8() + ": 2 items"), r.err.constData());
        const QJsonObject dry = QJsonDocument::fromJson(r.out).object().value("cleanUp").toObject();
        QCOMPARE(dry.value("dryRun"), QJsonValue(true));
        // Writing a plan is a dry run: both planned items are still in place.
        QVERIFY(QFile::exists(derived + "Old-1") && QFile::exists(derived + "Old-2"));
        // Meanwhile a new old item comes: the plan does not know it, so it stays.
        Fixture::writeFile(derived + "Later-4/f", 10);
        setAge(derived + "Later-4", 60);

        const QString target = derived + "Old-1";
        if (change == "replace") {
            // Made before the old one goes, so that it cannot get its inode back.
            Fixture::writeFile(target + ".new/f", 100);
            QVERIFY(QDir(target).removeRecursively());
            QVERIFY(QDir().rename(target + ".new", target));
            // Size and age are the same as before, so only the folder's identity can give the
            // exchange away.
            setAge(target, 40);
        } else if (change == "rename") {
            QVERIFY(QDir().rename(target, derived + "Moved-5"));
        } else if (change == "grow") {
            // A new entry changes the folder's modification time while it remains the same folder,
            // which leads to a different reason from the one for a replaced folder.
            Fixture::writeFile(target + "/more", 5000);
        } else if (change == "link") {
            // The link leads to the very folder that was planned, now elsewhere. Following it
            // would find the right object in the wrong place, so the link must be noticed as such.
            QVERIFY(QDir().rename(target, dir.filePath("elsewhere")));
            QVERIFY(QFile::link(dir.filePath("elsewhere"), target));
        } else if (change == "pin") {
            // Pins are stored in the home, so the later --apply with the same home sees a pin that
            // did not exist when the plan was made.
            QCOMPARE(run({"--pin", "Xcode/DerivedData/Old-1", developer}, home).exitCode, 0);
        }
        // Records the item after the change, so the comparison below shows that --apply left it as
        // it found it.
        const QList<QByteArray> before = change.isEmpty() ? QList<QByteArray>{} : Fixture::treeOf(target.toUtf8());

        r = run({"--json", "--apply", plan}, home);
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(result.value("schemaVersion").toInteger(), 2);
        QCOMPARE(result.value("plan").toObject().value("itemsCount").toInteger(), 2);
        if (change.isEmpty()) {
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(names(result.value("trashed").toArray()), (QStringList{"Old-2", "Old-1"}));
            QVERIFY(!QFile::exists(target));
        } else {
            // Status 5 means that items were passed over because they no longer matched. It
            // differs from 3, which trash() expects when a move was tried and failed.
            QCOMPARE(r.exitCode, 5);
            QCOMPARE(names(result.value("trashed").toArray()), QStringList{"Old-2"});
            const QJsonArray skipped = result.value("trashSkipped").toArray();
            QCOMPARE(skipped.size(), 1);
            QCOMPARE(skipped[0].toObject().value("path").toString(), target);
            QVERIFY2(skipped[0].toObject().value("error").toString().contains(reason),
                     qPrintable(skipped[0].toObject().value("error").toString()));
            QVERIFY2(r.err.contains(reason.toUtf8()), r.err.constData());
            // Left exactly as it is now.
            QCOMPARE(Fixture::treeOf(target.toUtf8()), before);
        }
        QCOMPARE(result.value("cleanUp").toObject().value("skipped").toObject().value("itemsCount").toInteger(),
                 change.isEmpty() ? 0 : 1);
        QVERIFY(!QFile::exists(derived + "Old-2"));
        QVERIFY(QFile::exists(home + "/.local/share/Trash/files/Old-2/f"));
        QVERIFY(QFile::exists(derived + "New-3/f") && QFile::exists(derived + "Later-4/f"));
        // What was moved aside by the test must not be followed: neither the renamed folder nor
        // the target of the link may end up in the Trash.
        if (change == "rename" || change == "link")
            QVERIFY(QFile::exists(change == "rename" ? derived + "Moved-5/f" : dir.filePath("elsewhere/f")));

        // The same plan again: everything in it has gone, nothing else moves.
        r = run({"--apply", plan}, home);
        // Old-2 has gone, so at least one planned item is skipped again and the status is 5, also
        // in the row where both moved the first time. New-3 and Later-4 show that an old plan does
        // not take in other items.
        QCOMPARE(r.exitCode, 5);
        QVERIFY(QFile::exists(derived + "New-3/f") && QFile::exists(derived + "Later-4/f"));
    }

    // Another folder exchanged into the item's place just before the move
    // (as a build tool replacing a folder in place does): the move takes it,
    // finds it is not the object checked, puts it back, and the item is
    // skipped as changed. Nothing moves, both folders are where the exchange
    // left them, and the summary line and the status say so.
    void exchangeJustBeforeTheMove_data()
    {
        QTest::addColumn<bool>("planned");
        QTest::newRow("--trash") << false;
        QTest::newRow("--apply") << true;
    }
    void exchangeJustBeforeTheMove()
    {
        QFETCH(bool, planned);
        const QString preload = qEnvironmentVariable("BRUSHWICK_SIGNAL_PRELOAD");
        if (preload.isEmpty())
            QSKIP("BRUSHWICK_SIGNAL_PRELOAD names the preloaded library; run this test through CTest");
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        const QString item = developer + "/Xcode/DerivedData/Old-1";
        const QString other = dir.filePath("Unplanned");
        // Same layout, different text: the content tells at the end which folder stands in which
        // place.
        Fixture::writeFile(item + "/f", QByteArray("planned"));
        Fixture::writeFile(other + "/f", QByteArray("unplanned"));
        setAge(item, 40);
        const QString home = freshHome();
        const QString plan = dir.filePath("p.json");
        QStringList arguments{"--older-than", "30", "--trash", developer};
        if (planned) {
            // The plan is made without the preloaded library, so the exchange cannot happen before
            // --apply runs.
            QCOMPARE(run({"--older-than", "30", "--plan", plan, developer}, home).exitCode, 0);
            arguments = QStringList{"--apply", plan};
        }
        const Result r = run(arguments, home, {}, [&](QProcess &, QProcessEnvironment &env) {
            env.insert("LD_PRELOAD", preload);
            // Asks the preloaded library to act on the first rename. By then the report has
            // finished checking the item, so only a check after the move can notice the exchange.
            env.insert("BRUSHWICK_EXCHANGE_ON_RENAME", "1");
            env.insert("BRUSHWICK_EXCHANGE_A", item);
            env.insert("BRUSHWICK_EXCHANGE_B", other);
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        });
        QCOMPARE(r.exitCode, 5);
        // The whole message is compared, curly quotes included. Its wording depends on the
        // command: "no longer as planned" for --apply and "no longer as analysed" for --trash.
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains(QStringLiteral("brushwick-report: skipped, no longer as %1: The item \u201c%2\u201d "
                                             "couldn\u2019t be moved to the Trash: it changed since it was analysed.\n")
                                  .arg(planned ? "planned" : "analysed", item)),
                 qPrintable(err));
        QVERIFY2(err.endsWith("brushwick-report: summary: moved 0 items (0B), skipped 1, failed 0\n"), qPrintable(err));
        QVERIFY(!err.contains("brushwick-report: moved to the Trash:"));
        // The exchange itself is not undone: the item's place holds the other folder and the other
        // place holds the item, as a build tool's replacement would leave them.
        QCOMPARE(Fixture::readBytes((item + "/f").toUtf8()), QByteArray("unplanned"));
        QCOMPARE(Fixture::readBytes((other + "/f").toUtf8()), QByteArray("planned"));
        const QDir trash(home + "/.local/share/Trash");
        // An empty list shows that the folder taken by mistake was put back and no copy stayed in
        // the Trash.
        QCOMPARE(QDir(trash.filePath("files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
#if !defined(BRUSHWICK_PORTABLE)
        // The system's own Trash there keeps its records as it likes.
        QCOMPARE(QDir(trash.filePath("info")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
#endif
    }

    // A plan goes only where a file or nothing stands: a folder of that name
    // stays as it is, and the exit status says the plan was not written.
    void planNotWrittenOverAFolder()
    {
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/DerivedData/Old-1/f", 100);
        Fixture::writeFile(dir.filePath("taken/keep"), 1);
        // The item is selected and would go into the plan, so the failure comes from the
        // destination alone.
        const Result r = run({"--category", "derivedData", "--plan", dir.filePath("taken"), developer}, freshHome());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(dir.filePath("taken").toUtf8() + " is not a file\n"), r.err.constData());
        QVERIFY(!r.err.contains("plan written"));
        // Hidden entries are listed too, so a temporary file left behind in the folder would be
        // noticed.
        QCOMPARE(QDir(dir.filePath("taken")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"keep"});
        QVERIFY(QFile::exists(developer + "/Xcode/DerivedData/Old-1/f"));
    }

    // A plan file that is not one, or not for now and here, moves nothing.
    void planRefused_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << "truncate" << QStringList{} << "is no plan that can be used: it is not JSON";
        QTest::newRow("another version") << "version" << QStringList{} << "is no plan that can be used";
        QTest::newRow("a path escaping the folder") << "escape" << QStringList{} << "is no plan that can be used";
        QTest::newRow("a duplicate entry") << "duplicate" << QStringList{} << "is no plan that can be used";
        QTest::newRow("the whole Xcode folder")
            << "above" << QStringList{} << "/Xcode) is not where an analysis lists the items of \"derivedData\"";
        QTest::newRow("a folder that is no developer folder")
            << "not developer" << QStringList{} << "is not a developer folder: it holds no folder \"Xcode\"";
        // The "age" edit dates the plan 30 hours back, which is beyond the limit used when none is
        // given. The next row raises the limit to 31 hours, and the same plan is then applied.
        QTest::newRow("too old") << "age" << QStringList{} << "cannot be applied: it was made at";
        QTest::newRow("old, but allowed") << "age" << QStringList{"--max-plan-age", "31"} << "";
        // OTHER stands for a folder whose path is not known until the test runs; it is replaced
        // there by a second valid developer folder.
        QTest::newRow("another folder") << "" << QStringList{"OTHER"} << "it was made for another developer folder";
    }
    void planRefused()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        const QString item = developer + "/Xcode/DerivedData/Old-1";
        Fixture::writeFile(item + "/f", 100);
        Fixture::writeFile(dir.filePath("Outside/f"), 100);
        Fixture::makeDir(dir.filePath("Other/Xcode"));
        setAge(item, 40);
        const QString home = freshHome();
        const QString plan = dir.filePath("p.json");
        // Starts from a plan the report wrote itself, so each refusal comes from the one edit made
        // below and not from a badly imitated file.
        QCOMPARE(run({"--older-than", "30", "--plan", plan, developer}, home).exitCode, 0);
        QByteArray text = Fixture::readBytes(plan.toUtf8());
        QVERIFY(text.contains("Old-1"));
        if (edit == "truncate") {
            text.chop(10);
        } else if (edit == "version") {
            // This and the following replacements look for the exact text the report writes. If
            // its spacing changed, an edit would find nothing, the plan would be applied, and the
            // test would fail at the exit status.
            text.replace("\"version\": 1", "\"version\": 2");
        } else if (edit == "escape") {
            text.replace("Xcode/DerivedData/Old-1", "Xcode/../../Outside");
        } else if (edit == "above") {
            text.replace("Xcode/DerivedData/Old-1", "Xcode");
        } else if (edit == "not developer") {
            // The folder must exist, or the plan would be refused because the folder is missing.
            // "Xcode-not" is there to show that a similar name does not pass for Xcode.
            Fixture::writeFile(dir.filePath("NoXcode/Xcode-not/DerivedData/Old-1/f"), 1);
            text.replace("/Dev", "/NoXcode");
        } else if (edit == "duplicate") {
            // Copies the first entry, from its opening brace to the first closing one, and inserts
            // it again after a comma. The result is valid JSON, so the refusal is about the
            // repetition. This relies on an entry having no braces inside.
            const qsizetype start = text.indexOf("{\"path\"");
            const qsizetype end = text.indexOf('}', start) + 1;
            text.insert(end, ", " + text.mid(start, end - start));
        } else if (edit == "age") {
            const QByteArray created =
                QDateTime::currentDateTimeUtc().addSecs(-30 * 3600).toString("yyyy-MM-ddThh:mm:ss.zzzZ").toUtf8();
            // The 12 characters skipped are the key, the colon, the blank and the opening quote.
            // The new time is written over as many characters as it has itself, 24, so the stored
            // time must have that same form.
            const qsizetype at = text.indexOf("\"created\": \"") + 12;
            text.replace(at, created.size(), created);
        }
        Fixture::writeFile(plan, text);
        for (QString &argument : extra)
            argument.replace("OTHER", dir.filePath("Other"));

        const Result r = run(QStringList{"--apply", plan} + extra, home);
        // An empty message marks the row in which the plan is accepted, so the item must be gone
        // and the checks for a refusal do not apply.
        if (message.isEmpty()) {
            QCOMPARE(r.exitCode, 0);
            QVERIFY(!QFile::exists(item));
            return;
        }
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY(QFile::exists(item + "/f") && QFile::exists(dir.filePath("Outside/f")));
        // The Trash folder has not even been created, so the refusal came before any move was
        // prepared.
        QVERIFY(!QFile::exists(home + "/.local/share/Trash/files"));
    }

    // A folder the user may not read is named as such, not as missing.
    void unreadableFolderArgument()
    {
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath("Dev");
        Fixture::makeDir(developer + "/Xcode");
        // Execute without read lets the user pass through the folder and reach Xcode by name, but
        // not list it. The error must therefore speak of reading and not claim that the folder or
        // its Xcode folder is missing.
        QVERIFY(
            QFile::setPermissions(developer, QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        const QString report = unprivilegedCopy(dir);
        if (report.isEmpty() && ::access(QFile::encodeName(developer).constData(), R_OK) == 0)
            QSKIP("folder permissions do not hold for this user");
        // The shared folder itself serves as the home, since the unprivileged user can enter it
        // and the run stores nothing.
        const Result r = run({developer}, dir.path(), report);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains("Dev cannot be read (Permission denied)"), r.err.constData());
    }

    // Each filter alone and combined; the selection keeps list order, and
    // the categories' totals stay those of the whole run.
    void selection_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("selected");

        QTest::newRow("category") << QStringList{"--category", "archives"} << QStringList{"2026-01-02", "2026-01-03"};
        // Naming a category twice adds nothing, and the order given does not matter: build folders
        // come before archives, as in the report, and by size within each category.
        QTest::newRow("two categories") << QStringList{"--category",  "archives",   "--category",
                                                       "derivedData", "--category", "archives"}
                                        << QStringList{"Bare-5",     "Gone-2",       "Present-1",  "Linked-3",
                                                       "Dangling-4", "Binary-7",     "Damaged-6",  "Number-8",
                                                       "Relative-9", "Unmounted-10", "2026-01-02", "2026-01-03"};
        QTest::newRow("older than") << QStringList{"--older-than", "30"} << QStringList{"Gone-2", "2026-01-02"};
        QTest::newRow("older than a few days")
            << QStringList{"--older-than", "5"} << QStringList{"Gone-2", "Present-1", "2026-01-02"};
        QTest::newRow("larger than") << QStringList{"--larger-than", "1M"} << QStringList{"Bare-5", "2026-01-02"};
        // 2097152 bytes is exactly the size of Bare-5 and of the larger archive. Both are
        // selected, so the limit itself is included.
        QTest::newRow("larger than bytes")
            << QStringList{"--larger-than", "2097152"} << QStringList{"Bare-5", "2026-01-02"};
        // Shows that fractions and small unit letters are accepted, and that a filter which
        // selects nothing is not an error.
        QTest::newRow("larger than everything") << QStringList{"--larger-than", "1.5g"} << QStringList{};
        // Only items whose project is known to be missing. Bare-5, Damaged-6, Number-8, Relative-9
        // and Unmounted-10 have an unknown state and are left out.
        QTest::newRow("stale") << QStringList{"--stale"} << QStringList{"Gone-2", "Dangling-4", "Binary-7"};
        QTest::newRow("stale and old") << QStringList{"--stale", "--older-than", "30"} << QStringList{"Gone-2"};
        // Different filters must all agree on an item. Archives have no project state, so nothing
        // passes both.
        QTest::newRow("stale elsewhere") << QStringList{"--stale", "--category", "archives"} << QStringList{};
        QTest::newRow("category, age and size")
            << QStringList{"--category", "archives", "--older-than", "30", "--larger-than", "1K"}
            << QStringList{"2026-01-02"};
    }
    void selection()
    {
        QFETCH(QStringList, filters);
        QFETCH(QStringList, selected);
        // A run without filters serves as the reference: its totals must not change when a
        // selection is made.
        const Result all = run({"--json", m_selectable}, freshHome());
        QCOMPARE(all.exitCode, 0);
        const QJsonObject whole = QJsonDocument::fromJson(all.out).object();
        QVERIFY(whole.contains("selection") && whole.value("selection").isNull());

        const Result r = run(QStringList{"--json"} + filters + QStringList{m_selectable}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(report.value("totalSize"), whole.value("totalSize"));
        QCOMPARE(category(report, "archives").value("totalSize"), category(whole, "archives").value("totalSize"));
        const QJsonObject selection = report.value("selection").toObject();
        const QJsonArray paths = selection.value("paths").toArray();
        // Items of equal size may come in either order; ours differ.
        QCOMPARE(names(paths), selected);
        QCOMPARE(selection.value("itemsCount").toInteger(), selected.size());
        qint64 total = 0;
        for (const auto &c : report.value("categories").toArray()) {
            for (const auto &item : c.toObject().value("items").toArray()) {
                // The expected size is added up from the report's own list of items, so the
                // selection and the list have to agree with each other.
                if (paths.contains(item.toObject().value("path")))
                    total += item.toObject().value("totalSize").toInteger();
            }
        }
        QCOMPARE(selection.value("totalSize").toInteger(), total);
        // Without --trash it says what a clean-up would do, and that it did nothing.
        QCOMPARE(report.value("schemaVersion").toInteger(), 2);
        const QJsonObject cleanUp = report.value("cleanUp").toObject();
        QCOMPARE(cleanUp.value("dryRun"), QJsonValue(true));
        QCOMPARE(cleanUp.value("destination"), QJsonValue("trash"));
        QCOMPARE(cleanUp.value("wouldMove").toObject(),
                 (QJsonObject{{"itemsCount", selected.size()}, {"totalSize", total}}));
        QVERIFY(whole.value("cleanUp").isNull());

        // The text output adds the same selection, in the same rows.
        const Result text = run(filters + QStringList{m_selectable}, freshHome());
        QCOMPARE(text.exitCode, 0);
        const QString out = QString::fromUtf8(text.out);
        // Built from the computed numbers, for example "Selected", a size, and "1 item" or "2
        // items". An empty selection must print a heading too, with 0 items.
        const QString heading = QStringLiteral("\nSelected  %1  %2 %3\n")
                                    .arg(formatSize(quint64(total)), QString::number(selected.size()),
                                         selected.size() == 1 ? "item" : "items");
        QVERIFY2(out.contains(heading), qPrintable(out));
        // Everything after the heading belongs to the selection, which is therefore the last part
        // of the text output. The closing sentence is taken off first, and what is left must be
        // one row for each selected item.
        QStringList rows = out.mid(out.indexOf(heading) + heading.size()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.takeLast(),
                 QStringLiteral("Would move %1 %2, %3, to the Trash (nothing is moved without --trash)")
                     .arg(QString::number(selected.size()), selected.size() == 1 ? "item" : "items",
                          formatSize(quint64(total))));
        QCOMPARE(rows.size(), selected.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i].endsWith("  " + selected[i]), qPrintable(rows[i]));
    }

    // What a build folder's info.plist tells about its project.
    void staleness_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QJsonValue>("workspacePath");
        // Three answers are possible: true when the project is known to be missing, false when it
        // is there, and null when that cannot be told. Null must not be treated as stale, since
        // stale items are offered for moving.
        QTest::addColumn<QJsonValue>("stale");
        const QString gone = m_dir.filePath("Projects/Deleted.xcworkspace");
        QTest::newRow("present") << "Present-1" << QJsonValue(m_dir.filePath("Projects/Present.xcodeproj"))
                                 << QJsonValue(false);
        QTest::newRow("missing") << "Gone-2" << QJsonValue(gone) << QJsonValue(true);
        QTest::newRow("link to a present path")
            << "Linked-3" << QJsonValue(m_dir.filePath("Projects/Link.xcodeproj")) << QJsonValue(false);
        QTest::newRow("link to nothing") << "Dangling-4" << QJsonValue(m_dir.filePath("Projects/Dangling.xcodeproj"))
                                         << QJsonValue(true);
        QTest::newRow("no info.plist") << "Bare-5" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
        QTest::newRow("damaged") << "Damaged-6" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
        QTest::newRow("binary") << "Binary-7" << QJsonValue(gone) << QJsonValue(true);
        QTest::newRow("not a string") << "Number-8" << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
        // The path is passed on as it was read, while its state is null: what the info.plist says
        // is shown even when it cannot be judged.
        QTest::newRow("relative path") << "Relative-9" << QJsonValue("Projects/Present.xcodeproj")
                                       << QJsonValue(QJsonValue::Null);
        QTest::newRow("volume that is away")
            << "Unmounted-10" << QJsonValue(m_dir.filePath("Offline/Work/App.xcodeproj"))
            << QJsonValue(QJsonValue::Null);
    }
    void staleness()
    {
        QFETCH(QString, item);
        QFETCH(QJsonValue, workspacePath);
        QFETCH(QJsonValue, stale);
        // The report runs in the projects' parent folder: a relative path must
        // not be looked up from there.
        const Result r = run({"--json", m_selectable}, freshHome());
        QCOMPARE(r.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        QJsonObject found;
        for (const auto &value : category(report, "derivedData").value("items").toArray()) {
            // The slash before the name makes the whole last part match and not just its end.
            if (value.toObject().value("path").toString().endsWith("/" + item))
                found = value.toObject();
        }
        QVERIFY(!found.isEmpty());
        // Checked before the values, because a missing member would otherwise be hard to tell from
        // one that is null.
        QVERIFY(found.contains("workspacePath") && found.contains("stale"));
        QCOMPARE(found.value("workspacePath"), workspacePath);
        QCOMPARE(found.value("stale"), stale);
        // Other categories do not have these fields.
        const QJsonObject archive = category(report, "archives").value("items").toArray().first().toObject();
        QVERIFY(!archive.contains("workspacePath") && !archive.contains("stale"));
    }

    // The selected paths byte for byte, each ended by a NUL, for xargs -0.
    void print0()
    {
        Fixture::SharedTempDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        const QByteArray derived = QFile::encodeName(dir.path()) + "/Xcode/DerivedData/";
        Fixture::makeDir(dir.filePath("Xcode/DerivedData"));
        // One name with a line break and one that is not UTF-8: with a line break as the separator
        // the first would read as two paths, and the second must come out without any escape.
        const QList<QByteArray> items = {derived + "two\nlines", derived + "bad\xff", derived + "plain"};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QVERIFY(::mkdir(items[i].constData(), 0755) == 0);
            const int fd = ::open((items[i] + "/f").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            // Gives 3000, 2000 and 1000 bytes. The last lies just below 1K, which is 1024, so the
            // filter takes the first two and the order is fixed.
            const QByteArray content(int(3000 - 1000 * i), 'x');
            QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
            ::close(fd);
        }
        Result r = run({"--print0", "--larger-than", "1K", dir.path()}, freshHome());
        QCOMPARE(r.exitCode, 0);
        // The NUL also follows the last path, so it ends each path and does not merely separate
        // them.
        QCOMPARE(r.out, items[0] + '\0' + items[1] + '\0');
        QVERIFY(r.err.isEmpty());
        // Without a filter: every item.
        r = run({"--print0", dir.path()}, freshHome());
        QCOMPARE(r.out, items[0] + '\0' + items[1] + '\0' + items[2] + '\0');
    }

    // --trash moves the selection one item at a time, as the window does:
    // moved items leave the analysis and the totals follow; an item that
    // cannot be moved stays where it was, and the exit status says so.
    void trash()
    {
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath("Dev");
        const QString movable = developer + "/Xcode/Archives/2026-01-02";
        const QString pinned = developer + "/Xcode/DerivedData/Pinned-1";
        // 20000 bytes is above 16K (16384), so this archive and the pinned folder are selected,
        // while the second archive with 10 bytes is not.
        Fixture::writeFile(movable + "/A.xcarchive/f", 20000);
        Fixture::writeFile(developer + "/Xcode/Archives/2026-01-03/B.xcarchive/f", 10);
        Fixture::writeFile(pinned + "/f", 20000);
        const QString home = dir.filePath("home");
        const QStringList homeFolders = makeHome(home);
        // The build folders' folder cannot be written, so nothing can be moved out of it.
        const QString report = unprivilegedCopy(dir);
        if (!report.isEmpty()) {
            // Moving a folder needs write permission on the folder it leaves, on the one it enters
            // and, as its parent changes, on the folder itself. The tree was created by root, so
            // these are handed over.
            for (const QString &path : homeFolders + QStringList{developer + "/Xcode/Archives", movable})
                QVERIFY(::chown(QFile::encodeName(path).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId)
                        == 0);
        }
        // Without write permission the build folder can still be listed and measured, and so
        // selected; it is the move that fails.
        QVERIFY(::chmod(QFile::encodeName(developer + "/Xcode/DerivedData").constData(), 0555) == 0);
        if (report.isEmpty() && ::access(QFile::encodeName(developer + "/Xcode/DerivedData").constData(), W_OK) == 0)
            QSKIP("folder permissions do not hold for this user");

        const Result r = run({"--json", "--larger-than", "16K", "--trash", developer}, home, report);
        // Status 3: at least one move was tried and failed, although the other succeeded.
        QCOMPARE(r.exitCode, 3);
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(result.value("trashed").toArray(), QJsonArray{movable});
        const QJsonArray failed = result.value("trashFailed").toArray();
        QVERIFY2(failed.size() == 1, r.err.constData());
        QCOMPARE(failed[0].toObject().value("path").toString(), pinned);
        const QJsonObject cleanUp = result.value("cleanUp").toObject();
        QCOMPARE(cleanUp.value("dryRun"), QJsonValue(false));
        QCOMPARE(cleanUp.value("moved").toObject().value("itemsCount").toInteger(), 1);
        QCOMPARE(cleanUp.value("skipped").toObject().value("itemsCount").toInteger(), 0);
        QCOMPARE(cleanUp.value("failed").toObject().value("itemsCount").toInteger(), 1);
        QCOMPARE(result.value("trashSkipped").toArray(), QJsonArray());
        QVERIFY2(failed[0].toObject().value("error").toString().contains("ermission denied"),
                 qPrintable(failed[0].toObject().value("error").toString()));
        // The state after the moves: the moved item left its category, whose
        // total follows; the failed one is still listed and selected.
        const QJsonArray archives = category(result, "archives").value("items").toArray();
        QCOMPARE(archives.size(), 1);
        QCOMPARE(category(result, "archives").value("totalSize"), archives[0].toObject().value("totalSize"));
        // Still 2, because the count tells how many items the analysis found; the list and the
        // total follow the move.
        QCOMPARE(category(result, "archives").value("itemsCount").toInteger(), 2);
        QCOMPARE(category(result, "derivedData").value("items").toArray().size(), 1);
        // What remains selected is exactly what did not move, so a second run with the same filter
        // would try it again.
        QCOMPARE(result.value("selection").toObject().value("paths").toArray(), QJsonArray{pinned});
        const QString err = QString::fromUtf8(r.err);
        QVERIFY2(err.contains("brushwick-report: moved to the Trash: " + movable + "\n"), qPrintable(err));
        QVERIFY2(err.contains("brushwick-report: The item \u201c" + pinned
                              + "\u201d couldn\u2019t be moved to the Trash: Permission denied.\n"),
                 qPrintable(err));

        // Nothing half-done: the pinned folder is whole, the moved one is in the home's Trash.
        QVERIFY(QFile::exists(pinned + "/f"));
        QVERIFY(!QFile::exists(movable));
        QVERIFY(QFile::exists(home + "/.local/share/Trash/files/2026-01-02/A.xcarchive/f"));
        // An independent reader of the same Trash format, where it is installed. It confirms that
        // the record beside the moved folder can be understood and names the original path.
        const QString trashList = QStandardPaths::findExecutable("trash-list");
        if (trashList.isEmpty())
            QSKIP("trash-list (trash-cli) is not installed; the trash was checked by hand above");
        QProcess lister;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.remove("XDG_DATA_HOME");
        lister.setProcessEnvironment(env);
        lister.start(trashList, {});
        QVERIFY(lister.waitForFinished(60000));
        const QString listed = QString::fromUtf8(lister.readAllStandardOutput());
        QVERIFY2(listed.contains(" " + movable + "\n") && !listed.contains(pinned), qPrintable(listed));
    }

    // --keep-newest end to end: the two newest of each platform stay, and
    // so do items dated like the second newest; the rest of the category
    // goes to the Trash, and a second run finds nothing more to move.
    void trashKeepingNewest()
    {
        const QString developer = m_dir.filePath("KeepNewest/Dev");
        const QString ios = developer + "/Xcode/iOS DeviceSupport/";
        const QString watch = developer + "/Xcode/watchOS DeviceSupport/";
        const QString archives = developer + "/Xcode/Archives/";
        // Platform folders, versions and ages in days; equal ages are equal to the second.
        const QList<std::tuple<QString, QString, int>> items = {
            {ios, "16.0", 90},  {ios, "16.1", 60},
            {ios, "16.2", 30},  {ios, "16.4", 10},
            {ios, "17.0", 1},   {watch, "9.0", 50},
            {watch, "9.1", 20}, {watch, "9.2", 20},
            {watch, "9.3", 5},  {archives, "2026-01-02", 300},
        };
        for (const auto &[folder, name, days] : items)
            Fixture::writeFile(folder + name + "/f", 100);
        // Taken once for the whole list: a clock read for each item could move on between 9.1 and
        // 9.2 and break their tie.
        const time_t now = ::time(nullptr);
        for (const auto &[folder, name, days] : items)
            setAge(folder + name, days, now);
        const QString home = freshHome();
        const QStringList arguments{"--json", "--category", "deviceSupport", "--keep-newest",
                                    "2",      "--trash",    developer};

        const Result r = run(arguments, home);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject result = QJsonDocument::fromJson(r.out).object();
        // Items of one size come in the order they were found.
        QStringList trashed = names(result.value("trashed").toArray());
        trashed.sort();
        QCOMPARE(trashed, (QStringList{"16.0", "16.1", "16.2", "9.0"}));
        QCOMPARE(result.value("trashFailed").toArray(), QJsonArray());
        QCOMPARE(result.value("selection").toObject().value("paths").toArray(), QJsonArray());
        QStringList left;
        for (const auto &value : category(result, "deviceSupport").value("items").toArray())
            left << value.toObject().value("path").toString().section('/', -1);
        left.sort();
        // Five are left although the number to keep was 2: two for iOS, and three for watchOS
        // because of the tie.
        QCOMPARE(left, (QStringList{"16.4", "17.0", "9.1", "9.2", "9.3"}));
        for (const char *name : {"16.0", "16.1", "16.2", "9.0"})
            QVERIFY2(QFile::exists(home + "/.local/share/Trash/files/" + name + "/f"), name);
        QVERIFY(QFile::exists(archives + "2026-01-02/f"));

        // The items left are the newest two of each platform again, ties included, so repeating
        // the command is harmless.
        const Result again = run(arguments, home);
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QCOMPARE(QJsonDocument::fromJson(again.out).object().value("trashed").toArray(), QJsonArray());
    }

    // Build folders on a volume of their own: moved items go to that
    // volume's Trash, inside DerivedData. Selecting the whole category again
    // never selects that Trash: the second run finds nothing and succeeds,
    // and the first run's items are still in the Trash.
    void trashOfAMountedCategory()
    {
        // A disk file system: the Trash keeps none on tmpfs, as the desktop does not.
        const QString developer = m_dir.filePath("MountedDerived/Dev");
        const QString derived = developer + "/Xcode/DerivedData";
        // Puts a separate file system at DerivedData for as long as the object lives, so it must
        // stay in scope until the last check. When the machine does not allow that, whyNot() holds
        // the reason and the test is skipped.
        const Fixture::LoopVolume volume(m_dir.filePath("MountedDerived"), derived);
        if (!volume.whyNot().isEmpty())
            QSKIP(qPrintable(volume.whyNot()));
        Fixture::writeFile(derived + "/Shop-abc/Build/f", 30000);
        Fixture::writeFile(derived + "/Tiny-def/Build/f", 100);
        const QString home = freshHome();
        const QStringList arguments{"--json", "--category", "derivedData", "--trash", developer};

        const Result first = run(arguments, home);
        QVERIFY2(first.exitCode == 0, first.err.constData());
        const QJsonObject moved = QJsonDocument::fromJson(first.out).object();
        QCOMPARE(names(moved.value("trashed").toArray()), (QStringList{"Shop-abc", "Tiny-def"}));
        // A move to the home's Trash would have to copy between file systems. The freedesktop.org
        // Trash rules use a folder named after the user's id at the top of the volume instead, and
        // here the top is the category folder itself.
        const QString trash = derived + "/.Trash-" + QString::number(::geteuid());
        QVERIFY(QFile::exists(trash + "/files/Shop-abc/Build/f"));

        // Two further runs, so that a Trash listed as a build folder would show up as an item, a
        // size or a failed move into itself.
        for (int again = 0; again < 2; ++again) {
            const Result next = run(arguments, home);
            QVERIFY2(next.exitCode == 0, next.err.constData());
            const QJsonObject result = QJsonDocument::fromJson(next.out).object();
            QCOMPARE(result.value("trashed").toArray(), QJsonArray());
            QCOMPARE(result.value("trashFailed").toArray(), QJsonArray());
            QCOMPARE(category(result, "derivedData").value("items").toArray(), QJsonArray());
            QCOMPARE(category(result, "derivedData").value("totalSize").toInteger(), 0);
        }
        QVERIFY(QFile::exists(trash + "/files/Shop-abc/Build/f"));
        QVERIFY(QFile::exists(trash + "/files/Tiny-def/Build/f"));
    }

    // Pins live in the user defaults, beside what the application keeps
    // there; the folder for an absolute path is the run's folder, from the
    // defaults when none is given, and a relative path is relative to it,
    // never to the working folder. Names are printed escaped.
    // Reports pinning at the same moment: every pin is kept, none written
    // over by another process's change.
    void concurrentPinsAreAllKept()
    {
        const QString home = freshHome();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        // Held by pointer because a QProcess can be neither copied nor moved, which a growing
        // vector would otherwise require.
        std::vector<std::unique_ptr<QProcess>> processes;
        QStringList expected;
        for (int i = 0; i < 12; ++i) {
            const QString pin = QStringLiteral("Xcode/Archives/Kept-%1").arg(i);
            expected.append(pin);
            // The reference is used only within this round of the loop; the next round may make
            // the vector move its elements.
            auto &process = processes.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(env);
            process->start(m_report, {"--pin", pin, m_developer});
        }
        // Waiting starts after all twelve have been launched, which is what lets their changes to
        // the one settings file overlap.
        for (auto &process : processes) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
        }
        const Result r = run({"--pins", m_developer}, home);
        QCOMPARE(r.exitCode, 0);
        QStringList listed = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        // The order in which the processes reach the file is up to chance, so both lists are
        // sorted before they are compared.
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
    }

    void pinCommands()
    {
        const QString home = freshHome();
        const QString store = home + "/.config/Brushwick/defaults.json";
        Fixture::writeFile(store, QJsonDocument(QJsonObject{{"selectedDeveloperPath", m_selectable}}).toJson());
        // No such folder exists in the developer folder: a pin is a path, and setting one does not
        // need the item to be there.
        const QString odd = "Xcode/DerivedData/two\nlines";

        // The absolute path with its double and trailing slashes is stored as the plain relative
        // path, so later spellings of the same folder find the same pin. No folder is given; it
        // comes from the stored defaults.
        Result r = run({"--pin", m_selectable + "//Xcode/Archives/2026-01-02/"}, home);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, "brushwick-report: pinned: Xcode/Archives/2026-01-02\n");
        r = run({"--pin", odd, "--pin", "Xcode/Archives/2026-01-02", "--pins"}, home);
        QCOMPARE(r.exitCode, 0);
        // Pinning something twice is reported but is no error, and the status stays 0.
        QCOMPARE(r.err, "brushwick-report: pinned: Xcode/DerivedData/two\\nlines\n"
                        "brushwick-report: already pinned: Xcode/Archives/2026-01-02\n");
        QCOMPARE(r.out, "Xcode/Archives/2026-01-02\nXcode/DerivedData/two\\nlines\n");
        r = run({"--pins", "--json"}, home);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        // The JSON gives the name with its real line break, which a program can use, while the
        // text form above shows it escaped.
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("pins").toArray(),
                 (QJsonArray{"Xcode/Archives/2026-01-02", odd}));
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("schemaVersion").toInteger(), 2);
        // What the application keeps there is kept.
        QCOMPARE(QJsonDocument::fromJson(Fixture::readBytes(Fixture::bytesOf(store)))
                     .object()
                     .value("selectedDeveloperPath")
                     .toString(),
                 m_selectable);

        // Every run honours them: the selection passes the pinned archive by,
        // the analysis still lists it.
        r = run({"--json", "--category", "archives"}, home);
        QCOMPARE(r.exitCode, 0);
        QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(names(result.value("selection").toObject().value("paths").toArray()), QStringList{"2026-01-03"});
        QCOMPARE(category(result, "archives").value("items").toArray().size(), 2);

        // The second request finds nothing left to remove. As with pinning twice, this is said and
        // the status is 0.
        r = run({"--unpin", "Xcode/Archives/2026-01-02", "--unpin", "Xcode/Archives/2026-01-02"}, home);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, "brushwick-report: unpinned: Xcode/Archives/2026-01-02\n"
                        "brushwick-report: not pinned: Xcode/Archives/2026-01-02\n");
        r = run({"--pins"}, home);
        QCOMPARE(r.out, "Xcode/DerivedData/two\\nlines\n");
    }

    // --trash passes a pinned item by and moves its neighbour; once
    // unpinned, it goes too. Pins alone never make --trash legal.
    void trashPassesPinnedItemsBy()
    {
        const QString developer = m_dir.filePath("PinnedDev");
        const QString kept = developer + "/Xcode/Archives/2026-01-02";
        const QString other = developer + "/Xcode/Archives/2026-01-03";
        Fixture::writeFile(kept + "/A.xcarchive/f", 100);
        Fixture::writeFile(other + "/B.xcarchive/f", 100);
        const QString home = freshHome();

        Result r = run({"--pin", "Xcode/Archives/2026-01-02", developer}, home);
        QCOMPARE(r.exitCode, 0);
        // A pin narrows what a filter selects but is no filter, so the command is refused and
        // nothing moves.
        r = run({"--trash", developer}, home);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("--trash needs a filter"), r.err.constData());
        r = run({"--json", "--category", "archives", "--trash", developer}, home);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QJsonObject result = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(result.value("trashed").toArray(), QJsonArray{other});
        QCOMPARE(category(result, "archives").value("items").toArray().size(), 1);
        QVERIFY(QFile::exists(kept + "/A.xcarchive/f"));
        QVERIFY(!QFile::exists(other));

        // Pinned by a relative path, unpinned by an absolute one: both must lead to the same
        // stored pin.
        r = run({"--unpin", kept, developer}, home);
        QCOMPARE(r.exitCode, 0);
        r = run({"--json", "--category", "archives", "--trash", developer}, home);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("trashed").toArray(), QJsonArray{kept});
        QVERIFY(!QFile::exists(kept));
    }

    // The pins are read where everything else is found: a relative
    // XDG_CONFIG_HOME counts as unset (not as a folder below the working
    // folder), and a pin typed composed keeps the folder whose name is
    // stored decomposed. Either way the pinned folder stays.
    void pinsHoldWhereverTheyAreTyped_data()
    {
        QTest::addColumn<QString>("configHome"); // empty: unset
        QTest::addColumn<QString>("typed");      // the pin as typed
        QTest::addColumn<QString>("onDisk");     // the folder's name as stored
        // The same visible name in two spellings: one character U+00E9, or a plain e followed by
        // the accent U+0301. As file names on Linux they are different bytes, so the pin must be
        // compared in a way that treats them as equal.
        const QString composed = QStringLiteral("Caf\u00e9");
        const QString decomposed = QStringLiteral("Cafe\u0301");
        QTest::newRow("relative XDG_CONFIG_HOME") << "rel" << "Kept" << "Kept";
        QTest::newRow("typed composed, stored decomposed") << "" << composed << decomposed;
        QTest::newRow("typed decomposed, stored composed") << "" << decomposed << composed;
    }
    void pinsHoldWhereverTheyAreTyped()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, typed);
        QFETCH(QString, onDisk);
        // The row's name is part of the folder's name, so an item trashed in one row cannot be
        // missing in the next.
        const QString developer = m_dir.filePath(QStringLiteral("TypedDev%1").arg(QTest::currentDataTag()));
        const QString kept = developer + "/Xcode/Archives/" + onDisk;
        const QString other = developer + "/Xcode/Archives/Other";
        Fixture::writeFile(kept + "/A.xcarchive/f", 100);
        Fixture::writeFile(other + "/B.xcarchive/f", 100);
        const QString home = freshHome();
        // The pin goes to the home's settings, as the application keeps them.
        Result r = run({"--pin", developer + "/Xcode/Archives/" + typed, developer}, home);
        QCOMPARE(r.exitCode, 0);
        // Used for the runs after the pin is set, not for the pin itself. In the first row the
        // working folder then holds a settings file without pins at "rel": if the relative value
        // were followed, Kept would appear among the selected paths and be moved.
        const auto withConfigHome = [&](QProcess &, QProcessEnvironment &env) {
            if (configHome.isEmpty())
                return;
            env.insert("XDG_CONFIG_HOME", configHome);
            // What a reading relative to the working folder would find: no pins.
            Fixture::writeFile(m_dir.filePath(configHome + "/Brushwick/defaults.json"), QByteArray("{}"));
        };
        r = run({"--category", "archives", "--print0", developer}, home, {}, withConfigHome);
        QCOMPARE(r.exitCode, 0);
        // Only the neighbour is printed. This check without a move comes first, so a lost pin is
        // seen while both folders are still in place.
        QCOMPARE(r.out, other.toUtf8() + '\0');
        r = run({"--json", "--category", "archives", "--trash", developer}, home, {}, withConfigHome);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("trashed").toArray(), QJsonArray{other});
        QVERIFY(QFile::exists(kept + "/A.xcarchive/f"));
    }

    // User defaults that cannot be read or written: the pins stay as they
    // were, nothing claims otherwise, and nothing is moved while the pins
    // cannot be known.
    void pinsWithDefaultsInTrouble_data()
    {
        QTest::addColumn<QByteArray>("content"); // of the defaults file; empty: its folder is a file
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Cut off in the middle, so the file is not JSON at all. The next one is valid JSON whose
        // pins have a form the report refuses, which must be noticed as well and not be read as no
        // pins.
        const QByteArray damagedFile = "{\"pinnedItems\": ";
        const QByteArray damagedPins =
            QJsonDocument(QJsonObject{{"pinnedItems", QJsonObject{{"bytes", "WGNvZGUvQXJjaGl2ZXM="}}}}).toJson();
        QTest::newRow("pin, damaged file")
            << damagedFile << QStringList{"--pin", "Xcode/Archives/2026-01-03"} << "is damaged";
        QTest::newRow("pin, damaged pins")
            << damagedPins << QStringList{"--pin", "Xcode/Archives/2026-01-03"} << "pins in the settings file";
        QTest::newRow("pin, cannot be written")
            << QByteArray() << QStringList{"--pin", "Xcode/Archives/2026-01-03"} << "cannot write the settings file";
        QTest::newRow("list, damaged file") << damagedFile << QStringList{"--pins"} << "pins cannot be listed";
        // With the pins unknown, moving anything might take a pinned item, so the whole command is
        // refused even though its filter is valid.
        QTest::newRow("trash, damaged file")
            << damagedFile << QStringList{"--category", "archives", "--trash"} << "nothing is moved";
        QTest::newRow("trash, damaged pins")
            << damagedPins << QStringList{"--category", "archives", "--trash"} << "nothing is moved";
    }
    void pinsWithDefaultsInTrouble()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString developer = m_dir.filePath(QStringLiteral("TroubleDev%1").arg(QTest::currentDataTag()));
        Fixture::writeFile(developer + "/Xcode/Archives/2026-01-03/B.xcarchive/f", 100);
        const QString home = freshHome();
        const QString store = home + "/.config/Brushwick/defaults.json";
        // A plain file where the settings folder belongs: the defaults file can be neither found
        // nor created below it.
        if (content.isEmpty())
            Fixture::writeFile(home + "/.config/Brushwick", QByteArray("a file, not a folder"));
        else
            Fixture::writeFile(store, content);

        const Result r = run(arguments + QStringList{developer}, home);
        // Status 4 is kept for settings that cannot be read or written, whichever command needed
        // them.
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
        QVERIFY2(!r.err.contains("brushwick-report: pinned"), r.err.constData());
        // A damaged file is left byte for byte as it was, not replaced by a fresh one, so what it
        // held can still be rescued.
        if (!content.isEmpty())
            QCOMPARE(Fixture::readBytes(Fixture::bytesOf(store)), content);
        QVERIFY(QFile::exists(developer + "/Xcode/Archives/2026-01-03/B.xcarchive/f"));
    }

    void usage()
    {
        Result r = run({"--help"}, freshHome());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("--json"));
        QVERIFY(r.out.contains("Exit status"));
        r = run({"--bogus"}, freshHome());
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
    }
};

// Supplies a main function with a QCoreApplication, so the test needs no display. The generated
// moc code is included below because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
