// The clean-up rules on items made in memory: each rule's boundary to the
// millisecond and the byte, and keep-newest over the sections of a category.

#include "model/selection.h"

#include <QTest>

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
constexpr quint64 kMiB = 1024 * 1024;

// An item of `size` bytes modified `ageMs` milliseconds before kNow.
AnalysisItem item(const QString &name, quint64 size, qint64 ageMs, std::optional<QString> label = std::nullopt)
{
    return AnalysisItem::make(QStringLiteral("/d/Xcode/") + name, name, size, kNow.addMSecs(-ageMs), std::move(label));
}

AnalysisItem staleItem(std::optional<bool> stale)
{
    AnalysisItem made = item(QStringLiteral("P"), 1, 0);
    made.stale = stale;
    return made;
}

// Known by its date field, unknown by its flag: the field must not matter.
AnalysisItem dateUnknown(AnalysisItem made)
{
    made.modifyDateKnown = false;
    return made;
}

AnalysisItem sizeUnknown(AnalysisItem made)
{
    made.sizeKnown = false;
    made.totalSize = 0;
    return made;
}

Selection::Filter olderThan(qint64 days)
{
    Selection::Filter filter;
    filter.olderThanDays = days;
    return filter;
}

Selection::Filter largerThan(quint64 bytes)
{
    Selection::Filter filter;
    filter.largerThan = bytes;
    return filter;
}

Selection::Filter keeping(qint64 count, Selection::Filter filter = {})
{
    filter.keepNewest = count;
    return filter;
}

} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each per-item rule one unit below, at and one unit above its
    // threshold: limits are strict, so an item exactly at one is kept.
    void matches_data()
    {
        QTest::addColumn<Selection::Filter>("filter");
        QTest::addColumn<AnalysisGroup>("group");
        QTest::addColumn<AnalysisItem>("item");
        QTest::addColumn<bool>("selected");
        const auto derived = AnalysisGroup::derivedData;
        const qint64 thirtyDays = 30 * kDayMs;

        QTest::newRow("age: a millisecond short") << olderThan(30) << derived << item("A", 1, thirtyDays - 1) << false;
        QTest::newRow("age: exactly 30 days") << olderThan(30) << derived << item("A", 1, thirtyDays) << false;
        QTest::newRow("age: a millisecond over") << olderThan(30) << derived << item("A", 1, thirtyDays + 1) << true;
        QTest::newRow("age: 0 days, at now") << olderThan(0) << derived << item("A", 1, 0) << false;
        QTest::newRow("age: 0 days, a millisecond ago") << olderThan(0) << derived << item("A", 1, 1) << true;
        QTest::newRow("age: in the future") << olderThan(0) << derived << item("A", 1, -kDayMs) << false;

        QTest::newRow("size: a byte short") << largerThan(5 * kMiB) << derived << item("A", 5 * kMiB - 1, 0) << false;
        QTest::newRow("size: exactly 5 MiB") << largerThan(5 * kMiB) << derived << item("A", 5 * kMiB, 0) << false;
        QTest::newRow("size: a byte over") << largerThan(5 * kMiB) << derived << item("A", 5 * kMiB + 1, 0) << true;
        QTest::newRow("size: empty item over 0") << largerThan(0) << derived << item("A", 0, 0) << false;

        Selection::Filter stale;
        stale.staleOnly = true;
        QTest::newRow("stale: project gone") << stale << derived << staleItem(true) << true;
        QTest::newRow("stale: project there") << stale << derived << staleItem(false) << false;
        QTest::newRow("stale: cannot tell") << stale << derived << staleItem(std::nullopt) << false;
        QTest::newRow("stale: not a build folder") << stale << AnalysisGroup::archives << staleItem(true) << false;

        Selection::Filter archives;
        archives.categories = {AnalysisGroup::archives, AnalysisGroup::previews};
        QTest::newRow("category: listed") << archives << AnalysisGroup::archives << item("A", 1, 0) << true;
        QTest::newRow("category: not listed") << archives << derived << item("A", 1, 0) << false;
        QTest::newRow("category: device support is not its platforms")
            << archives << AnalysisGroup::deviceSupport << item("A", 1, 0) << false;

        // An unknown size or date is selected by no rule, not even by one
        // that asks for the other, nor by no rule at all.
        const AnalysisItem oldAndLarge = item("A", 10 * kMiB, 100 * kDayMs);
        for (const auto &[name, filter] : {std::pair{"no rule", Selection::Filter{}}, std::pair{"age", olderThan(30)},
                                           std::pair{"size", largerThan(1)}, std::pair{"category", archives}}) {
            QTest::addRow("unknown size, %s", name)
                << filter << AnalysisGroup::archives << sizeUnknown(oldAndLarge) << false;
            QTest::addRow("unknown date, %s", name)
                << filter << AnalysisGroup::archives << dateUnknown(oldAndLarge) << false;
            QTest::addRow("both known, %s", name) << filter << AnalysisGroup::archives << oldAndLarge << true;
        }

        const Selection::Filter all = [&] {
            Selection::Filter f = olderThan(30);
            f.largerThan = 5 * kMiB;
            f.categories = {derived};
            f.staleOnly = true;
            return f;
        }();
        AnalysisItem passesAll = item("A", 5 * kMiB + 1, thirtyDays + 1);
        passesAll.stale = true;
        QTest::newRow("every rule at once") << all << derived << passesAll << true;
        AnalysisItem failsOne = passesAll;
        failsOne.totalSize = 5 * kMiB;
        QTest::newRow("every rule but one") << all << derived << failsOne << false;
    }
    void matches()
    {
        QFETCH(Selection::Filter, filter);
        QFETCH(AnalysisGroup, group);
        QFETCH(AnalysisItem, item);
        QFETCH(bool, selected);
        QCOMPARE(Selection::matches(filter, group, item, kNow), selected);
        // One item alone is a section of one: keep-newest aside, the list
        // selects what matches.
        QCOMPARE(Selection::selectInCategory(filter, group, {item}, kNow).size(), selected ? 1 : 0);
    }

    // Everything but the newest N of each section, counted among all of the
    // section's items with a known date.
    void keepNewest_data()
    {
        QTest::addColumn<Selection::Filter>("filter");
        QTest::addColumn<AnalysisGroup>("group");
        QTest::addColumn<QList<AnalysisItem>>("items");
        QTest::addColumn<QStringList>("selected"); // in list order

        const auto archives = AnalysisGroup::archives;
        const auto devices = AnalysisGroup::deviceSupport;
        const QString ios = QStringLiteral("iOS DeviceSupport");
        const QString watch = QStringLiteral("watchOS DeviceSupport");

        // Listed largest first, not by date: the order must not matter.
        QTest::newRow("whole category without labels") << keeping(2) << archives
                                                       << QList{item("C", 9, 3 * kDayMs), item("A", 8, 1 * kDayMs),
                                                                item("D", 7, 4 * kDayMs), item("B", 6, 2 * kDayMs)}
                                                       << QStringList{"C", "D"};
        QTest::newRow("each label its own section")
            << keeping(2) << devices << QList{item("i3", 9, 3 * kDayMs, ios), item("w1", 8, 5 * kDayMs, watch),
                                              item("i1", 7, 1 * kDayMs, ios), item("w2", 6, 6 * kDayMs, watch),
                                              item("i2", 5, 2 * kDayMs, ios), item("w3", 4, 7 * kDayMs, watch)}
            << QStringList{"i3", "w3"};
        // As the groups compare labels: one section however the label is composed.
        QTest::newRow("labels equal up to normalisation")
            << keeping(1) << devices
            << QList{item("composed", 9, kDayMs, QStringLiteral("Caf\u00e9")),
                     item("decomposed", 8, 2 * kDayMs, QStringLiteral("Cafe\u0301"))}
            << QStringList{"decomposed"};
        QTest::newRow("items without a label beside labelled ones")
            << keeping(1) << devices
            << QList{item("bare1", 9, kDayMs), item("bare2", 8, 2 * kDayMs), item("i1", 7, 3 * kDayMs, ios)}
            << QStringList{"bare2"};

        QTest::newRow("ties at the N-th date are all kept") << keeping(2) << archives
                                                            << QList{item("A", 9, 1 * kDayMs), item("B", 8, 2 * kDayMs),
                                                                     item("C", 7, 2 * kDayMs), item("D", 6, 3 * kDayMs)}
                                                            << QStringList{"D"};
        QTest::newRow("ties a millisecond apart are not ties")
            << keeping(2) << archives
            << QList{item("A", 9, 1 * kDayMs), item("B", 8, 2 * kDayMs), item("C", 7, 2 * kDayMs + 1)}
            << QStringList{"C"};
        QTest::newRow("a tie above the N-th date takes both places")
            << keeping(1) << archives << QList{item("A", 9, kDayMs), item("B", 8, kDayMs), item("C", 7, 2 * kDayMs)}
            << QStringList{"C"};
        QTest::newRow("all of one date") << keeping(1) << archives
                                         << QList{item("A", 9, kDayMs), item("B", 8, kDayMs), item("C", 7, kDayMs)}
                                         << QStringList{};

        // The flag, not the date field, tells an unknown date: one whose
        // field says "newest" must not take a place.
        QTest::newRow("unknown date takes no place")
            << keeping(1) << archives
            << QList{dateUnknown(item("U", 9, 0)), item("A", 8, kDayMs), item("B", 7, 2 * kDayMs)} << QStringList{"B"};
        QTest::newRow("unknown date is never selected")
            << keeping(1) << archives << QList{dateUnknown(item("U", 9, 100 * kDayMs)), item("A", 8, kDayMs)}
            << QStringList{};
        // Its date is known: it is among the newest, though never selected.
        QTest::newRow("unknown size takes a place")
            << keeping(1) << archives << QList{sizeUnknown(item("S", 9, kDayMs)), item("A", 8, 2 * kDayMs)}
            << QStringList{"A"};

        QTest::newRow("fewer than N") << keeping(3) << archives
                                      << QList{item("A", 9, kDayMs), item("B", 8, 400 * kDayMs)} << QStringList{};
        QTest::newRow("exactly N") << keeping(2) << archives << QList{item("A", 9, kDayMs), item("B", 8, 400 * kDayMs)}
                                   << QStringList{};
        QTest::newRow("empty category") << keeping(1) << archives << QList<AnalysisItem>{} << QStringList{};

        // The newest two stay whatever the age rule says; it only narrows
        // what else goes. Counted among the old ones only, A and B would stay.
        QTest::newRow("with an age rule")
            << keeping(2, olderThan(30)) << archives
            << QList{item("A", 9, 40 * kDayMs), item("B", 8, 50 * kDayMs), item("C", 7, 60 * kDayMs),
                     item("D", 6, 10 * kDayMs), item("E", 5, 20 * kDayMs)}
            << QStringList{"A", "B", "C"};
        QTest::newRow("with an age rule keeping the old newest")
            << keeping(2, olderThan(30)) << archives
            << QList{item("A", 9, 40 * kDayMs), item("B", 8, 50 * kDayMs), item("C", 7, 60 * kDayMs),
                     item("D", 6, 10 * kDayMs)}
            << QStringList{"B", "C"};
        QTest::newRow("with a size rule")
            << keeping(1, largerThan(100)) << archives
            << QList{item("Big", 1000, 2 * kDayMs), item("Bigger", 2000, 3 * kDayMs), item("Small", 10, kDayMs)}
            << QStringList{"Big", "Bigger"};
        Selection::Filter otherCategory;
        otherCategory.categories = {AnalysisGroup::derivedData};
        QTest::newRow("with a category rule elsewhere")
            << keeping(1, otherCategory) << archives << QList{item("A", 9, kDayMs), item("B", 8, 2 * kDayMs)}
            << QStringList{};
    }
    void keepNewest()
    {
        QFETCH(Selection::Filter, filter);
        QFETCH(AnalysisGroup, group);
        QFETCH(QList<AnalysisItem>, items);
        QFETCH(QStringList, selected);
        QStringList names;
        for (const auto &chosen : Selection::selectInCategory(filter, group, items, kNow))
            names.append(chosen.displayName);
        QCOMPARE(names, selected);
    }

    // What may move items needs a rule that picks them; a rule only counts
    // when it does so by itself.
    void picksItems_data()
    {
        QTest::addColumn<Selection::Filter>("filter");
        QTest::addColumn<bool>("picks");
        Selection::Filter category;
        category.categories = {AnalysisGroup::archives};
        Selection::Filter stale;
        stale.staleOnly = true;
        QTest::newRow("nothing") << Selection::Filter{} << false;
        QTest::newRow("category") << category << true;
        QTest::newRow("older than 0 days") << olderThan(0) << true;
        QTest::newRow("larger than 0 bytes") << largerThan(0) << true;
        QTest::newRow("stale") << stale << true;
        QTest::newRow("keep newest") << keeping(1) << true;
    }
    void picksItems()
    {
        QFETCH(Selection::Filter, filter);
        QFETCH(bool, picks);
        QCOMPARE(filter.picksItems(), picks);
        QCOMPARE(filter.isEmpty(), !picks);
    }
};

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
