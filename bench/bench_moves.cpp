// Single moves to the Trash, one item a batch, as a row's trash button makes
// them: what each move costs, with every check it makes. Built the same way
// from an earlier commit, it compares two builds side by side (README,
// Benchmarks).
//
// Usage: bench_moves FOLDER [items] [repetitions]   (defaults: 1000 5)
// FOLDER is made if missing and must be empty: it becomes the home whose
// Trash receives the items, on the file system to be measured (a tmpfs
// shows what the moves cost the processor, a disk adds its flushes).
// Every repetition moves each item, then puts them all back, untimed.

#include "model/analysis.h"
#include "model/analysisitem.h"
#include "model/trashservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/stat.h>

namespace {

double cpuSeconds()
{
    struct timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_moves FOLDER [items] [repetitions]\n");
        return 2;
    }
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (!QDir().mkpath(home) || !QDir(home).isEmpty()) {
        std::fprintf(stderr, "bench_moves: %s must be an empty folder\n", qPrintable(home));
        return 2;
    }
    qputenv("HOME", QFile::encodeName(home));
    qunsetenv("XDG_DATA_HOME");
    const QString developer = home + QStringLiteral("/Dev");
    const QString derived = developer + QStringLiteral("/Xcode/DerivedData");
    QDir().mkpath(home + QStringLiteral("/.local/share"));

    Analysis analysis(AnalysisGroup::derivedData);
    for (int i = 0; i < count; ++i) {
        const QString path = derived + QStringLiteral("/App-%1").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(path);
        QFile file(path + QStringLiteral("/f"));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return 1;
        file.close();
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return 1;
        AnalysisItem item = AnalysisItem::make(path, path.section(QLatin1Char('/'), -1), 1,
                                               QDateTime::fromSecsSinceEpoch(0, Qt::UTC), std::nullopt);
        item.identity = FileIdentity::of(st);
        item.developerFolder = developer;
        analysis.addItem(item);
    }

    std::printf("%d single moves to the Trash in %s, %d repetitions\n", count, qPrintable(home), repetitions);
    std::printf("%-4s %12s %12s %14s\n", "rep", "wall ms", "cpu ms", "wall us/move");
    std::vector<double> walls;
    for (int rep = 1; rep <= repetitions; ++rep) {
        TrashService trash;
        const QList<AnalysisItem> items = analysis.items();
        QElapsedTimer wall;
        const double cpuStart = cpuSeconds();
        wall.start();
        for (const AnalysisItem &item : items) {
            if (!trash.moveItem(analysis, item)) {
                std::fprintf(stderr, "bench_moves: a move failed\n");
                return 1;
            }
        }
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        const double cpuMs = (cpuSeconds() - cpuStart) * 1e3;
        walls.push_back(wallMs);
        std::printf("%-4d %12.1f %12.1f %14.1f\n", rep, wallMs, cpuMs, wallMs * 1e3 / count);
        std::fflush(stdout);
        while (trash.canUndo()) {
            const auto undone = trash.undoLastBatch();
            if (!undone || !undone->constFirst().result) {
                std::fprintf(stderr, "bench_moves: a put-back failed\n");
                return 1;
            }
        }
    }
    std::sort(walls.begin(), walls.end());
    std::printf("median wall ms: %.1f\n", walls[walls.size() / 2]);
    QDir(home).removeRecursively();
    return 0;
}
