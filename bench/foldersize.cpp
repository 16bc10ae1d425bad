// Measures every top folder of one or more trees with the size walk, the way
// the analysis measures the found items of a category: a batch per tree.
//
//   bench_foldersize [--mode serial|parallel] [--threads MIN[:MAX]] [--print] TREE...
//
// --threads sets how many threads walk at once (MAX defaults to MIN: a fixed
// number); --print writes "size<TAB>path" per top folder (for comparing with
// du); a summary goes to standard error.

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/folderwalkertesting.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: bench_foldersize [--mode serial|parallel] [--threads MIN[:MAX]] [--print] TREE...\n");
}

} // namespace

// Parses the options, then lists each tree and walks its top folders as one batch, adding up the
// results for the summary. Returns 0 when everything was measured, 1 when a tree could not be
// listed or a folder failed, and 2 for wrong usage.
int main(int argc, char **argv)
{
    FolderWalker::Mode mode = FolderWalker::defaultMode();
    bool print = false;
    QStringList trees;
    for (int i = 1; i < argc; ++i) {
        // An option given last without its value fails the i + 1 test, falls through to the final
        // branch and ends in the usage text.
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            const char *m = argv[++i];
            // Every value other than serial selects parallel.
            mode = std::strcmp(m, "serial") == 0 ? FolderWalker::Mode::serial : FolderWalker::Mode::parallel;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            int minimum = 0;
            int maximum = 0;
            // The count of numbers read tells the two forms apart: 4 reads one and fixes the
            // threads at 4, while 2:8 reads two and gives the range 2 to 8. Text without a leading
            // number reads none and is refused.
            const int read = std::sscanf(argv[++i], "%d:%d", &minimum, &maximum);
            if (read < 1 || minimum < 1) {
                usage();
                return 2;
            }
            FolderWalkerTesting::setConcurrency({minimum, read == 2 ? maximum : minimum});
        } else if (std::strcmp(argv[i], "--print") == 0) {
            print = true;
        } else if (argv[i][0] != '-') {
            trees.append(QString::fromLocal8Bit(argv[i]));
        } else {
            usage();
            return 2;
        }
    }
    if (trees.isEmpty()) {
        usage();
        return 2;
    }

    // The time covers listing the trees and, with --print, writing the lines, as well as the
    // walks.
    QElapsedTimer timer;
    timer.start();
    quint64 total = 0;
    qsizetype measured = 0;
    FolderWalker::Stats all;
    int failed = 0;
    for (const QString &tree : std::as_const(trees)) {
        const auto tops = FileHelper::listFolder(tree, true);
        if (!tops) {
            // A tree that cannot be listed ends the run at once, without a summary, unlike a
            // failed top folder, which is counted and passed over.
            std::fprintf(stderr, "%s\n", qPrintable(tops.error().description()));
            return 1;
        }
        measured += tops->size();
        // The batch receives the whole list up front, and next is then called once per top folder.
        // The loop pairs each result with its path by position, so no call may be skipped.
        FolderWalker::Batch batch(*tops, mode);
        for (const QString &top : *tops) {
            FolderWalker::Stats stats;
            const auto size = batch.next(&stats);
            // Work counts are summed, while open folders and threads are peaks and keep the
            // maximum. This happens before the failure check, so failed walks contribute their
            // counts too, though no bytes to the total.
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
    }
    // The clock is read before the pool figures are fetched and the summary is written, which
    // keeps both out of the time.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const FolderWalkerTesting::PoolStats pool = FolderWalkerTesting::poolStats();
    std::fprintf(stderr,
                 "%s: %lld top folders, %llu bytes, %llu entries in %llu folders, %.3f s, "
                 "%llu handed off, %d threads, peak %d open folders, %llu reopened, %d failed; "
                 "at most %d of %d threads walking at once (allowed up to %d)\n",
                 mode == FolderWalker::Mode::serial ? "serial" : "parallel", (long long)measured,
                 (unsigned long long)total, (unsigned long long)all.entries, (unsigned long long)all.folders, seconds,
                 (unsigned long long)all.handedOff, all.threads, all.peakOpenFolders, (unsigned long long)all.reopened,
                 failed, pool.peakWalking, pool.threads, pool.peakTarget);
    return failed ? 1 : 0;
}
