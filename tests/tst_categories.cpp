/*
 * Checks the fixed vocabulary of analysis groups and the identities of errors and items. Qt Test
 * runs each slot ending in _data first, then calls the slot of the same name once per row, and
 * QFETCH picks the row's values by column name. The group tests tie raw value, title and summary
 * key together, in both directions for the raw value. The slots share no state, so their order
 * does not matter.
 */
#include "model/analysisgroup.h"
#include "model/analysisitem.h"
#include "model/apperror.h"

#include <QTest>

class TestCategories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titlesAndKeys_data()
    {
        QTest::addColumn<AnalysisGroup>("group");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summaryKey");
        QTest::newRow("archives") << AnalysisGroup::archives << "archives" << "Archives" << "analysis.archives.summary";
        QTest::newRow("simulators") << AnalysisGroup::simulators << "simulators" << "Simulators"
                                    << "analysis.simulators.summary";
        // Shares its summary key with iosDeviceSupport below, so a key does not identify one
        // group; the raw value does.
        QTest::newRow("deviceSupport") << AnalysisGroup::deviceSupport << "deviceSupport" << "Device Support"
                                       << "analysis.iOSDeviceSupport.summary";
        QTest::newRow("iosDeviceSupport") << AnalysisGroup::iosDeviceSupport << "iosDeviceSupport"
                                          << "iOS DeviceSupport" << "analysis.iOSDeviceSupport.summary";
        QTest::newRow("watchOsDeviceSupport") << AnalysisGroup::watchOsDeviceSupport << "watchOsDeviceSupport"
                                              << "watchOS DeviceSupport" << "analysis.watchOSDeviceSupport.summary";
        QTest::newRow("derivedData") << AnalysisGroup::derivedData << "derivedData" << "DerivedData"
                                     << "analysis.derivedData.summary";
        QTest::newRow("previews") << AnalysisGroup::previews << "previews" << "SwiftUI Previews"
                                  << "analysis.previews.summary";
        // Raw value, title and key all differ here, so none of them can be derived from another.
        QTest::newRow("coreSimulatorCaches") << AnalysisGroup::coreSimulatorCaches << "coreSimulatorCaches"
                                             << "Caches" << "analysis.simulatorCaches.summary";
    }

    void titlesAndKeys()
    {
        QFETCH(AnalysisGroup, group);
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QFETCH(QString, summaryKey);
        QCOMPARE(rawValue(group), raw);
        // Compared as an optional, so a raw value that is not recognised fails the comparison
        // instead of being dereferenced.
        QCOMPARE(analysisGroupFromRawValue(raw), std::optional(group));
        QCOMPARE(titleAndSummaryKey(group).title, title);
        QCOMPARE(titleAndSummaryKey(group).summaryKey, summaryKey);
    }

    void declarationOrder()
    {
        QStringList raws;
        for (AnalysisGroup g : allAnalysisGroups)
            raws << rawValue(g);
        // Fixes the order and the number of groups: one added, dropped or moved fails here. The
        // extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(raws, (QStringList{"archives", "simulators", "deviceSupport", "iosDeviceSupport",
                                    "watchOsDeviceSupport", "derivedData", "previews", "coreSimulatorCaches"}));
    }

    void rawValuesMatchExactly_data()
    {
        QTest::addColumn<QString>("raw");
        // Differs from the valid iosDeviceSupport only in the case of two letters.
        QTest::newRow("different case") << "iOSDeviceSupport";
        QTest::newRow("title, not raw value") << "Archives";
        QTest::newRow("empty") << "";
        QTest::newRow("trailing space") << "archives ";
    }

    void rawValuesMatchExactly()
    {
        QFETCH(QString, raw);
        QVERIFY(!analysisGroupFromRawValue(raw).has_value());
    }

    void errorIdentities()
    {
        QCOMPARE(AppError::invalidDeveloperPath().id(), QStringLiteral("invalidDeveloperPath"));
        // The id is the message itself, so an empty message gives an empty id.
        QCOMPARE(AppError::analyzeError(QString()).id(), QString());
        QCOMPARE(AppError::analyzeError(QStringLiteral("boom")).id(), QStringLiteral("boom"));
        QVERIFY(AppError::analyzeError(QStringLiteral("a")) != AppError::analyzeError(QStringLiteral("b")));
    }

    void itemsHaveFreshIdentities()
    {
        const auto date = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
        // Both calls get equal arguments, so the ids can differ only if they do not derive from
        // the item's contents.
        const auto a = AnalysisItem::make("/d/x", "x", 1, date, std::nullopt);
        const auto b = AnalysisItem::make("/d/x", "x", 1, date, std::nullopt);
        QVERIFY(!a.id.isNull());
        QVERIFY(a.id != b.id);
    }
};

QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
