// Cleaning up many items at once against one at a time, with the window on
// screen (offscreen platform): a category of many build folders is analysed,
// the Clean Up sheet opens on it, and the same share of its items goes to
// the Trash as one batch from the sheet, and as single moves, one per
// event-loop turn as clicks on a row's button would come. Each way is undone before the next
// (the batch with one Undo), so every repetition starts from the same list.
//
// Reported for each way: the wall time, the main thread's CPU time (where
// the window works) and the longest the event loop went without a turn (a
// 1 ms heartbeat timer), which is how long the window did not respond.
//
// Usage: bench_cleanup [items] [moved] [repetitions]   (defaults: 10000 1000 3)
// Everything is made in a temporary folder, which is also the home whose
// Trash receives the items; it is removed at the end.

#include "model/analysis.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "platform/alertpresenter.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/folderchooser.h"
#include "platform/localized.h"
#include "ui/cleanupsheet.h"
#include "ui/mainwindowview.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

class NoChooser : public FolderChooser
{
public:
    void begin(const Options &, Completion completion) override { completion(Response::Cancel, {}); }
    void bringToFront() override {}
};

class NoAlerts : public AlertPresenter
{
public:
    int runModal(const Alert &) override { return -1; }
};

bool buildFolder(const QString &root, int count)
{
    QRandomGenerator rng(7);
    if (!QDir().mkpath(root + QStringLiteral("/Xcode/DerivedData")))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString project =
            root + QStringLiteral("/Xcode/DerivedData/Project%1-%2").arg(i).arg(rng.generate(), 0, 36);
        if (!QDir().mkpath(project + QStringLiteral("/Build")))
            return false;
        QFile file(project + QStringLiteral("/Build/f"));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(rng.bounded(4096)), 'x')) < 0)
            return false;
    }
    return true;
}

double mainThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double mainCpu = 0;
    double longestStall = 0; // seconds without an event-loop turn
};

// Runs the event loop until `done` says so, timing it and watching how long
// the loop goes without a turn.
Timing measure(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer wall;
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });
    heartbeat.start();
    wall.start();
    sinceBeat.start();
    const double cpu = mainThreadCpuSeconds();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, sinceBeat.nsecsElapsed());
    return Timing{double(wall.nsecsElapsed()) / 1e9, mainThreadCpuSeconds() - cpu, double(longest) / 1e9};
}

// Until the list shows the analysis as it is now, and is painted.
void settle(MainWindowView &view)
{
    QCoreApplication::processEvents();
    if (ResultsTableView *list = view.resultsView()) {
        while (list->model()->isRefreshPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    view.repaint();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void fail(const char *what)
{
    std::fprintf(stderr, "bench_cleanup: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    if (!dir.isValid())
        fail("cannot make a temporary folder");
    // The Trash of a home of our own on the same file system: moves are renames.
    qputenv("HOME", QFile::encodeName(dir.path()));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installTranslations(QLocale(QLocale::English));
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 10'000;
    const int moved = argc > 2 ? std::clamp(atoi(argv[2]), 1, items) : 1'000;
    const int repetitions = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    const QString root = dir.path() + QStringLiteral("/Developer");
    if (!QDir().mkpath(dir.path() + QStringLiteral("/.local/share")) || !buildFolder(root, items))
        fail("cannot build the folder tree");

    Defaults defaults(dir.path() + QStringLiteral("/defaults.json"));
    AppData data(defaults);
    NoChooser chooser;
    NoAlerts alerts;
    DeveloperFolderAccess access(data, chooser, alerts, Bookmarks::system());
    MainWindowView view(data, access);
    view.resize(900, 700);
    view.show();
    data.setDeveloperPath(root);
    while (!data.isAnalyzed())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    Analysis &analysis = *data.derivedData();
    if (analysis.items().size() != items)
        fail("the analysis found another number of items");
    view.selectCategory(&analysis);
    settle(view);

    // The same items each time: every n-th of the list, so removals land all over it.
    const auto chosen = [&] {
        QList<AnalysisItem> list;
        const qsizetype step = std::max<qsizetype>(1, analysis.items().size() / moved);
        for (qsizetype i = 0; i < analysis.items().size() && list.size() < moved; i += step)
            list.append(analysis.items().at(i));
        return list;
    };

    std::vector<double> openWall, openCpu;
    std::vector<double> batchWall, batchCpu, batchStall, undoWall, undoCpu, undoStall;
    std::vector<double> singleWall, singleCpu, singleStall;
    for (int r = 0; r < repetitions; ++r) {
        // The sheet on the whole category, until it is painted; then the
        // chosen items checked by hand and moved with its button.
        CleanUpSheet *sheet = nullptr;
        Timing t = measure(
            [&] {
                view.openCleanUpSheet();
                sheet = view.cleanUpSheet();
            },
            [&] {
                QCoreApplication::processEvents();
                sheet->repaint();
                return true;
            });
        if (sheet->selection().rows().size() != items)
            fail("the sheet lists another number of rows");
        openWall.push_back(t.wall);
        openCpu.push_back(t.mainCpu);
        QAbstractItemModel *rows = sheet->itemsView()->model();
        const QList<AnalysisItem> picked = chosen();
        QSet<QUuid> pickedIds;
        for (const AnalysisItem &item : picked)
            pickedIds.insert(item.id);
        for (qsizetype row = 0; row < sheet->selection().rows().size(); ++row) {
            if (pickedIds.contains(sheet->selection().rows().at(row).item.id))
                rows->setData(rows->index(int(row), 0), Qt::Checked, Qt::CheckStateRole);
        }
        if (sheet->selection().checkedCount() != moved)
            fail("the sheet checked another number of rows");
        t = measure([&] { sheet->moveButton()->click(); },
                    [&] {
                        if (!sheet->isShowingResult())
                            return false;
                        settle(view);
                        return true;
                    });
        if (analysis.items().size() != items - moved)
            fail("the batch did not move every item");
        batchWall.push_back(t.wall);
        batchCpu.push_back(t.mainCpu);
        batchStall.push_back(t.longestStall);
        sheet->doneButton()->click();
        settle(view);

        t = measure(
            [&] {
                if (!view.trashService().undoLastBatch())
                    fail("nothing to undo");
            },
            [&] {
                settle(view);
                return true;
            });
        if (analysis.items().size() != items)
            fail("the batch did not come back whole");
        undoWall.push_back(t.wall);
        undoCpu.push_back(t.mainCpu);
        undoStall.push_back(t.longestStall);

        // One move per turn, through the row button's own path.
        const QList<AnalysisItem> singles = chosen();
        qsizetype next = 0;
        std::function<void()> moveNext = [&] {
            if (next == singles.size())
                return;
            if (!view.resultsView()->trashItem(singles.at(next++)))
                fail("a single move failed");
            QTimer::singleShot(0, &view, moveNext);
        };
        t = measure([&] { QTimer::singleShot(0, &view, moveNext); },
                    [&] {
                        if (next < singles.size())
                            return false;
                        settle(view);
                        return true;
                    });
        if (analysis.items().size() != items - moved)
            fail("the single moves did not move every item");
        singleWall.push_back(t.wall);
        singleCpu.push_back(t.mainCpu);
        singleStall.push_back(t.longestStall);
        while (view.trashService().canUndo())
            (void)view.trashService().undoLastBatch();
        settle(view);
        if (analysis.items().size() != items)
            fail("the single moves did not come back");
    }

    std::printf("%d items in one category, %d of them moved, median of %d repetitions\n", items, moved, repetitions);
    std::printf("%-34s %10s %14s %15s\n", "", "wall", "main CPU", "longest stall");
    const auto line = [](const char *what, const std::vector<double> &w, const std::vector<double> &c,
                         const std::vector<double> &s) {
        if (s.empty())
            std::printf("%-34s %8.3f s %12.3f s %15s\n", what, median(w), median(c), "-");
        else
            std::printf("%-34s %8.3f s %12.3f s %12.1f ms\n", what, median(w), median(c), median(s) * 1e3);
    };
    line("opening the sheet on all items", openWall, openCpu, {});
    line("one batch (Clean Up)", batchWall, batchCpu, batchStall);
    line("its Undo", undoWall, undoCpu, undoStall);
    line("single moves, one per turn", singleWall, singleCpu, singleStall);
    std::printf("batch/single main CPU: %.2f\n", median(batchCpu) / median(singleCpu));
    return 0;
}
