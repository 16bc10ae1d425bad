// Adding n items to one category: the time for 100,000 over the time for
// 10,000 shows whether adding stays near O(n log n). Items arrive in random
// size order with a few labels. A second series also reads the list every
// 1,000 additions, as a view refreshing during a run would.
//
// The Clean Up sheet's rules over the same numbers of rows: a rule change
// must stay near linear too, as the sheet picks again on every change.
//
// Usage: bench_model [repetitions]

#include "model/analysis.h"
#include "model/cleanupselection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QList<AnalysisItem> makeItems(int n)
{
    QRandomGenerator rng(7);
    QList<AnalysisItem> items;
    items.reserve(n);
    const QString labels[] = {"iOS DeviceSupport", "watchOS DeviceSupport", "tvOS DeviceSupport"};
    for (int i = 0; i < n; ++i) {
        items.append(AnalysisItem::make(QStringLiteral("/dev/item%1").arg(i), QStringLiteral("item%1").arg(i),
                                        rng.bounded(1u << 30), QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                                        labels[i % 3]));
    }
    return items;
}

// Adds the items to a fresh category, orders its groups and reads the list
// once at the end; returns the seconds taken.
double addItems(const QList<AnalysisItem> &items, int readEvery)
{
    Analysis analysis(AnalysisGroup::deviceSupport);
    analysis.setItemsCount(items.size());
    QElapsedTimer timer;
    timer.start();
    quint64 sink = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        analysis.addItem(items[i]);
        if (readEvery > 0 && i % readEvery == readEvery - 1)
            sink += analysis.items().front().totalSize;
    }
    analysis.sortGroups();
    sink += analysis.items().back().totalSize;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (sink == 42)
        std::puts("");
    return seconds;
}

// Picks the rows of one category of `items` (dated over a year) with every
// rule on; returns the seconds one rule change takes.
double changeRules(const QList<AnalysisItem> &items)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);
    QRandomGenerator rng(11);
    Analysis analysis(AnalysisGroup::deviceSupport);
    analysis.setItemsCount(items.size());
    for (AnalysisItem item : items) {
        item.modifyDate = now.addSecs(-qint64(rng.bounded(365 * 24 * 60 * 60)));
        analysis.addItem(item);
    }
    CleanUpSelection selection({&analysis}, {}, now);
    CleanUpRules rules;
    rules.olderThanOn = rules.largerThanOn = rules.keepNewestOn = true;
    rules.largerThan = quint64(1) << 20;
    QElapsedTimer timer;
    timer.start();
    selection.setRules(rules);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (selection.checkedCount() == -1)
        std::puts("");
    return seconds;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // "bench_model 1 N" adds N items once, for instruction counts under callgrind.
    if (argc > 2) {
        std::printf("%d items: %.4f s\n", atoi(argv[2]), addItems(makeItems(atoi(argv[2])), 0));
        return 0;
    }
    const QList<AnalysisItem> smallSet = makeItems(10'000);
    const QList<AnalysisItem> largeSet = makeItems(100'000);
    for (const int readEvery : {0, 1000}) {
        std::vector<double> small, large;
        for (int r = 0; r < repetitions; ++r) {
            small.push_back(addItems(smallSet, readEvery));
            large.push_back(addItems(largeSet, readEvery));
        }
        const double s = median(small), l = median(large);
        std::printf("%s\n", readEvery ? "adding, list read every 1,000 additions:" : "adding only:");
        std::printf("  10,000 items:  %.4f s (median of %d)\n", s, repetitions);
        std::printf("  100,000 items: %.4f s (median of %d)\n", l, repetitions);
        std::printf("  ratio: %.1f (goal <= 15)\n", l / s);
    }
    std::vector<double> small, large;
    for (int r = 0; r < repetitions; ++r) {
        small.push_back(changeRules(smallSet));
        large.push_back(changeRules(largeSet));
    }
    const double s = median(small), l = median(large);
    std::printf("one Clean Up rule change, every rule on:\n");
    std::printf("  10,000 rows:  %.4f s (median of %d)\n", s, repetitions);
    std::printf("  100,000 rows: %.4f s (median of %d)\n", l, repetitions);
    std::printf("  ratio: %.1f (goal <= 15)\n", l / s);
    return 0;
}
