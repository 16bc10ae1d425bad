/*
 * Checks how an Analysis keeps its items, groups and totals while entries are added, counted as
 * failed, taken out and put back. Most tests build an Analysis of their own, feed it small items
 * from the Items helpers and compare names, sizes and counts with values worked out by hand. Two
 * tests use seeded random input instead and compare with an independent model: a stable sort, or
 * lists rebuilt from the change signals. Slots ending in _data supply the rows for the slot of the
 * same name, which runs once per row.
 */
#include "model/analysis.h"
#include "support/items.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

using Items::describeGroups;
using Items::names;

// Reduces items to their identities in list order, so that two lists compare equal only if the
// same items stand in the same places.
QList<QUuid> ids(const QList<AnalysisItem> &items)
{
    QList<QUuid> out;
    for (const auto &i : items)
        out << i.id;
    return out;
}

// Takes the labels in the order the analysis holds its groups, which makes group order testable
// apart from the contents.
QStringList groupNames(const Analysis &a)
{
    QStringList out;
    for (const auto &g : a.groupedItems())
        out << g.group;
    return out;
}

} // namespace

class TestAnalysis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshAnalysisIsEmpty()
    {
        Analysis a(AnalysisGroup::derivedData);
        QCOMPARE(a.group(), AnalysisGroup::derivedData);
        QCOMPARE(a.itemsCount(), 0);
        QCOMPARE(a.analyzedCount(), 0);
        QCOMPARE(a.totalSize(), 0u);
        QVERIFY(a.items().isEmpty());
        QVERIFY(a.groupedItems().isEmpty());
        // With nothing expected the share done is 1.0, so a count of zero reads as complete and
        // not as a division by zero.
        QCOMPARE(a.progress(), 1.0);
    }

    void unlabelledItemsAreOrderedLargestFirstStably()
    {
        Analysis a(AnalysisGroup::derivedData);
        a.addItem(Items::make("A", 5));
        a.addItem(Items::make("B", 10));
        a.addItem(Items::make("C", 10));
        a.addItem(Items::make("D", 1));
        // B and C tie at 10 and keep the order they were added in; A, added before both, still
        // moves behind them because 5 is smaller.
        QCOMPARE(names(a.items()), (QStringList{"B", "C", "A", "D"}));
        QVERIFY(a.groupedItems().isEmpty());
        QCOMPARE(a.totalSize(), 26u);
        QCOMPARE(a.analyzedCount(), 4);
    }

    void orderHoldsAfterEveryAddition()
    {
        // Reads between additions must see the same list a full stable sort gives.
        Analysis a(AnalysisGroup::derivedData);
        QList<AnalysisItem> reference;
        // The fixed seed makes a failure repeatable. Sizes run from 0 to 19 over 300 items, so
        // ties are frequent and the stability of the order is really put to the test.
        QRandomGenerator rng(42);
        for (int i = 0; i < 300; ++i) {
            const auto it = Items::make(QString::number(i), rng.bounded(20));
            a.addItem(it);
            reference.append(it);
            // Reading at irregular moments leaves runs of different lengths between reads, so both
            // single additions and several at once have to end up in the right order.
            if (i % 7 == 0 || rng.bounded(3) == 0) {
                auto sorted = reference;
                // The reference stays in order of addition and only a copy is sorted. That way
                // equal sizes are ranked by when they were added, not by an earlier sort.
                std::stable_sort(sorted.begin(), sorted.end(),
                                 [](const auto &x, const auto &y) { return x.totalSize > y.totalSize; });
                QCOMPARE(names(a.items()), names(sorted));
            }
        }
    }

    void sizesCompareAsUnsigned64()
    {
        Analysis a(AnalysisGroup::derivedData);
        a.addItem(Items::make("small", 1));
        // 2^63 has only the top bit set. Compared as a signed 64-bit number it would be negative
        // and sort after 1.
        a.addItem(Items::make("huge", quint64(1) << 63));
        QCOMPARE(names(a.items()), (QStringList{"huge", "small"}));
    }

    // Three sparse items of 2^63-1 bytes each: every total stops at the
    // largest value instead of wrapping to a small one.
    void totalsSaturateInsteadOfWrapping()
    {
        constexpr quint64 huge = (quint64(1) << 63) - 1;
        constexpr quint64 largest = std::numeric_limits<quint64>::max();
        Analysis a(AnalysisGroup::deviceSupport);
        for (const char *name : {"a", "b", "c"})
            a.addItem(Items::make(name, huge, "x"));
        // Two items make 2^64-2, which still fits; the third takes the sum past 2^64-1, where it
        // has to stop.
        QCOMPARE(a.totalSize(), largest);
        QCOMPARE(a.groupedItems().at(0).totalSize, largest);
        // Two are left: just below the largest value, summed again exactly.
        QVERIFY(a.removeTrashedItem("/dev/a"));
        // Subtracting from the stopped total would give (2^64-1) - (2^63-1) = 2^63, which is
        // wrong. The expected 2^64-2 comes only from adding up the two items that remain.
        QCOMPARE(a.totalSize(), largest - 1);
        QCOMPARE(a.groupedItems().at(0).totalSize, largest - 1);
    }

    // The entries counted without an item are kept, with the reason.
    void failedItemsAreKeptWithTheirReason()
    {
        Analysis a(AnalysisGroup::derivedData);
        a.countFailedItem(UnmeasuredItem{"/dev/x", "gone"});
        QCOMPARE(a.analyzedCount(), 1);
        QCOMPARE(a.unmeasuredItems(), (QList<UnmeasuredItem>{{"/dev/x", "gone"}}));
        QVERIFY(a.items().isEmpty());
    }

    void groupsFollowFirstAppearanceThenSize()
    {
        Analysis a(AnalysisGroup::deviceSupport);
        a.addItem(Items::make("x3", 3, "x"));
        a.addItem(Items::make("y7", 7, "y"));
        a.addItem(Items::make("x6", 6, "x"));
        // x comes first because x3 was added first, and its total is 3 + 6 = 9. Until sortGroups
        // is called, items within a group also stand in order of addition, unlike the list from
        // items().
        QCOMPARE(groupNames(a), (QStringList{"x", "y"}));
        QCOMPARE(a.groupedItems().at(0).totalSize, 9u);
        QCOMPARE(names(a.groupedItems().at(0).items), (QStringList{"x3", "x6"}));
        QCOMPARE(a.groupedItems().at(1).totalSize, 7u);

        // Sorting works on two levels. The groups stay put, since 9 is more than 7, but inside x
        // the item of 6 moves ahead of the item of 3.
        a.sortGroups();
        QCOMPARE(groupNames(a), (QStringList{"x", "y"}));
        QCOMPARE(names(a.groupedItems().at(0).items), (QStringList{"x6", "x3"}));
    }

    void equalGroupTotalsKeepFirstAppearance()
    {
        Analysis a(AnalysisGroup::deviceSupport);
        a.addItem(Items::make("b", 5, "b"));
        a.addItem(Items::make("a", 5, "a"));
        a.addItem(Items::make("c", 9, "c"));
        a.sortGroups();
        // c leads with 9. The tie at 5 leaves b before a, as added, which also shows that labels
        // are not used to break ties.
        QCOMPARE(groupNames(a), (QStringList{"c", "b", "a"}));
    }

    void labelsDifferingOnlyInNormalisationShareAGroup()
    {
        Analysis a(AnalysisGroup::coreSimulatorCaches);
        // The same visible word in two encodings: one code point for the accented letter, or a
        // plain e followed by a combining accent. QString compares code units, so the two are
        // unequal as strings.
        const QString composed = QString::fromUtf8("caf\u00e9");
        const QString decomposed = QString::fromUtf8("cafe\u0301");
        QVERIFY(composed != decomposed);
        a.addItem(Items::make("one", 1, composed));
        a.addItem(Items::make("two", 2, decomposed));
        QCOMPARE(a.groupedItems().size(), 1);
        // The group keeps the spelling of the item that opened it; the second spelling only joins.
        QCOMPARE(a.groupedItems().at(0).group, composed);
        QCOMPARE(a.groupedItems().at(0).totalSize, 3u);
    }

    void unlabelledItemStandsInNoGroup()
    {
        Analysis a(AnalysisGroup::deviceSupport);
        a.addItem(Items::make("l", 4, "x"));
        a.addItem(Items::make("u", 6));
        // The item without a label counts towards the total, 4 + 6, and stands in the list, so the
        // group totals need not add up to the total of the analysis.
        QCOMPARE(a.totalSize(), 10u);
        QCOMPARE(a.items().size(), 2);
        QCOMPARE(a.groupedItems().size(), 1);
        QCOMPARE(a.groupedItems().at(0).items.size(), 1);
    }

    void failedItemOnlyCounts()
    {
        Analysis a(AnalysisGroup::derivedData);
        a.addItem(Items::make("a", 4, "x"));
        a.countFailedItem();
        QCOMPARE(a.analyzedCount(), 2);
        QCOMPARE(a.totalSize(), 4u);
        QCOMPARE(a.items().size(), 1);
        QCOMPARE(a.groupedItems().at(0).items.size(), 1);
    }

    void progress()
    {
        Analysis a(AnalysisGroup::derivedData);
        // Progress is the analysed count over the expected count, and failures count as analysed:
        // three of four give 0.75. Without that, a run with one failed entry would never reach
        // 1.0.
        a.setItemsCount(4);
        QCOMPARE(a.progress(), 0.0);
        for (int i = 0; i < 3; ++i)
            a.countFailedItem();
        QCOMPARE(a.progress(), 0.75);
        a.countFailedItem();
        QCOMPARE(a.progress(), 1.0);
    }

    // An item put back returns to the place it left in the list when the
    // order still holds there, else after the items of its size and larger;
    // to its old place in its group when there still is one, else last, or
    // in a group of its own when its label has none. Starting from
    // A 30 x, B 20 x, C 20 y, D 10 x, E 5 (groups x: A B D, y: C).
    void restoredItemReturnsToItsPlace_data()
    {
        QTest::addColumn<QStringList>("removed"); // in this order; the first is put back
        QTest::addColumn<bool>("groupsCleared");  // the groups emptied before it comes back
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<quint64>("total");
        // Size alone would put B after C, as both are 20. B's old index 1 still fits the order, so
        // it goes back in front of C.
        QTest::newRow("before an item of equal size")
            << QStringList{"B"} << false << QStringList{"A", "B", "C", "D", "E"}
            << QStringList{"x 60: A,B,D", "y 20: C"} << quint64(85);
        QTest::newRow("the first of its group") << QStringList{"A"} << false << QStringList{"A", "B", "C", "D", "E"}
                                                << QStringList{"x 60: A,B,D", "y 20: C"} << quint64(85);
        QTest::newRow("the last, without a label") << QStringList{"E"} << false << QStringList{"A", "B", "C", "D", "E"}
                                                   << QStringList{"x 60: A,B,D", "y 20: C"} << quint64(85);
        QTest::newRow("the only item of its group") << QStringList{"C"} << false << QStringList{"A", "B", "C", "D", "E"}
                                                    << QStringList{"x 60: A,B,D", "y 20: C"} << quint64(85);
        // D stood at index 3, but only C and E are left. It goes after the items of 10 or more, so
        // between C and E. Group x stays in first place though it was emptied, and the total is 20
        // + 10 + 5 = 35.
        QTest::newRow("its old place now past the end")
            << QStringList{"D", "A", "B"} << false << QStringList{"C", "D", "E"} << QStringList{"x 10: D", "y 20: C"}
            << quint64(35);
        // B, C and E are left, so D's old index 3 is now the end of the list. There 10 would
        // follow E's 5, so D goes in before E instead.
        QTest::newRow("its old place now out of order")
            << QStringList{"D", "A"} << false << QStringList{"B", "C", "D", "E"} << QStringList{"x 30: B,D", "y 20: C"}
            << quint64(55);
        // Clearing the groups leaves the items alone: the total is still 85, while the only group
        // is the new one made for B.
        QTest::newRow("its label in no group any more")
            << QStringList{"B"} << true << QStringList{"A", "B", "C", "D", "E"} << QStringList{"x 20: B"}
            << quint64(85);
    }
    void restoredItemReturnsToItsPlace()
    {
        QFETCH(QStringList, removed);
        QFETCH(bool, groupsCleared);
        QFETCH(QStringList, items);
        QFETCH(QStringList, groups);
        QFETCH(quint64, total);
        Analysis a(AnalysisGroup::deviceSupport);
        // Seven are expected and six get counted, five items and one failure. Both numbers must
        // come out unchanged whether a row removes one item or three, so they do not follow what
        // is still listed.
        a.setItemsCount(7);
        a.addItem(Items::make("A", 30, "x"));
        a.addItem(Items::make("B", 20, "x"));
        a.addItem(Items::make("C", 20, "y"));
        a.addItem(Items::make("D", 10, "x"));
        a.addItem(Items::make("E", 5));
        a.countFailedItem();
        QList<AnalysisItem> taken;
        for (const QString &name : removed) {
            const qsizetype index = a.indexOfPath("/dev/" + name);
            QVERIFY(index >= 0);
            // The copy has to be taken before the removal, as the list no longer holds the item
            // afterwards and restoreTrashedItem needs it whole.
            taken << a.items().at(index);
            QVERIFY(a.removeTrashedItem("/dev/" + name));
        }
        if (groupsCleared)
            a.setGroupedItems({});

        QVERIFY(a.restoreTrashedItem(taken.front()));
        QCOMPARE(names(a.items()), items);
        QCOMPARE(describeGroups(a), groups);
        QCOMPARE(a.totalSize(), total);
        QCOMPARE(a.itemsCount(), 7);
        QCOMPARE(a.analyzedCount(), 6);
    }

    // Putting back announces before anything changes, sums without
    // wrapping, and puts an item back only once.
    void restoreAnnouncesFirstAndSaturates()
    {
        constexpr quint64 huge = (quint64(1) << 63) - 1;
        constexpr quint64 largest = std::numeric_limits<quint64>::max();
        Analysis a(AnalysisGroup::deviceSupport);
        for (const char *name : {"a", "b", "c"})
            a.addItem(Items::make(name, huge, "x"));
        const AnalysisItem b = a.items().at(1);
        const QList<AnalysisItem> before = a.items();
        QVERIFY(a.removeTrashedItem("/dev/b"));

        // -1 means no announcement yet. Only the first one records the list size, and the 2
        // expected below shows that it came before b was back in the list.
        qsizetype seenAtFirst = -1;
        QSignalSpy spy(&a, &Analysis::changed);
        connect(&a, &Analysis::changed, this, [&] {
            if (seenAtFirst < 0)
                seenAtFirst = a.items().size();
        });
        QVERIFY(a.restoreTrashedItem(b));
        QCOMPARE(seenAtFirst, 2);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(a.items(), before);
        QCOMPARE(a.totalSize(), largest);
        QCOMPARE(a.groupedItems().at(0).totalSize, largest);

        // A second restore of the same item is refused with false and leaves the lists as they
        // are. Otherwise b would be listed and summed twice.
        QVERIFY(!a.restoreTrashedItem(b));
        QCOMPARE(a.items(), before);
        QCOMPARE(names(a.groupedItems().at(0).items), (QStringList{"a", "b", "c"}));
    }

    // The list signals tell every change of the lists' layout, in order and
    // in place: replayed on lists of identities they give the analysis's own
    // lists, however many added items wait to be merged in. Each pair
    // brackets its change, never another pair: before it the lists are as
    // they were.
    void listSignalsReplayToTheLists()
    {
        using List = Analysis::ListChange::List;
        using Kind = Analysis::ListChange::Kind;
        Analysis a(AnalysisGroup::deviceSupport);
        QList<QUuid> items;
        QList<std::pair<QString, QList<QUuid>>> groups;
        const auto replayedGroups = [&a] {
            QList<std::pair<QString, QList<QUuid>>> out;
            for (const auto &g : a.groupedItems())
                out.append({g.group, ids(g.items)});
            return out;
        };
        // The slots below run inside the call that emits, so this must be set before each
        // addition, removal or restore; they compare and insert its identity.
        AnalysisItem current; // what the step adds, takes out or puts back
        QStringList faults;
        bool open = false;
        // Runs before a change. std::exchange returns the old flag, so a true here means that the
        // previous pair was never closed. Faults are collected rather than asserted, because a
        // failed check inside a lambda would only leave the lambda.
        connect(&a, &Analysis::listsAboutToChange, this, [&](const Analysis::ListChange &c) {
            if (std::exchange(open, true))
                faults << QStringLiteral("a pair within a pair");
            // value() gives a null identity for an index out of range, so a wrong position is
            // noted as a fault instead of stopping the program.
            if (c.kind == Kind::removed && c.list == List::items && items.value(c.first) != current.id)
                faults << QStringLiteral("items: %1 is not the one going").arg(c.first);
            if (c.list == List::groupItems) {
                const QList<AnalysisItem> &held = a.groupedItems().at(c.group).items;
                if (ids(held) != groups.at(c.group).second)
                    faults << QStringLiteral("group %1 changed before its announcement").arg(c.group);
                if (c.kind == Kind::removed && held.at(c.first).id != current.id)
                    faults << QStringLiteral("group %1: %2 is not the one going").arg(c.group).arg(c.first);
            }
        });
        connect(&a, &Analysis::listsChanged, this, [&](const Analysis::ListChange &c) {
            open = false;
            switch (c.list) {
            case List::items:
                // The identity comes from the step itself, not from the analysis, so a wrongly
                // announced position shows up as a difference later. This works for one item at a
                // time only; larger insertions are faults.
                if (c.kind == Kind::inserted && c.count == 1)
                    items.insert(c.first, current.id);
                else if (c.kind == Kind::removed)
                    items.remove(c.first, c.count);
                else if (c.kind == Kind::replaced)
                    items = ids(a.items());
                else
                    faults << QStringLiteral("items: %1 inserted at once").arg(c.count);
                break;
            case List::groups:
                if (c.kind == Kind::inserted) {
                    for (qsizetype i = c.first; i < c.first + c.count; ++i) {
                        // A new group is replayed empty. Its items must arrive through groupItems
                        // signals of their own, or they would be inserted twice.
                        groups.insert(i, {a.groupedItems().at(i).group, {}});
                        if (!a.groupedItems().at(i).items.isEmpty())
                            faults << QStringLiteral("group %1 came with items").arg(i);
                    }
                } else if (c.kind == Kind::replaced) {
                    groups = replayedGroups();
                } else {
                    faults << QStringLiteral("groups removed");
                }
                break;
            case List::groupItems:
                if (c.kind == Kind::inserted) {
                    for (qsizetype i = c.first; i < c.first + c.count; ++i)
                        groups[c.group].second.insert(i, a.groupedItems().at(c.group).items.at(i).id);
                } else if (c.kind == Kind::removed) {
                    groups[c.group].second.remove(c.first, c.count);
                } else {
                    faults << QStringLiteral("group items replaced");
                }
                break;
            }
        });
        const auto matches = [&] { return faults.isEmpty() && items == ids(a.items()) && groups == replayedGroups(); };

        // Well past the number of items merged in on their own, with sizes
        // that tie often; a few go to the Trash and come back on the way.
        QRandomGenerator rng(7);
        // The removal step runs at i = 1299 and i = 2599. Each time three items go and one comes
        // back, so 2996 are left at the end.
        for (int i = 0; i < 3000; ++i) {
            // About a quarter of the items have no label and so touch only the main list; the
            // others share g0 to g4.
            const std::optional<QString> label =
                rng.bounded(4) == 0 ? std::nullopt : std::optional(QStringLiteral("g%1").arg(rng.bounded(5)));
            current = Items::make(QString::number(i), rng.bounded(50), label);
            a.addItem(current);
            if (i % 1300 == 1299) {
                QList<AnalysisItem> taken;
                for (int k = 0; k < 3; ++k) {
                    current = a.items().at(rng.bounded(int(a.items().size())));
                    taken << current;
                    QVERIFY(a.removeTrashedItem(current.path));
                }
                // The second of the three removed comes back, so another item has left since and
                // the lists are no longer as they were when it went.
                current = taken.at(1);
                QVERIFY(a.restoreTrashedItem(current));
                QVERIFY2(matches(), qPrintable(faults.join(QLatin1Char('\n'))));
            }
        }
        QVERIFY2(matches(), qPrintable(faults.join(QLatin1Char('\n'))));
        a.sortGroups();
        QVERIFY2(matches(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Emptying the groups has to be announced as a replacement, since the replay treats a
        // removal of groups as a fault.
        a.setGroupedItems({});
        a.setItems({});
        QVERIFY2(matches(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(items.isEmpty());
    }

    void everyChangeIsAnnounced_data()
    {
        QTest::addColumn<bool>("labelled");
        QTest::addColumn<int>("announcements");
        // The counts are exact, so an extra or a missing changed signal in addItem fails the test.
        // A label costs one more announcement.
        QTest::newRow("without label") << false << 4;
        QTest::newRow("with label") << true << 5;
    }

    void everyChangeIsAnnounced()
    {
        QFETCH(bool, labelled);
        QFETCH(int, announcements);
        Analysis a(AnalysisGroup::deviceSupport);
        QSignalSpy spy(&a, &Analysis::changed);
        a.addItem(Items::make("a", 1, labelled ? std::optional<QString>("g") : std::nullopt));
        QCOMPARE(spy.count(), announcements);

        spy.clear();
        a.countFailedItem();
        QCOMPARE(spy.count(), 1);

        // One for the group order, one per group for its items.
        a.addItem(Items::make("b", 1, "h"));
        spy.clear();
        a.sortGroups();
        // In the labelled row there are two groups, g and h, which makes three announcements; in
        // the other row only h, which makes two.
        QCOMPARE(spy.count(), 1 + int(a.groupedItems().size()));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
