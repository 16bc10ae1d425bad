#include "model/appdata.h"
#include "model/iteminspection.h"
#include "platform/defaults.h"
#include "platform/queues.h"

#include "support/developerfolder.h"
#include "support/fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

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

    void checkCategory(const Analysis &a, const QString &developer, const QList<Expected> &expected)
    {
        QCOMPARE(a.itemsCount(), expected.size());
        QCOMPARE(a.analyzedCount(), expected.size());
        QCOMPARE(a.items().size(), expected.size());
        quint64 total = 0;
        for (const auto &e : expected) {
            const QString path = developer + "/" + e.relativePath;
            const auto it = std::find_if(a.items().begin(), a.items().end(),
                                         [&](const AnalysisItem &i) { return i.path == path; });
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
        QTest::qWait(200);
        QCOMPARE(data.itemsCount(), 12);
        QCOMPARE(data.analyzedCount(), 12);
        QCOMPARE(data.simulators()->items().size(), 3);
        QCOMPARE(data.derivedData()->items().size(), 2);
        quint64 total = 0;
        for (const auto &i : data.derivedData()->items())
            total += i.totalSize;
        QCOMPARE(data.derivedData()->totalSize(), total);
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
        QVERIFY(backgroundPool().waitForDone(20000));
        QCoreApplication::processEvents(); // the posts of the gone runs are dropped
        AppData data(*defaults);
        data.setDeveloperPath(m_developer);
        waitForRun(data);
        QCOMPARE(data.itemsCount(), 12);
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
        QTest::newRow("HTML-like name") << DeveloperFolder::plist({{"name", "<b>x</b>\n"}, {"runtime", "r.iOS-1"}}, false)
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
        QTest::newRow("runtime without parts") << DeveloperFolder::plist({{"name", "P"}, {"runtime", ".."}}, false)
                                               << "DEV";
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
