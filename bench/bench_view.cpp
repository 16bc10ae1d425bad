// Analysing one category of many items with its results list and its
// sidebar row on screen (offscreen platform) against the same run with no
// view at all. Both kinds of run alternate in one process over the same
// folder, after a warm-up run, so the file system cache is equally warm.
// Goal: with the view at most 1.5 times the time without.
//
// Usage: bench_view [items] [repetitions]      (defaults: 10000 and 5)
// The folder tree is built in a temporary folder and removed at the end.

#include "model/appdata.h"
#include "platform/defaults.h"
#include "ui/analysisview.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A developer folder whose DerivedData holds `count` project folders of a
// few small files each, sizes varied so that the list order keeps changing.
bool buildFolder(const QString &root, int count)
{
    QRandomGenerator rng(11);
    if (!QDir().mkpath(root + QStringLiteral("/Xcode/DerivedData")))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString project =
            root + QStringLiteral("/Xcode/DerivedData/Project%1-%2").arg(i).arg(rng.generate(), 0, 36);
        if (!QDir().mkpath(project + QStringLiteral("/Build")))
            return false;
        for (int f = 0; f < 2; ++f) {
            QFile file(project + QStringLiteral("/Build/f%1").arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(rng.bounded(4096)), 'x')) < 0)
                return false;
        }
    }
    return true;
}

// One whole run until the analysis is over and every posted step (and, with
// a view, the last refresh and paint) is done; returns seconds.
int g_resets = 0;
int g_rowChanges = 0;

double mainThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timing {
    double wall;
    double mainCpu; // CPU time of the main thread, where the view works
};

Timing run(const QString &root, const QString &defaultsPath, bool withView, int expectedItems)
{
    QFile::remove(defaultsPath);
    Defaults defaults(defaultsPath);
    AppData appData(defaults);
    Analysis &analysis = *appData.derivedData();
    appData.setSelectedGroup(&analysis);

    std::unique_ptr<QWidget> window;
    if (withView) {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new AnalysisView(analysis, window.get()));
        auto *list = new ResultsTableView(analysis, window.get());
        layout->addWidget(list, 1);
        QObject::connect(list->model(), &QAbstractItemModel::modelReset, [] { ++g_resets; });
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [] { ++g_rowChanges; });
        QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, [] { ++g_rowChanges; });
        window->resize(480, 600);
        window->show();
        QCoreApplication::processEvents();
    }

    QElapsedTimer timer;
    timer.start();
    const double cpuStart = mainThreadCpuSeconds();
    appData.setDeveloperPath(root);
    while (!appData.isAnalyzed())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    if (window) {
        // Until the list shows the finished category.
        const ResultsModel *model = window->findChild<ResultsTableView *>()->model();
        while (model->isRefreshPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        window->repaint();
    }
    const Timing timing{double(timer.nsecsElapsed()) / 1e9, mainThreadCpuSeconds() - cpuStart};

    if (analysis.items().size() != expectedItems) {
        std::fprintf(stderr, "bench_view: found %lld items, expected %d\n", qlonglong(analysis.items().size()),
                     expectedItems);
        std::exit(1);
    }
    if (window) {
        auto *list = window->findChild<ResultsTableView *>();
        if (list->model()->rowCount() != expectedItems) {
            std::fprintf(stderr, "bench_view: the list shows %d rows\n", list->model()->rowCount());
            std::exit(1);
        }
    }
    return timing;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 10'000;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Developer");
    if (!dir.isValid() || !buildFolder(root, items)) {
        std::fprintf(stderr, "bench_view: cannot build the folder tree\n");
        return 1;
    }
    const QString defaultsPath = dir.path() + QStringLiteral("/defaults.json");

    run(root, defaultsPath, true, items); // warm-up: file system cache, fonts, icons
    std::vector<double> without, with, withoutCpu, withCpu;
    for (int r = 0; r < repetitions; ++r) {
        const Timing a = run(root, defaultsPath, false, items);
        const Timing b = run(root, defaultsPath, true, items);
        without.push_back(a.wall);
        withoutCpu.push_back(a.mainCpu);
        with.push_back(b.wall);
        withCpu.push_back(b.mainCpu);
    }
    const double a = median(without), b = median(with);
    std::printf("one category of %d items, median of %d runs each (main thread CPU in brackets):\n", items,
                repetitions);
    std::printf("  no view:                 %.3f s  (%.3f s)\n", a, median(withoutCpu));
    std::printf("  list and row on screen:  %.3f s  (%.3f s)\n", b, median(withCpu));
    std::printf("  ratio: %.2f (goal <= 1.5)\n", b / a);
    std::printf("  per run with the view: %d list resets, %d row insertions or removals\n",
                g_resets / (repetitions + 1), g_rowChanges / (repetitions + 1));
    return 0;
}
