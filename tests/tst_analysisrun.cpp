#include "files/folderwalker.h"
#include "files/folderwalkertesting.h"
#include "files/fserror.h"
#include "model/appdata.h"
#include "model/iteminspection.h"
#include "model/trashservice.h"
#include "platform/defaults.h"
#include "platform/descriptorbudget.h"
#include "platform/queues.h"

#include "support/developerfolder.h"
#include "support/finishinggate.h"
#include "support/fixture.h"
#include "support/walkerlimits.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <chrono>

#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set in the child process that runUnderLowDescriptorLimit starts: the
// folder holding the developer folder and the sizes to expect.
const char kLowLimitRunVariable[] = "BRUSHWICK_TEST_LOW_LIMIT_RUN";

// A chain of folders `depth` deep below `path`, each with a file, every
// fourth with a side folder holding a file: deeper than a walking thread
// keeps open, so the walk closes folders and comes back to them.
void writeChain(const QString &path, int depth)
{
    // Relative to open folders: creating by full path would cost each level
    // the whole path again.
    const auto check = [](bool ok) {
        if (!ok)
            qFatal("writeChain: %s", strerror(errno));
    };
    const auto writeFileAt = [&](int at, const char *name, off_t size) {
        const int fd = ::openat(at, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(fd >= 0 && ::ftruncate(fd, size) == 0);
        ::close(fd);
    };
    const auto enter = [&](int at, const char *name) {
        check(::mkdirat(at, name, 0755) == 0);
        const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(fd >= 0);
        return fd;
    };
    Fixture::makeDir(path);
    int level = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(level >= 0);
    for (int i = 0; i < depth; ++i) {
        writeFileAt(level, "f", 100 + i);
        if (i % 4 == 0) {
            const int side = enter(level, "side");
            writeFileAt(side, "g", 7);
            ::close(side);
        }
        const int next = enter(level, "d");
        ::close(level);
        level = next;
    }
    ::close(level);
}

// The standard developer folder and twelve more items, most of them deep,
// spread over the six categories. Returns the found paths of both, relative
// to `root`.
QStringList buildDeepDeveloperFolder(const QString &root)
{
    DeveloperFolder::build(root);
    QStringList found = {
        "Xcode/iOS DeviceSupport/16.4 (20E247)",
        "Xcode/iOS DeviceSupport/stray.txt",
        "Xcode/watchOS DeviceSupport/9.1",
        "CoreSimulator/Devices/A1B2",
        "CoreSimulator/Devices/E5F6",
        "CoreSimulator/Devices/A7B8",
        "Xcode/UserData/Previews/Simulator Devices/C3D4",
        "Xcode/DerivedData/Shop-abc",
        "Xcode/DerivedData/Tiny-def",
        "Xcode/Archives/2023-05-01",
        "CoreSimulator/Caches/dyld/22E238/runtime.x",
        "CoreSimulator/Caches/dyld/22E238/runtime.y",
    };
    const QList<std::pair<QString, int>> deep = {
        {"Xcode/iOS DeviceSupport/17.0 (21A329)", 110},
        {"Xcode/DerivedData/Deep-1", 120},
        {"Xcode/DerivedData/Deep-3", 90},
        {"Xcode/Archives/2024-01-01", 70},
        {"Xcode/Archives/2024-01-02", 75},
        {"Xcode/UserData/Previews/Simulator Devices/P2", 60},
        {"CoreSimulator/Devices/D1", 100},
        {"CoreSimulator/Devices/D2", 85},
        {"CoreSimulator/Devices/D3", 95},
        {"CoreSimulator/Caches/dyld/23A344/runtime.a", 80},
        {"CoreSimulator/Caches/dyld/23A344/runtime.b", 65},
    };
    for (const auto &[relative, depth] : deep) {
        writeChain(root + "/" + relative, depth);
        found.append(relative);
    }
    // Wide rather than deep: many sub-folders to hand to other threads.
    for (int i = 0; i < 30; ++i)
        writeChain(root + QStringLiteral("/Xcode/DerivedData/Wide-2/m%1").arg(i), 5);
    found.append("Xcode/DerivedData/Wide-2");
    return found;
}

struct Expected {
    QString relativePath;
    QString displayName;
    std::optional<QString> label;
};

QString describe(const Analysis &a)
{
    QStringList out;
    for (const auto &i : a.items())
        out << i.displayName + "@" + QString::number(i.totalSize);
    return out.join(", ");
}

} // namespace

class TestAnalysisRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_developer;

    std::unique_ptr<Defaults> freshDefaults()
    {
        static int n = 0;
        return std::make_unique<Defaults>(m_dir.filePath(QStringLiteral("defaults-%1.json").arg(++n)));
    }

    static void waitForRun(AppData &data)
    {
        QTRY_VERIFY_WITH_TIMEOUT(data.isAnalyzed(), 20000);
        QVERIFY(!data.isAnalyzing());
        QCOMPARE(data.analyzedCount(), data.itemsCount());
    }

    // Lets every work item end and every step it posted run, so that what a
    // test checks afterwards can no longer change.
    static void settle()
    {
        QVERIFY(waitForBackground(backgroundPool(), 20000));
        QCoreApplication::sendPostedEvents();
    }

    // Everything a run leaves in the categories, in a comparable form.
    static QStringList snapshot(const AppData &data)
    {
        QStringList out;
        for (const auto &root : data.categoryRoots()) {
            const Analysis &a = *root.analysis;
            out << QStringLiteral("category %1: %2 of %3 items, %4 bytes")
                       .arg(int(a.group()))
                       .arg(a.analyzedCount())
                       .arg(a.itemsCount())
                       .arg(a.totalSize());
            QStringList items;
            for (const auto &i : a.items())
                items << i.path + " " + i.displayName + " " + i.groupLabel.value_or("-") + " "
                             + QString::number(i.totalSize) + " " + i.modifyDate.toString(Qt::ISODateWithMs);
            items.sort();
            out << items;
            for (const auto &g : a.groupedItems())
                out << QStringLiteral("group %1: %2 items, %3 bytes").arg(g.group).arg(g.items.size()).arg(g.totalSize);
        }
        out << QStringLiteral("all: %1 of %2 items, %3 bytes")
                   .arg(data.analyzedCount())
                   .arg(data.itemsCount())
                   .arg(data.totalSize());
        return out;
    }

    // The child's half of runUnderLowDescriptorLimit: whole runs, one after
    // the other on the same state, in this process with its lowered limit.
    void runInThisProcessUnderItsLimit(const QString &folder)
    {
        QFile expectedFile(folder + "/expected.tsv");
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        QMap<QString, quint64> expected;
        for (const QByteArray &line : expectedFile.readAll().split('\n')) {
            if (const auto tab = line.indexOf('\t'); tab > 0)
                expected.insert(QString::fromUtf8(line.mid(tab + 1)), line.left(tab).toULongLong());
        }
        QCOMPARE(expected.size(), 24);

        struct rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlim_t hard = limit.rlim_max;
        QVERIFY(limit.rlim_cur <= 64);

        auto defaults = freshDefaults();
        AppData data(*defaults);
        for (int run = 0; run < 3; ++run) {
            if (run == 0)
                data.setDeveloperPath(folder + "/Developer");
            else
                data.analyze();
            waitForRun(data);
            settle();
            QVERIFY2(!data.lastError(), data.lastError() ? qPrintable(data.lastError()->message()) : "");
            QMap<QString, quint64> listed;
            for (const auto &root : data.categoryRoots()) {
                for (const auto &i : root.analysis->items())
                    listed.insert(i.path, i.totalSize);
            }
            QCOMPARE(listed, expected);
            QCOMPARE(data.itemsCount(), 24);
            QCOMPARE(data.analyzedCount(), 24);
        }
        // Not by luck or by waiting: the walks kept inside their budget, and
        // the budget left the rest of the program enough.
        QCOMPARE(FolderWalkerTesting::outOfDescriptorsSoFar(), 0u);

        // The budget raised the soft limit as far as the hard one allows.
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        QCOMPARE(quint64(limit.rlim_cur), std::min<quint64>(hard, DescriptorBudget::kLimitCap));
    }

    void checkCategory(const Analysis &a, const QString &developer, const QList<Expected> &expected)
    {
        QCOMPARE(a.itemsCount(), expected.size());
        QCOMPARE(a.analyzedCount(), expected.size());
        QCOMPARE(a.items().size(), expected.size());
        quint64 total = 0;
        for (const auto &e : expected) {
            const QString path = developer + "/" + e.relativePath;
            const auto it =
                std::find_if(a.items().begin(), a.items().end(), [&](const AnalysisItem &i) { return i.path == path; });
            QVERIFY2(it != a.items().end(), qPrintable(path + " missing from " + describe(a)));
            QCOMPARE(it->displayName, e.displayName);
            QCOMPARE(it->groupLabel, e.label);
            QCOMPARE(it->totalSize, DeveloperFolder::referenceSize(path));
            QVERIFY(it->modifyDate.toSecsSinceEpoch() > 0);
            total += it->totalSize;
        }
        QCOMPARE(a.totalSize(), total);
        for (qsizetype i = 1; i < a.items().size(); ++i)
            QVERIFY2(a.items()[i - 1].totalSize >= a.items()[i].totalSize, qPrintable(describe(a)));
        for (qsizetype i = 1; i < a.groupedItems().size(); ++i)
            QVERIFY(a.groupedItems()[i - 1].totalSize >= a.groupedItems()[i].totalSize);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_developer = m_dir.filePath("Developer");
        DeveloperFolder::build(m_developer);
    }

    void cleanupTestCase()
    {
        // rm copes with the deep chains far faster than QTemporaryDir's removal.
        QProcess::execute(QStringLiteral("rm"),
                          {QStringLiteral("-rf"), m_dir.filePath("deep"), m_dir.filePath("threads")});
    }

    void fullRun_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("without trailing slash") << false;
        QTest::newRow("with trailing slash") << true;
    }

    void fullRun()
    {
        QFETCH(bool, trailingSlash);
        auto defaults = freshDefaults();
        AppData data(*defaults);
        const QString given = trailingSlash ? m_developer + "/" : m_developer;
        data.setDeveloperPath(given);
        QVERIFY(data.isAnalyzing());
        QCOMPARE(defaults->string("selectedDeveloperPath"), std::optional(given));
        QCOMPARE(data.selectedDeveloperPath(), std::optional(given));
        waitForRun(data);
        QVERIFY(!data.lastError());

        const std::optional<QString> ios = QStringLiteral("iOS DeviceSupport");
        const std::optional<QString> watch = QStringLiteral("watchOS DeviceSupport");
        checkCategory(*data.deviceSupport(), m_developer,
                      {{"Xcode/iOS DeviceSupport/16.4 (20E247)", "16.4 (20E247)", ios},
                       {"Xcode/iOS DeviceSupport/stray.txt", "stray.txt", ios},
                       {"Xcode/watchOS DeviceSupport/9.1", "9.1", watch}});
        checkCategory(*data.simulators(), m_developer,
                      {{"CoreSimulator/Devices/A1B2", "Phone Twelve (iOS 16.4)", {}},
                       {"CoreSimulator/Devices/E5F6", "E5F6", {}},
                       {"CoreSimulator/Devices/A7B8", "Pad (Vendor.Runtime.2.0)", {}}});
        checkCategory(*data.previews(), m_developer,
                      {{"Xcode/UserData/Previews/Simulator Devices/C3D4", "Watch Big (watchOS 9.1)", {}}});
        checkCategory(*data.derivedData(), m_developer,
                      {{"Xcode/DerivedData/Shop-abc", "Shop-abc", {}}, {"Xcode/DerivedData/Tiny-def", "Tiny-def", {}}});
        checkCategory(*data.archives(), m_developer, {{"Xcode/Archives/2023-05-01", "2023-05-01", {}}});
        checkCategory(*data.coreSimulatorCaches(), m_developer,
                      {{"CoreSimulator/Caches/dyld/22E238/runtime.x", "runtime.x", QStringLiteral("22E238")},
                       {"CoreSimulator/Caches/dyld/22E238/runtime.y", "runtime.y", QStringLiteral("22E238")}});

        // Groups: device support by platform folder, largest first.
        const auto &groups = data.deviceSupport()->groupedItems();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].group, *ios);
        QCOMPARE(groups[0].items.size(), 2);
        QCOMPARE(groups[0].items[0].displayName, QStringLiteral("16.4 (20E247)"));
        QCOMPARE(groups[1].group, *watch);
        QVERIFY(data.simulators()->groupedItems().isEmpty());

        quint64 total = 0;
        for (const auto &root : data.categoryRoots())
            total += root.analysis->totalSize();
        QCOMPARE(data.totalSize(), total);
    }

    void resultsDoNotDependOnTheWalkingThreads_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("busyShare"); // negative: as measured
        QTest::newRow("one thread") << 1 << 1 << -1.0;
        QTest::newRow("four threads") << 4 << 4 << -1.0;
        // (How the number grows and shrinks is the walker's tests' concern;
        // a run here may end before it has.)
        QTest::newRow("from one up to eight while waiting") << 1 << 8 << 0.0;
    }

    void resultsDoNotDependOnTheWalkingThreads()
    {
        // The whole run, with every item and group, its sizes and dates, is
        // the same however many threads walk, and no more walk than allowed.
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(double, busyShare);
        const QString folder = m_dir.filePath("threads");
        if (!QFile::exists(folder + "/Developer"))
            buildDeepDeveloperFolder(folder + "/Developer");
        const auto runOnce = [&](AppData &data) {
            data.setDeveloperPath(folder + "/Developer");
            waitForRun(data);
            settle();
            QVERIFY(!data.lastError());
        };
        auto defaults = freshDefaults();
        AppData reference(*defaults);
        runOnce(reference);

        const WalkerLimits limits({minimum, maximum}, busyShare < 0 ? std::nullopt : std::optional(busyShare));
        AppData data(*defaults);
        runOnce(data);
        QCOMPARE(snapshot(data), snapshot(reference));
        QVERIFY(FolderWalkerTesting::poolStats().peakWalking <= maximum);
    }

    void oneHugeItemGetsEveryIdleThread()
    {
        // A run whose only item is one huge build folder: every thread that
        // may walk takes part in walking it.
        constexpr int kThreads = 4;
        const QString developer = m_dir.filePath("huge/Developer");
        Fixture::makeDir(developer + "/Xcode");
        for (int i = 0; i < 32; ++i) {
            const QString sub = developer + QStringLiteral("/Xcode/DerivedData/Huge-1/Build/m%1/").arg(i);
            for (int f = 0; f < 500; ++f)
                Fixture::writeFile(sub + QString::number(f), 100 + f);
        }
        const WalkerLimits limits({kThreads, kThreads});
        // Every thread started and waiting for work before the run.
        QVERIFY(FolderWalker::folderSize(developer + "/Xcode", FolderWalker::Mode::parallel).has_value());
        FolderWalkerTesting::resetPoolStats();
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.setDeveloperPath(developer);
        waitForRun(data);
        settle();
        QCOMPARE(data.derivedData()->items().size(), 1);
        QCOMPARE(data.derivedData()->items().first().totalSize,
                 DeveloperFolder::referenceSize(developer + "/Xcode/DerivedData/Huge-1"));
        // (Threads started earlier may take turns with these: more may show.)
        QVERIFY(FolderWalkerTesting::poolStats().threadsWalked >= kThreads);
        QVERIFY(FolderWalkerTesting::poolStats().peakWalking <= kThreads);
    }

    void folderWithoutXcodeIsRejected()
    {
        auto defaults = freshDefaults();
        defaults->setString("selectedDeveloperPath", m_developer);
        AppData data(*defaults);
        QTemporaryDir other;
        Fixture::writeFile(other.filePath("Xcode"), 1); // a file, not a folder
        QSignalSpy spy(&data, &AppData::changed);
        data.setDeveloperPath(other.path());
        QCOMPARE(data.lastError(), std::optional(AppError::invalidDeveloperPath()));
        QCOMPARE(data.selectedDeveloperPath(), std::optional(m_developer));
        QCOMPARE(defaults->string("selectedDeveloperPath"), std::optional(m_developer));
        QVERIFY(!data.isAnalyzing());
        QVERIFY(!data.isAnalyzed());
    }

    void missingCategoriesKeepTheirState()
    {
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/DerivedData/P-1/f", 10);
        auto defaults = freshDefaults();
        AppData data(*defaults);
        // State from an earlier run in a category that is now missing.
        data.simulators()->setItemsCount(1);
        data.simulators()->addItem(AnalysisItem::make("/old", "old", 77, {}, std::nullopt));

        data.setDeveloperPath(developer);
        waitForRun(data);
        QCOMPARE(data.simulators()->items().size(), 1);
        QCOMPARE(data.simulators()->totalSize(), 77u);
        QCOMPARE(data.derivedData()->items().size(), 1);
        QCOMPARE(data.deviceSupport()->itemsCount(), 0);
        QCOMPARE(data.coreSimulatorCaches()->itemsCount(), 0);
    }

    void runWithNothingToDoEndsByItself()
    {
        // A restored folder that has since lost everything: every category is
        // skipped, so no category's finishing step will ever end the run.
        QTemporaryDir empty;
        auto defaults = freshDefaults();
        defaults->setString("selectedDeveloperPath", empty.path());
        AppData data(*defaults);
        data.analyze();
        QVERIFY(!data.isAnalyzing());
        QVERIFY(data.isAnalyzed());
    }

    void analyzeWithoutFolderDoesNotHang()
    {
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.analyze();
        QVERIFY(!data.isAnalyzing());
        QVERIFY(!data.isAnalyzed());
    }

    void earlierRunsResultsAreDropped()
    {
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.setDeveloperPath(m_developer);
        data.setDeveloperPath(m_developer); // before any result of the first run arrived
        waitForRun(data);
        // Let anything the first run still had on its way arrive.
        settle();
        QCOMPARE(data.itemsCount(), 12);
        QCOMPARE(data.analyzedCount(), 12);
        QCOMPARE(data.simulators()->items().size(), 3);
        QCOMPARE(data.derivedData()->items().size(), 2);
        quint64 total = 0;
        for (const auto &i : data.derivedData()->items())
            total += i.totalSize;
        QCOMPARE(data.derivedData()->totalSize(), total);
    }

    // A category folder that is a volume of its own (build products on a
    // separate disk) gets its Trash inside it: an item moved from it goes to
    // DerivedData/.Trash-<uid>. The next run lists what is left, never that
    // Trash, so the category's total drops by what was moved.
    void trashOfAMountedCategoryIsNotListed()
    {
        // A disk file system: the Trash keeps none on tmpfs, as the desktop does not.
        const QString developer = m_dir.filePath("mounted/Developer");
        const QString derived = developer + "/Xcode/DerivedData";
        const Fixture::LoopVolume volume(m_dir.filePath("mounted"), derived);
        if (!volume.whyNot().isEmpty())
            QSKIP(qPrintable(volume.whyNot()));
        Fixture::writeFile(derived + "/Shop-abc/Build/f", 30000);
        Fixture::writeFile(derived + "/Tiny-def/Build/f", 100);
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.setDeveloperPath(developer);
        waitForRun(data);
        settle();
        Analysis &analysis = *data.derivedData();
        QCOMPARE(analysis.items().size(), 2);
        const AnalysisItem shop = analysis.items().at(0);
        QCOMPARE(shop.path, derived + "/Shop-abc");
        TrashService trash;
        const auto moved = trash.moveItem(analysis, shop);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(QDir(derived + "/.Trash-" + QString::number(::geteuid()) + "/files/Shop-abc").exists());

        data.analyze();
        waitForRun(data);
        settle();
        QStringList paths;
        for (const AnalysisItem &item : analysis.items())
            paths << item.path;
        QCOMPARE(paths, QStringList{derived + "/Tiny-def"});
        QCOMPARE(analysis.totalSize(), DeveloperFolder::referenceSize(derived + "/Tiny-def"));
        QCOMPARE(analysis.itemsCount(), 1);
    }

    void analyzeAgainReplacesResults()
    {
        // "Analyze again" on the same state: every category is reset and
        // measured anew, so items and totals are those of one run, not two.
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.setDeveloperPath(m_developer);
        waitForRun(data);
        settle();
        const QStringList first = snapshot(data);
        QCOMPARE(data.itemsCount(), 12);

        data.analyze();
        QVERIFY(data.isAnalyzing());
        waitForRun(data);
        settle();
        QCOMPARE(snapshot(data), first);
    }

    void runUnderLowDescriptorLimit_data()
    {
        // The hard limit the child gets; 0: the parent's.
        QTest::addColumn<quint64>("hard");
        QTest::newRow("soft and hard limit 64") << quint64(64);
        QTest::newRow("soft limit 64") << quint64(0);
    }

    void runUnderLowDescriptorLimit()
    {
        // Twenty-four items, most of them deeper than a walking thread keeps
        // open, six categories walked at once, under an open-file limit of 64:
        // every item is listed with its size, and nothing is reported, in
        // every one of several runs. The limit applies from the start of a
        // process of its own, as with "ulimit -n 64".
        const QString childFolder = qEnvironmentVariable(kLowLimitRunVariable);
        if (!childFolder.isEmpty()) {
            runInThisProcessUnderItsLimit(childFolder);
            return;
        }
        QFETCH(quint64, hard);

        // One folder for both rows; nothing changes it.
        const QString folder = m_dir.filePath("deep");
        if (!QFile::exists(folder + "/expected.tsv")) {
            const QStringList found = buildDeepDeveloperFolder(folder + "/Developer");
            QByteArray expected;
            for (const QString &relative : found) {
                const QString path = folder + "/Developer/" + relative;
                expected += QByteArray::number(DeveloperFolder::referenceSize(path)) + '\t' + path.toUtf8() + '\n';
            }
            Fixture::writeFile(folder + "/expected.tsv", expected);
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kLowLimitRunVariable), folder);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setChildProcessModifier([hard] {
            struct rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 64;
            if (hard != 0)
                limit.rlim_max = rlim_t(hard);
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        const QString function =
            QStringLiteral("runUnderLowDescriptorLimit:") + QString::fromUtf8(QTest::currentDataTag());
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestAnalysisRun::runUnderLowDescriptorLimit("), output.constData());
    }

    void measurementsShortOfDescriptorsAreReported()
    {
        // Code elsewhere in the process holds every descriptor while the run
        // measures. A folder item that cannot be opened for that reason is not
        // dropped in silence: it counts as analysed, and the run reports the
        // failure as its error. Items that need no descriptor are still listed.
        // How long the walk waits for descriptors is not checked here: briefly.
        const FolderWalkerTesting::ScopedDescriptorWaitDeadline briefly(std::chrono::milliseconds(50));
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/DerivedData/App-1/Build/out.o", 500);
        Fixture::writeFile(developer + "/Xcode/iOS DeviceSupport/notes.txt", 10);
        auto defaults = freshDefaults();
        AppData data(*defaults);

        // Keep every worker busy until the limit is lowered, so that the run's
        // listing is done first and its measurements all come after.
        (void)DescriptorBudget::process(); // raises the limit when first used: not after this
        const int workers = backgroundPool().maxThreadCount();
        QSemaphore started;
        QSemaphore gate;
        const auto openGate = qScopeGuard([&] {
            gate.release(workers);
            (void)waitForBackground(backgroundPool());
        });
        for (int i = 0; i < workers; ++i) {
            startInBackground(backgroundPool(), [&] {
                started.release();
                gate.acquire();
            });
        }
        started.acquire(workers);
        data.setDeveloperPath(developer);
        QCOMPARE(data.itemsCount(), 2);

        struct rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QVERIFY(next >= 0);
        ::close(next);
        struct rlimit lowered = saved;
        lowered.rlim_cur = rlim_t(next); // every descriptor below is in use
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        gate.release(workers);
        const bool drained = waitForBackground(backgroundPool(), 60000);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QVERIFY(drained);
        waitForRun(data);

        const QString item = developer + "/Xcode/DerivedData/App-1";
        const FsError failure{EMFILE, item, FsError::Operation::listFolder};
        QCOMPARE(data.lastError(), std::optional(AppError::analyzeError(failure.description())));
        QCOMPARE(data.derivedData()->analyzedCount(), 1);
        QVERIFY(data.derivedData()->items().isEmpty());
        QCOMPARE(data.deviceSupport()->items().size(), 1);
        QCOMPARE(data.deviceSupport()->items().first().totalSize, 10u);
    }

    // The window may close, and the state go, while measurements are under way.
    void destroyingTheStateDuringARunIsSafe()
    {
        auto defaults = freshDefaults();
        for (int round = 0; round < 200; ++round) {
            auto data = std::make_unique<AppData>(*defaults);
            data->setDeveloperPath(m_developer);
            if (round % 2)
                QCoreApplication::processEvents(); // let some results arrive first
            data.reset();
        }
        QVERIFY(waitForBackground(backgroundPool(), 20000));
        QCoreApplication::processEvents(); // the posts of the gone runs are dropped
        AppData data(*defaults);
        data.setDeveloperPath(m_developer);
        waitForRun(data);
        QCOMPARE(data.itemsCount(), 12);
    }

    void runEndsOnlyOnceEveryCategoryIsSorted()
    {
        // An empty category finishes after every entry of the run has been
        // applied, so the overall counts are equal by then, while the device
        // support category, whose groups came smaller first, is still to be
        // sorted. The run must not end there: whoever reads it once it has
        // ended (the report quits then) finds every category sorted.
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        Fixture::writeFile(developer + "/Xcode/iOS DeviceSupport/small", 10);
        Fixture::writeFile(developer + "/Xcode/watchOS DeviceSupport/big", 1000);
        Fixture::makeDir(developer + "/Xcode/DerivedData");
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        FinishingGate gate(pool);
        auto defaults = freshDefaults();
        AppData data(*defaults, pool);

        const auto groupOrder = [&] {
            QStringList labels;
            for (const auto &group : data.deviceSupport()->groupedItems())
                labels << group.group;
            return labels;
        };
        const QStringList sorted = {"watchOS DeviceSupport", "iOS DeviceSupport"};
        // The run flags as they went, and the order of the groups when the
        // run said it had ended.
        QList<std::pair<bool, bool>> flags = {{false, false}};
        const auto noteFlags = [&] {
            const std::pair<bool, bool> now{data.isAnalyzing(), data.isAnalyzed()};
            if (flags.last() != now)
                flags << now;
        };
        connect(&data, &AppData::changed, this, noteFlags); // (before each change)
        QStringList groupsAtEnd;
        connect(&data, &AppData::analysisEnded, this, [&] {
            noteFlags();
            groupsAtEnd = groupOrder();
        });
        QSignalSpy ended(&data, &AppData::analysisEnded);

        data.setDeveloperPath(developer);
        QCOMPARE(data.itemsCount(), 2);
        QTRY_COMPARE(data.analyzedCount(), 2);
        QCOMPARE(groupOrder(), QStringList({"iOS DeviceSupport", "watchOS DeviceSupport"}));

        gate.finish(AnalysisGroup::derivedData);
        QCoreApplication::sendPostedEvents();
        QVERIFY(data.isAnalyzing());
        QVERIFY(!data.isAnalyzed());
        QCOMPARE(ended.count(), 0);

        gate.finish(AnalysisGroup::deviceSupport);
        QVERIFY(ended.wait(20000));
        QCOMPARE(groupsAtEnd, sorted);
        noteFlags();
        QCOMPARE(flags, (QList<std::pair<bool, bool>>{{false, false}, {true, false}, {false, false}, {false, true}}));
        QCOMPARE(ended.count(), 1);
    }

    void emptyCategoryStillFinishes()
    {
        QTemporaryDir dir;
        const QString developer = dir.filePath("Dev");
        Fixture::makeDir(developer + "/Xcode/DerivedData");
        Fixture::makeDir(developer + "/Xcode/Archives");
        auto defaults = freshDefaults();
        AppData data(*defaults);
        data.setDeveloperPath(developer);
        waitForRun(data);
        QCOMPARE(data.itemsCount(), 0);
    }

    void runtimeLabels_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<QString>("label");
        QTest::newRow("iOS") << "sim.runtime.iOS-16-4" << "iOS 16.4";
        QTest::newRow("tvOS") << "a.tvOS-16-4" << "tvOS 16.4";
        QTest::newRow("no dot") << "watchOS-9-1" << "watchOS 9.1";
        QTest::newRow("no OS-") << "Vendor-Runtime-2-0" << "Vendor.Runtime.2.0";
        QTest::newRow("trailing dots") << "x.iOS-17-0.." << "iOS 17.0";
        QTest::newRow("OS- twice") << "a.iOS-xOS-1" << "iOS xOS 1";
        QTest::newRow("only dots") << "..." << "";
        QTest::newRow("empty") << "" << "";
    }

    void runtimeLabels()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, label);
        const auto result = ItemInspection::runtimeLabel(runtime);
        if (label.isEmpty())
            QVERIFY(!result);
        else
            QCOMPARE(result, std::optional(label));
    }

    void deviceNames_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        const auto xml = DeveloperFolder::plist({{"name", "Phone"}, {"runtime", "r.iOS-16-4"}}, false);
        const auto binary = DeveloperFolder::plist({{"name", "Phone"}, {"runtime", "r.iOS-16-4"}}, true);
        QTest::newRow("XML") << xml << "Phone (iOS 16.4)";
        QTest::newRow("binary") << binary << "Phone (iOS 16.4)";
        QTest::newRow("HTML-like name") << DeveloperFolder::plist({{"name", "<b>x</b>\n"}, {"runtime", "r.iOS-1"}},
                                                                  false)
                                        << "<b>x</b>\n (iOS 1)";
        QTest::newRow("empty file") << QByteArray() << "DEV";
        QTest::newRow("truncated XML") << xml.left(xml.size() / 2) << "DEV";
        QTest::newRow("truncated binary") << binary.left(binary.size() - 10) << "DEV";
        QTest::newRow("not a property list") << QByteArray("hello, world") << "DEV";
        QTest::newRow("array at top") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                                    "<string>a</string></array></plist>")
                                      << "DEV";
        QTest::newRow("name not text") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                     "<key>name</key><integer>4</integer><key>runtime</key>"
                                                     "<string>r.iOS-1</string></dict></plist>")
                                       << "DEV";
        QTest::newRow("runtime missing") << DeveloperFolder::plist({{"name", "Phone"}}, false) << "DEV";
        QTest::newRow("runtime without parts")
            << DeveloperFolder::plist({{"name", "P"}, {"runtime", ".."}}, false) << "DEV";
    }

    void deviceNames()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        Fixture::writeFile(dir.filePath("DEV/device.plist"), content);
        QCOMPARE(ItemInspection::displayName(dir.filePath("DEV"), true), name);
        // Other categories never read it.
        QCOMPARE(ItemInspection::displayName(dir.filePath("DEV"), false), QStringLiteral("DEV"));
    }

    void missingDevicePlistKeepsFolderName()
    {
        QTemporaryDir dir;
        Fixture::makeDir(dir.filePath("E5F6"));
        QCOMPARE(ItemInspection::displayName(dir.filePath("E5F6"), true), QStringLiteral("E5F6"));
        // A device.plist that is a folder is not a property list either.
        Fixture::makeDir(dir.filePath("F/device.plist"));
        QCOMPARE(ItemInspection::displayName(dir.filePath("F"), true), QStringLiteral("F"));
    }

    void pathParts()
    {
        QCOMPARE(ItemInspection::pathParts("/a//b/c/"), (QStringList{"a", "b", "c"}));
        QCOMPARE(ItemInspection::displayName("/d//22E238//runtime.x", false), QStringLiteral("runtime.x"));
    }
};

QTEST_GUILESS_MAIN(TestAnalysisRun)
#include "tst_analysisrun.moc"
