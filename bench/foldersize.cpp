// Measures every top folder of a tree with FileHelper's size walk, the way the
// analysis measures every found item one after the other.
//
//   bench_foldersize [--mode serial|parallel] [--print] TREE
//
// --print writes "size<TAB>path" per top folder (for comparing with du);
// a summary goes to standard error.

#include "files/filehelper.h"
#include "files/folderwalker.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    FolderWalker::Mode mode = FolderWalker::defaultMode();
    bool print = false;
    QString tree;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            const char *m = argv[++i];
            mode = std::strcmp(m, "serial") == 0 ? FolderWalker::Mode::serial : FolderWalker::Mode::parallel;
        } else if (std::strcmp(argv[i], "--print") == 0) {
            print = true;
        } else if (tree.isEmpty() && argv[i][0] != '-') {
            tree = QString::fromLocal8Bit(argv[i]);
        } else {
            std::fprintf(stderr, "usage: bench_foldersize [--mode serial|parallel] [--print] TREE\n");
            return 2;
        }
    }
    if (tree.isEmpty()) {
        std::fprintf(stderr, "usage: bench_foldersize [--mode serial|parallel] [--print] TREE\n");
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    const auto tops = FileHelper::shared().listFolder(tree, true);
    if (!tops) {
        std::fprintf(stderr, "%s\n", qPrintable(tops.error().description()));
        return 1;
    }
    quint64 total = 0;
    FolderWalker::Stats all;
    int failed = 0;
    for (const QString &top : *tops) {
        FolderWalker::Stats stats;
        const auto size = FolderWalker::folderSize(top, mode, &stats);
        all.entries += stats.entries;
        all.folders += stats.folders;
        all.reopened += stats.reopened;
        all.handedOff += stats.handedOff;
        all.peakOpenFolders = std::max(all.peakOpenFolders, stats.peakOpenFolders);
        all.threads = std::max(all.threads, stats.threads);
        if (!size) {
            ++failed;
            std::fprintf(stderr, "%s\n", qPrintable(size.error().fullDescription()));
            continue;
        }
        total += *size;
        if (print)
            std::printf("%llu\t%s\n", (unsigned long long)*size, top.toLocal8Bit().constData());
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::fprintf(stderr,
                 "%s: %lld top folders, %llu bytes, %llu entries in %llu folders, %.3f s, "
                 "%llu handed off, %d threads, peak %d open folders, %llu reopened, %d failed\n",
                 mode == FolderWalker::Mode::serial ? "serial" : "parallel", (long long)tops->size(),
                 (unsigned long long)total, (unsigned long long)all.entries, (unsigned long long)all.folders, seconds,
                 (unsigned long long)all.handedOff, all.threads, all.peakOpenFolders,
                 (unsigned long long)all.reopened, failed);
    return failed ? 1 : 0;
}
