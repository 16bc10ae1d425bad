/*
 * Checks how AppData combines six per-category Analysis objects into one state: restored path,
 * totals, running and finished flags, and the end signal. Each test builds its own Defaults on a
 * JSON path and then an AppData on top of it, so stored values must be written before AppData is
 * constructed. Most tests drive the categories directly through their setters. One instead starts
 * a real analysis on a thread pool, holds back each category's finish with a gate, and delivers
 * posted events by hand to observe the state after every step.
 */
#include "model/appdata.h"
#include "platform/defaults.h"
#include "platform/queues.h"

#include "support/developerfolder.h"
#include "support/finishinggate.h"
#include "support/items.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <limits>

class TestAppData : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The name of the running test function keeps the stores apart inside the shared directory.
    // Rows of a data-driven test have the same function name, so they get the same path.
    QString storePath() const { return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + ".json"); }

private Q_SLOTS:
    void firstLaunch()
    {
        Defaults defaults(storePath());
        AppData data(defaults);
        QVERIFY(!data.selectedDeveloperPath());
        QVERIFY(!data.isAnalyzed());
        QVERIFY(!data.isAnalyzing());
        QVERIFY(!data.lastError());
        QVERIFY(!data.selectedGroup());
        QCOMPARE(data.totalSize(), 0u);
        QCOMPARE(data.itemsCount(), 0);
        QCOMPARE(data.analyzedCount(), 0);
        for (const auto &root : data.categoryRoots()) {
            QVERIFY(root.analysis->items().isEmpty());
            QCOMPARE(root.analysis->itemsCount(), 0);
        }
    }

    // A restored path is reported as stored even though the folder does not exist, and restoring
    // it neither sets an error nor starts an analysis.
    void storedPathIsRestoredUnchecked()
    {
        Defaults defaults(storePath());
        defaults.setString("selectedDeveloperPath", "/no/such/folder");
        AppData data(defaults);
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>("/no/such/folder"));
        QVERIFY(!data.lastError());
        QVERIFY(!data.isAnalyzing());
    }

    void categoryRootsOrder()
    {
        Defaults defaults(storePath());
        AppData data(defaults);
        // A selection is made before the roots are read, so the checks also show that selecting a
        // group does not move it in the order.
        data.setSelectedGroup(data.archives());
        const auto roots = data.categoryRoots();
        QCOMPARE(roots.size(), 6);
        const QList<Analysis *> expected = {data.deviceSupport(), data.simulators(), data.previews(),
                                            data.derivedData(),   data.archives(),   data.coreSimulatorCaches()};
        const QStringList folders = {"Xcode/",
                                     "CoreSimulator/Devices/",
                                     "Xcode/UserData/Previews/Simulator Devices/",
                                     "Xcode/DerivedData/",
                                     "Xcode/Archives/",
                                     "CoreSimulator/Caches/dyld/"};
        // Pointers are compared, so each root must refer to the very object its accessor returns.
        // The size check above returns on failure, which keeps these indexes in range.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(roots[i].analysis, expected[i]);
            QCOMPARE(roots[i].folder, folders[i]);
        }
        QCOMPARE(data.deviceSupport()->group(), AnalysisGroup::deviceSupport);
        QCOMPARE(data.coreSimulatorCaches()->group(), AnalysisGroup::coreSimulatorCaches);
    }

    void totalsSumTheSixCategories()
    {
        Defaults defaults(storePath());
        AppData data(defaults);
        // The announced count and the added entries are separate: 2 + 1 + 3 gives 6 items, while
        // one entry added to each of three categories gives 3 analyzed. The sizes 1 + 2 + 3 make
        // the total of 6.
        data.simulators()->setItemsCount(2);
        data.simulators()->addItem(Items::make("x", 1));
        data.derivedData()->setItemsCount(1);
        data.derivedData()->addItem(Items::make("x", 2));
        data.archives()->setItemsCount(3);
        data.archives()->addItem(Items::make("x", 3));
        QCOMPARE(data.totalSize(), 6u);
        QCOMPARE(data.itemsCount(), 6);
        QCOMPARE(data.analyzedCount(), 3);

        // Past 64 bits the overall total stops at the largest value.
        data.previews()->setItemsCount(2);
        // The two large sizes add up to exactly the 64-bit maximum, and the 6 bytes already
        // present push the sum past it. Plain unsigned addition would wrap round to 5. The cast
        // comes before the shift because shifting a plain int by 63 is undefined.
        data.previews()->addItem(Items::make("x", (quint64(1) << 63) - 1));
        data.deviceSupport()->setItemsCount(1);
        data.deviceSupport()->addItem(Items::make("x", quint64(1) << 63));
        QCOMPARE(data.totalSize(), std::numeric_limits<quint64>::max());
    }

    // Each row: the order in which the six categories finish. Every entry of
    // every category is applied before the first of them finishes, so the
    // overall counts are equal from the start: the run still ends only with
    // the last category's finishing step, which sorts that category.
    void runEndsWhenItsLastCategoryFinishes_data()
    {
        // The numbers are indexes into categoryRoots(), so a change to that order changes which
        // category each row releases.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("in order") << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("reversed") << QList<int>{5, 4, 3, 2, 1, 0};
        QTest::newRow("mixed") << QList<int>{3, 0, 5, 1, 4, 2};
    }

    void runEndsWhenItsLastCategoryFinishes()
    {
        QFETCH(QList<int>, order);
        QTemporaryDir dir;
        DeveloperFolder::build(dir.filePath("Developer"));
        // The pool is declared before the gate and the data that use it, so it is destroyed after
        // them.
        QThreadPool pool;
        pool.setMaxThreadCount(6); // every category's work item at once
        FinishingGate gate(pool);
        Defaults defaults(storePath());
        AppData data(defaults, pool);
        // The spy is attached before the run starts, so an early end signal would be counted too.
        QSignalSpy ended(&data, &AppData::analysisEnded);

        data.setDeveloperPath(dir.filePath("Developer"));
        // All 12 items are already counted when setDeveloperPath() returns, whereas the analyzed
        // count is waited for with the event loop running.
        QCOMPARE(data.itemsCount(), 12);
        QTRY_COMPARE(data.analyzedCount(), data.itemsCount());

        const auto roots = data.categoryRoots();
        for (int n = 0; n < order.size(); ++n) {
            gate.finish(roots[order[n]].analysis->group());
            // The checks below do not retry, so the finishing step must already be posted when
            // finish() returns; this call then runs it on the test's thread.
            QCoreApplication::sendPostedEvents();
            // In the mixed row, releasing 3, 0, 5, 1 and 4 must leave the run going with no
            // signal; only releasing 2 ends it.
            const bool last = n == order.size() - 1;
            QCOMPARE(data.isAnalyzing(), !last);
            QCOMPARE(data.isAnalyzed(), last);
            QCOMPARE(ended.count(), last ? 1 : 0);
        }
        // Ended once, and for good.
        QVERIFY(waitForBackground(pool, 20000));
        // Delivers whatever was posted up to the moment the pool went idle, so that a second end
        // signal would show in the count.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ended.count(), 1);
        QVERIFY(data.isAnalyzed());
    }

    // Finishing a category sorts it; whether that ends a run is the run's to say.
    void finishWithOutstandingEntriesSortsOnly()
    {
        Defaults defaults(storePath());
        AppData data(defaults);
        // Marks a run as going without starting background work, so only finishCategory() could
        // end it here.
        data.setIsAnalyzing(true);
        // This announced item is never added, leaving the overall counts at 2 of 3 although device
        // support itself is complete at 2 of 2.
        data.simulators()->setItemsCount(1);
        Analysis *a = data.deviceSupport();
        a->setItemsCount(2);
        // The smaller group goes in first, so finding "big" (9) ahead of "small" (1) afterwards
        // proves that the groups were sorted by size and not left in insertion order.
        a->addItem(AnalysisItem::make("/p/s", "s", 1, {}, "small"));
        a->addItem(AnalysisItem::make("/p/b", "b", 9, {}, "big"));
        data.finishCategory(a);
        QCOMPARE(a->groupedItems().at(0).group, QStringLiteral("big"));
        QVERIFY(data.isAnalyzing());
        QVERIFY(!data.isAnalyzed());
    }
};

// Supplies a main() with a core application, which gives the tests an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestAppData)
#include "tst_appdata.moc"
