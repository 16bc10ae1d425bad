// The window's Clean Up sheet apart from its widgets: which rows its rules
// and the user's own choices check, its totals, the rules kept in the
// defaults, and the moves of the checked items as one batch spread over
// turns of the event loop (into the real Trash of a home of the test's own).

#include "files/filehelper.h"
#include "model/analysis.h"
#include "model/cleanuprules.h"
#include "model/cleanupselection.h"
#include "model/trashbatchrun.h"
#include "model/trashservice.h"
#include "platform/console.h"
#include "platform/defaults.h"
#include "support/fixture.h"
#include "support/items.h"
#include "support/temporaryhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>

#include <unistd.h>

namespace {

using Fixture::bytesOf;
using Fixture::treeOf;

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
constexpr qint64 kDaySecs = 24 * 60 * 60;
constexpr quint64 kMiB = 1024 * 1024;
constexpr quint64 kGiB = 1024 * kMiB;
const QString kDeveloper = QStringLiteral("/d");

// An item of the category folder `folder` below the developer folder /d,
// modified `days` days before kNow (none: its date is unknown), of `size`
// bytes (none: unknown). Movable unless told: it has an identity.
struct Made {
    QString name;
    std::optional<quint64> size;
    std::optional<qint64> days;
    std::optional<QString> label = std::nullopt;
    std::optional<bool> stale = std::nullopt;
    bool movable = true;
};

AnalysisItem itemOf(const QString &folder, const Made &made, quint64 inode)
{
    AnalysisItem item = AnalysisItem::make(
        kDeveloper + QStringLiteral("/Xcode/") + folder + u'/' + made.name, made.name, made.size.value_or(0),
        made.days ? kNow.addSecs(-*made.days * kDaySecs) : QDateTime::fromSecsSinceEpoch(0, Qt::UTC), made.label);
    item.sizeKnown = made.size.has_value();
    item.modifyDateKnown = made.days.has_value();
    item.stale = made.stale;
    if (made.movable)
        item.identity = FileIdentity{1, inode};
    item.developerFolder = kDeveloper;
    return item;
}

void fill(Analysis &analysis, const QString &folder, const QList<Made> &items)
{
    static quint64 inode = 100;
    analysis.setItemsCount(items.size());
    for (const Made &made : items)
        analysis.addItem(itemOf(folder, made, ++inode));
}

// Build folders (one section) and device support files in two sections, as
// the rows list them: largest first within each category.
//   DerivedData: NoDate 5G ?d stale, Loose 4G 200d stale (unmovable), Big 3G
//                1d, Old 2G 100d stale, Small 10M 60d stale, NoSize ? 120d stale
//   DeviceSupport: i17 900M 10d, i16 800M 50d, i15 700M 100d, i14 600M 200d (iOS)
//                  w10 500M 5d, w9 400M 300d (watchOS)
struct Scope {
    Analysis derived{AnalysisGroup::derivedData};
    Analysis support{AnalysisGroup::deviceSupport};

    Scope()
    {
        fill(derived, QStringLiteral("DerivedData"),
             {{"NoDate", 5 * kGiB, std::nullopt, std::nullopt, true},
              {"Loose", 4 * kGiB, 200, std::nullopt, true, false},
              {"Big", 3 * kGiB, 1, std::nullopt, false},
              {"Old", 2 * kGiB, 100, std::nullopt, true},
              {"Small", 10 * kMiB, 60, std::nullopt, true},
              {"NoSize", std::nullopt, 120, std::nullopt, true}});
        const QString iOS = QStringLiteral("iOS");
        const QString watchOS = QStringLiteral("watchOS");
        fill(support, QStringLiteral("iOS DeviceSupport"),
             {{"i17", 900 * kMiB, 10, iOS},
              {"i16", 800 * kMiB, 50, iOS},
              {"i15", 700 * kMiB, 100, iOS},
              {"i14", 600 * kMiB, 200, iOS},
              {"w10", 500 * kMiB, 5, watchOS},
              {"w9", 400 * kMiB, 300, watchOS}});
    }
    [[nodiscard]] QList<Analysis *> analyses() { return {&derived, &support}; }
};

qsizetype rowNamed(const CleanUpSelection &selection, const QString &name)
{
    const auto &rows = selection.rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].item.displayName == name)
            return i;
    }
    qFatal("no row %s", qPrintable(name));
}

QStringList checkedNames(const CleanUpSelection &selection)
{
    QStringList out;
    for (const auto &row : selection.rows()) {
        if (row.checked())
            out << row.item.displayName;
    }
    return out;
}

QString pinOf(const QString &name)
{
    return (name.startsWith(u'i') || name.startsWith(u'w') ? QStringLiteral("Xcode/iOS DeviceSupport/")
                                                           : QStringLiteral("Xcode/DerivedData/"))
           + name;
}

CleanUpRules rulesWith(const std::function<void(CleanUpRules &)> &set)
{
    CleanUpRules rules;
    set(rules);
    return rules;
}

const CleanUpRules kStaleOnly = rulesWith([](CleanUpRules &r) { r.staleOnly = true; });

// Catches the console lines for as long as it lives.
class ConsoleCapture
{
public:
    ConsoleCapture() : m_previous(Console::setSink([this](const QString &line) { lines << line; })) {}
    ~ConsoleCapture() { Console::setSink(m_previous); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;
    QStringList lines;

private:
    Console::Sink m_previous;
};

} // namespace

class TestCleanUp : public QObject
{
    Q_OBJECT

    QString m_developer;
    int m_run = 0;

    // Folders named `names` with a file each in the developer folder of the
    // test's own, listed in `analysis` as a run finds them.
    void makeOnDisk(Analysis &analysis, const QStringList &names)
    {
        analysis.setItemsCount(names.size());
        quint64 size = 1000;
        for (const QString &name : names) {
            const QString path = pathOf(name);
            Fixture::writeFile(path + QStringLiteral("/f"), name.toUtf8());
            const auto modified = FileHelper::itemModifyDate(path);
            QVERIFY(modified);
            analysis.addItem(Items::onDisk(path, size--, std::nullopt, m_developer, *modified));
        }
    }

    [[nodiscard]] QString pathOf(const QString &name) const { return m_developer + u'/' + name; }

    static QList<TrashService::Request> requestsOf(Analysis &analysis)
    {
        QList<TrashService::Request> requests;
        for (const AnalysisItem &item : analysis.items())
            requests.append({&analysis, item});
        return requests;
    }

private Q_SLOTS:
    void init()
    {
        m_developer = qEnvironmentVariable("HOME") + QStringLiteral("/Developer-%1").arg(++m_run);
        Fixture::makeDir(m_developer);
    }

    // The rows the rules and the user's choices check. The choices are made
    // with the stale rule on (every row a choice names is either picked or
    // not there), then `rules` replace it: a choice outlives the change,
    // pinning drops it. "+X" checks X, "-X" unchecks it, "pin X" / "unpin X".
    void rulesAndChoicesCheckRows_data()
    {
        QTest::addColumn<CleanUpRules>("rules");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("checked");

        const QStringList none;
        QTest::newRow("no rule picks nothing") << CleanUpRules{} << none << none << none;
        QTest::newRow("a rule with no number, turned off, picks nothing")
            << rulesWith([](CleanUpRules &r) { r.olderThanDays = 1; }) << none << none << none;
        // Unknown size or date and unmovable never: NoSize, NoDate, Loose.
        QTest::newRow("stale") << kStaleOnly << none << none << QStringList{"Old", "Small"};
        QTest::newRow("older than 30 days") << rulesWith([](CleanUpRules &r) { r.olderThanOn = true; }) << none << none
                                            << QStringList{"Old", "Small", "i16", "i15", "i14", "w9"};
        // Exactly 60 days old is kept.
        QTest::newRow("older than 60 days") << rulesWith([](CleanUpRules &r) {
            r.olderThanOn = true;
            r.olderThanDays = 60;
        }) << none << none << QStringList{"Old", "i15", "i14", "w9"};
        QTest::newRow("larger than 1 GiB")
            << rulesWith([](CleanUpRules &r) { r.largerThanOn = true; }) << none << none << QStringList{"Big", "Old"};
        QTest::newRow("larger than 650 MiB and older than 30 days") << rulesWith([](CleanUpRules &r) {
            r.largerThanOn = true;
            r.largerThan = 650 * kMiB;
            r.olderThanOn = true;
        }) << none << none << QStringList{"Old", "i16", "i15"};
        QTest::newRow("stale and older than 90 days") << rulesWith([](CleanUpRules &r) {
            r.staleOnly = true;
            r.olderThanOn = true;
            r.olderThanDays = 90;
        }) << none << none << QStringList{"Old"};
        // Per section: Big and Small are the newest build folders, i17 and
        // i16 of iOS, and watchOS has no more than two.
        QTest::newRow("keep newest 2") << rulesWith([](CleanUpRules &r) { r.keepNewestOn = true; }) << none << none
                                       << QStringList{"Old", "i15", "i14"};
        QTest::newRow("keep newest 1") << rulesWith([](CleanUpRules &r) {
            r.keepNewestOn = true;
            r.keepNewest = 1;
        }) << none << none << QStringList{"Old", "Small", "i16", "i15", "i14", "w9"};
        QTest::newRow("keep newest 1, older than 60 days") << rulesWith([](CleanUpRules &r) {
            r.keepNewestOn = true;
            r.keepNewest = 1;
            r.olderThanOn = true;
            r.olderThanDays = 60;
        }) << none << none << QStringList{"Old", "i15", "i14", "w9"};
        // Pinned: never checked, and no place among the newest kept, so Small
        // is the newest build folder now.
        QTest::newRow("pinned") << rulesWith([](CleanUpRules &r) {
            r.keepNewestOn = true;
            r.keepNewest = 1;
        }) << QStringList{"Big", "i15"}
                                << none << QStringList{"Old", "i16", "i14", "w9"};
        QTest::newRow("pinned, checked by hand")
            << kStaleOnly << QStringList{"Old"} << QStringList{"+Old"} << QStringList{"Small"};
        QTest::newRow("choices outlive a rule change")
            << rulesWith([](CleanUpRules &r) { r.largerThanOn = true; }) << none
            << QStringList{"-Old", "+Small", "+i14", "+NoSize", "+NoDate", "+Loose"}
            << QStringList{"NoDate", "Big", "Small", "NoSize", "i14"};
        QTest::newRow("choices outlive the last rule turned off")
            << CleanUpRules{} << none << QStringList{"+i16", "-i15"} << QStringList{"i16"};
        QTest::newRow("pinning drops the choice")
            << rulesWith([](CleanUpRules &r) { r.largerThanOn = true; }) << none
            << QStringList{"+Small", "pin Small", "unpin Small"} << QStringList{"Big", "Old"};
        QTest::newRow("pinning takes a place no more") << rulesWith([](CleanUpRules &r) {
            r.keepNewestOn = true;
            r.keepNewest = 1;
        }) << QStringList{"i17"} << QStringList{"unpin i17", "pin i16"}
                                                       << QStringList{"Old", "Small", "i15", "i14", "w9"};
    }
    void rulesAndChoicesCheckRows()
    {
        QFETCH(CleanUpRules, rules);
        QFETCH(QStringList, pins);
        QFETCH(QStringList, choices);
        QFETCH(QStringList, checked);
        Scope scope;
        QSet<QString> pinned;
        for (const QString &name : pins)
            pinned.insert(pinOf(name));
        CleanUpSelection selection(scope.analyses(), pinned, kNow);
        QCOMPARE(selection.rows().size(), 12);
        selection.setRules(kStaleOnly);

        for (const QString &choice : choices) {
            if (choice.startsWith(QLatin1String("pin ")) || choice.startsWith(QLatin1String("unpin "))) {
                const bool pin = choice.startsWith(u'p');
                const qsizetype row = rowNamed(selection, choice.section(u' ', 1));
                selection.setPinned(row, pin);
                QCOMPARE(selection.rows()[row].pinned, pin);
                QVERIFY(!selection.rows()[row].choice);
                continue;
            }
            const qsizetype row = rowNamed(selection, choice.mid(1));
            const CleanUpSelection::Row before = selection.rows()[row];
            const bool accepted = selection.setChecked(row, choice.front() == u'+');
            // A pinned or unmovable row can never be checked, nor its choice kept.
            QCOMPARE(accepted, before.movable && !before.pinned);
            if (!accepted)
                QCOMPARE(selection.rows()[row].choice, before.choice);
        }
        selection.setRules(rules);
        QCOMPARE(checkedNames(selection), checked);
        QCOMPARE(selection.checkedCount(), checked.size());
        QCOMPARE(selection.rules(), rules);
    }

    // The totals of the checked rows: the known sizes summed, never wrapping
    // around, the unknown ones counted; the requests in row order, with the
    // item's analysis.
    void totalsOfTheCheckedRows()
    {
        Scope scope;
        CleanUpSelection selection(scope.analyses(), {}, kNow);
        selection.setRules(kStaleOnly);
        QVERIFY(selection.setChecked(rowNamed(selection, QStringLiteral("NoSize")), true));
        QVERIFY(selection.setChecked(rowNamed(selection, QStringLiteral("w9")), true));
        QCOMPARE(selection.checkedSize(), 2 * kGiB + 10 * kMiB + 400 * kMiB);
        QCOMPARE(selection.checkedUnknownSize(), 1);
        const auto requests = selection.checkedRequests();
        QStringList names;
        for (const auto &request : requests) {
            names << request.item.displayName;
            QVERIFY(!request.checkModifyDate);
        }
        QCOMPARE(names, (QStringList{"Old", "Small", "NoSize", "w9"}));
        QCOMPARE(requests.constLast().analysis.data(), &scope.support);

        // Moved rows leave; the choices of the others stay.
        selection.removeRows({requests[0].item.id, requests[3].item.id});
        QCOMPARE(selection.rows().size(), 10);
        QCOMPARE(checkedNames(selection), (QStringList{"Small", "NoSize"}));
        QCOMPARE(selection.checkedSize(), 10 * kMiB);

        Analysis huge(AnalysisGroup::archives);
        constexpr quint64 kMax = std::numeric_limits<quint64>::max();
        fill(huge, QStringLiteral("Archives"), {{"A", kMax - 1, 10}, {"B", kMax - 1, 10}, {"C", std::nullopt, 10}});
        CleanUpSelection full({&huge}, {}, kNow);
        full.setRules(rulesWith([](CleanUpRules &r) {
            r.olderThanOn = true;
            r.olderThanDays = 1;
        }));
        QVERIFY(full.setChecked(2, true));
        QCOMPARE(full.checkedCount(), 3);
        QCOMPARE(full.checkedSize(), kMax);
        QCOMPARE(full.checkedUnknownSize(), 1);
    }

    // What the defaults hold, read back; anything unreadable or out of range
    // is that rule's default, and never fails.
    void rulesLoaded_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<CleanUpRules>("loaded");
        const CleanUpRules defaults;
        const QString older = QStringLiteral("cleanUp.olderThanDays");
        const QString larger = QStringLiteral("cleanUp.largerThan");
        const QString keep = QStringLiteral("cleanUp.keepNewest");
        const QString stale = QStringLiteral("cleanUp.staleOnly");

        QTest::newRow("stale on") << stale << QStringLiteral("on") << kStaleOnly;
        QTest::newRow("stale off") << stale << QStringLiteral("off") << defaults;
        QTest::newRow("off keeps its number")
            << older << QStringLiteral("off:45") << rulesWith([](CleanUpRules &r) { r.olderThanDays = 45; });
        QTest::newRow("days at the top") << older << QStringLiteral("on:36500") << rulesWith([](CleanUpRules &r) {
            r.olderThanOn = true;
            r.olderThanDays = 36500;
        });
        QTest::newRow("size at the bottom") << larger << QStringLiteral("on:1048576") << rulesWith([](CleanUpRules &r) {
            r.largerThanOn = true;
            r.largerThan = kMiB;
        });
        QTest::newRow("keep at the bottom")
            << keep << QStringLiteral("off:1") << rulesWith([](CleanUpRules &r) { r.keepNewest = 1; });
        for (const char *garbage : {"", "on", "On:30", "yes", "on:", "on:0", "on:36501", "on:-1", "on:+30", "on: 30",
                                    "on:30 ", "on:0x1e", "on:30:30", "on:99999999999999999999999", "on:٣٠"})
            QTest::addRow("days \"%s\"", garbage) << older << QString::fromUtf8(garbage) << defaults;
        QTest::newRow("size below the bottom") << larger << QStringLiteral("on:1048575") << defaults;
        QTest::newRow("size above the top") << larger << QStringLiteral("on:1125899906842625") << defaults;
        QTest::newRow("keep none") << keep << QStringLiteral("on:0") << defaults;
        QTest::newRow("keep above the top") << keep << QStringLiteral("on:1001") << defaults;
        QTest::newRow("stale with a number") << stale << QStringLiteral("on:1") << defaults;
    }
    void rulesLoaded()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(CleanUpRules, loaded);
        QTemporaryDir folder;
        Defaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        defaults.setString(key, value);
        QCOMPARE(CleanUpRules::load(defaults), loaded);
    }

    // Saved rules load as they were, from a new look at the file; a save
    // writes only the keys that changed, and a value that is no string reads
    // as the default.
    void rulesSavedAndLoaded()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("defaults.json"));
        Defaults defaults(file);
        CleanUpRules().save(defaults);
        for (const char *key :
             {"cleanUp.staleOnly", "cleanUp.olderThanDays", "cleanUp.largerThan", "cleanUp.keepNewest"})
            QVERIFY2(!defaults.contains(QLatin1String(key)), key);

        const CleanUpRules rules{.staleOnly = true,
                                 .olderThanOn = false,
                                 .olderThanDays = 90,
                                 .largerThanOn = true,
                                 .largerThan = 5 * kGiB,
                                 .keepNewestOn = true,
                                 .keepNewest = 3};
        rules.save(defaults);
        QCOMPARE(defaults.string(QStringLiteral("cleanUp.olderThanDays")), QStringLiteral("off:90"));
        QCOMPARE(defaults.string(QStringLiteral("cleanUp.largerThan")), QStringLiteral("on:5368709120"));
        QCOMPARE(CleanUpRules::load(Defaults(file, Defaults::Mode::ReadOnly)), rules);

        // Another process's value for a key this save leaves alone stays.
        Defaults other(file);
        other.setString(QStringLiteral("cleanUp.keepNewest"), QStringLiteral("on:7"));
        CleanUpRules changed = rules;
        changed.olderThanOn = true;
        changed.save(defaults);
        CleanUpRules expected = changed;
        expected.keepNewest = 7;
        QCOMPARE(CleanUpRules::load(Defaults(file, Defaults::Mode::ReadOnly)), expected);

        other.setBytes(QStringLiteral("cleanUp.largerThan"), QByteArray("on:1048576"));
        const CleanUpRules fromBytes = CleanUpRules::load(Defaults(file, Defaults::Mode::ReadOnly));
        QCOMPARE(fromBytes.largerThanOn, CleanUpRules().largerThanOn);
        QCOMPARE(fromBytes.largerThan, CleanUpRules().largerThan);
    }

    // A run of several items, one of them swapped for a link to a folder
    // outside after the analysis: that one is skipped with its reason and
    // its console lines, nothing outside is touched, the others move, and
    // one Undo puts them all back byte for byte.
    void runSkipsAnItemSwappedForALink()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeOnDisk(analysis, {"a", "b", "c", "d"});
        const QString outside = qEnvironmentVariable("HOME") + QStringLiteral("/outside-%1").arg(m_run);
        Fixture::writeFile(outside + QStringLiteral("/keep"), QByteArray("mine"));
        const QList<QByteArray> outsideTree = treeOf(bytesOf(outside));
        const QString b = pathOf(QStringLiteral("b"));
        // Kept, so that the link cannot be given its inode number.
        QVERIFY(QDir().rename(b, b + QStringLiteral(".old")));
        QCOMPARE(::symlink(bytesOf(outside).constData(), bytesOf(b).constData()), 0);
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        const Items::Snapshot before(analysis);

        TrashService trash;
        ConsoleCapture console;
        TrashBatchRun run(trash, requestsOf(analysis));
        QSignalSpy finished(&run, &TrashBatchRun::finished);
        run.start();
        QVERIFY(run.isRunning());
        QVERIFY(finished.wait());
        QVERIFY(!run.isRunning());

        const MoveOutcomes &result = run.result();
        QCOMPARE(result.totals.moved, 3);
        QCOMPARE(result.totals.movedSize, quint64(1000 + 998 + 997));
        QCOMPARE(result.totals.movedUnknownSize, 0);
        QCOMPARE(result.totals.failed, 0);
        const QList<MoveOutcome> skipped = result.ofKind(MoveOutcome::Kind::skipped);
        QCOMPARE(skipped.size(), 1);
        QCOMPARE(skipped[0].item.displayName, QStringLiteral("b"));
        QCOMPARE(skipped[0].category, std::optional(AnalysisGroup::derivedData));
        const TrashError &why = skipped[0].reason;
        QVERIFY2(why.description.endsWith(QStringLiteral("it changed since it was analysed.")),
                 qPrintable(why.description));
        QCOMPARE(console.lines, (QStringList{why.description, why.fullDescription}));
        QCOMPARE(result.notTried, 0);
        QVERIFY(!result.stopped);
        QCOMPARE(run.done(), 4);
        QCOMPARE(run.total(), 4);
        QCOMPARE(Items::names(analysis.items()), QStringList{"b"});
        QCOMPARE(treeOf(bytesOf(outside)), outsideTree);

        QCOMPARE(trash.batchCount(), 1);
        QVERIFY(trash.undoLastBatch());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);
        QVERIFY(Items::Snapshot(analysis) == before);
        QCOMPARE(treeOf(bytesOf(outside)), outsideTree);
        QCOMPARE(finished.count(), 1);
    }

    // With no time to spare a run moves one item a turn and tells each; a
    // stop between turns leaves the rest untouched, and what moved is one
    // batch. A run of nothing ends with no batch.
    void runMovesOneBatchOverTurnsAndStops()
    {
        Analysis analysis(AnalysisGroup::derivedData);
        makeOnDisk(analysis, {"a", "b", "c", "d", "e"});
        const QList<QByteArray> tree = treeOf(bytesOf(m_developer));
        const QList<QByteArray> dTree = treeOf(bytesOf(pathOf(QStringLiteral("d"))));
        TrashService trash;

        TrashBatchRun whole(trash, requestsOf(analysis));
        whole.setTimeSlice(std::chrono::nanoseconds(0));
        QSignalSpy progressed(&whole, &TrashBatchRun::progressed);
        QSignalSpy finished(&whole, &TrashBatchRun::finished);
        // Another timer of the loop runs between the turns.
        int othersRan = 0;
        QList<int> othersAtTurn;
        connect(&whole, &TrashBatchRun::progressed, this, [&] { othersAtTurn.append(othersRan); });
        whole.start();
        for (int i = 0; i < 4; ++i)
            QTimer::singleShot(0, this, [&] { ++othersRan; });
        QVERIFY(finished.wait());
        QCOMPARE(progressed.count(), 5);
        for (qsizetype turn = 0; turn < 5; ++turn)
            QCOMPARE(progressed[turn], (QVariantList{turn + 1, qsizetype(5)}));
        QCOMPARE(othersAtTurn.constFirst(), 0);
        QCOMPARE(othersAtTurn.constLast(), 4);
        QCOMPARE(whole.result().totals.moved, 5);
        QCOMPARE(trash.batchCount(), 1);
        QVERIFY(trash.undoLastBatch());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);

        TrashBatchRun stopped(trash, requestsOf(analysis));
        stopped.setTimeSlice(std::chrono::nanoseconds(0));
        connect(&stopped, &TrashBatchRun::progressed, this, [&](qsizetype done) {
            if (done == 3)
                stopped.stop();
        });
        QSignalSpy stoppedFinished(&stopped, &TrashBatchRun::finished);
        stopped.start();
        QVERIFY(stoppedFinished.wait());
        QCOMPARE(stoppedFinished.count(), 1);
        QVERIFY(stopped.result().stopped);
        QCOMPARE(stopped.result().totals.moved, 3);
        QCOMPARE(stopped.result().notTried, 2);
        QCOMPARE(stopped.done(), 3);
        QCOMPARE(Items::names(analysis.items()), (QStringList{"d", "e"}));
        QCOMPARE(treeOf(bytesOf(pathOf(QStringLiteral("d")))), dTree);
        QCOMPARE(trash.batchCount(), 1);
        QCOMPARE(Items::names(trash.lastBatch()), (QStringList{"a", "b", "c"}));
        QVERIFY(trash.undoLastBatch());
        QCOMPARE(treeOf(bytesOf(m_developer)), tree);

        TrashBatchRun empty(trash, {});
        QSignalSpy emptyFinished(&empty, &TrashBatchRun::finished);
        empty.start();
        QVERIFY(emptyFinished.wait());
        QCOMPARE(empty.result().totals.moved, 0);
        QVERIFY(!trash.canUndo());
    }
};

int main(int argc, char *argv[])
{
    // The user's real Trash is never touched here.
    const TemporaryHome home(TemporaryHome::Data::withDataFolder);
    if (!home.isValid())
        return 2;
    QCoreApplication app(argc, argv);
    TestCleanUp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cleanup.moc"
