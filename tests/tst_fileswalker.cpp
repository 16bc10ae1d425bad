// The size walk under load: very deep and very wide trees, a low descriptor
// limit, the parallel walk against the serial one and against an independent
// count, and measurements running at the same time.

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/folderwalkertesting.h"
#include "platform/blockdevice.h"
#include "platform/descriptorbudget.h"
#include "support/fixture.h"
#include "support/walkerlimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h> // major(), minor(), makedev(); in <sys/types.h> elsewhere
#endif

using Mode = FolderWalker::Mode;

namespace {

using Fixture::bytesOf;
using Fixture::why;

int openFolder(int at, const char *name)
{
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        qFatal("open %s: %s", name, strerror(errno));
    return fd;
}

quint64 makeFileAt(int dirFd, const char *name, off_t size)
{
    const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        qFatal("create %s: %s", name, strerror(errno));
    ::close(fd);
    return quint64(size);
}

// Makes a folder and returns its own size.
quint64 makeFolderAt(int dirFd, const char *name)
{
    if (::mkdirat(dirFd, name, 0755) != 0)
        qFatal("mkdir %s: %s", name, strerror(errno));
    struct stat st;
    ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW);
    return quint64(st.st_size);
}

int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// The number the next open would get: every descriptor below it is in use,
// so a limit of this number leaves none to open, and one more leaves one.
int lowestFreeDescriptor()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("open /dev/null: %s", strerror(errno));
    ::close(fd);
    return fd;
}

// An independent count: nftw with FTW_PHYS visits every name below once
// (links not followed), by path.
struct OracleCount {
    quint64 size = 0;
    quint64 entries = 0;
};
OracleCount g_oracle;
int addToOracle(const char *, const struct stat *st, int, struct FTW *ftw)
{
    if (ftw->level > 0) {
        g_oracle.size += quint64(st->st_size);
        ++g_oracle.entries;
    }
    return 0;
}
OracleCount oracleCount(const QString &path)
{
    g_oracle = {};
    if (::nftw(bytesOf(path).constData(), addToOracle, 32, FTW_PHYS) != 0)
        qFatal("nftw failed");
    return g_oracle;
}
quint64 oracleSize(const QString &path)
{
    return oracleCount(path).size;
}

// A random tree of folders, files, links and hard links below dirFd.
void randomTree(std::mt19937 &random, int dirFd, int depth, int &budget)
{
    static int counter = 0;
    const int entries = int(random() % 30);
    std::string lastFile;
    for (int i = 0; i < entries && budget > 0; ++i, --budget) {
        const std::string name = "e" + std::to_string(counter++);
        const unsigned kind = random() % 100;
        if (kind < 15 && depth < 8) {
            makeFolderAt(dirFd, name.c_str());
            const int fd = openFolder(dirFd, name.c_str());
            randomTree(random, fd, depth + 1, budget);
            ::close(fd);
        } else if (kind < 18) {
            ::symlinkat(kind % 2 ? ".." : "/", dirFd, name.c_str());
        } else if (kind < 20 && !lastFile.empty()) {
            ::linkat(dirFd, lastFile.c_str(), dirFd, name.c_str(), 0);
        } else {
            makeFileAt(dirFd, name.c_str(), off_t(random() % 100000));
            lastFile = name;
        }
    }
}

// A folder `path` holding a random tree of about `entries` entries.
QString makeRandomTree(const QString &path, int entries, std::mt19937 &random)
{
    Fixture::makeDir(path);
    const int fd = ::open(bytesOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int budget = entries;
    while (budget > 0)
        randomTree(random, fd, 0, budget);
    ::close(fd);
    return path;
}

// Removes a tree at the end of a scope. rm copes with any depth, where
// QTemporaryDir's removal goes by path and gives up past PATH_MAX.
struct TreeRemover {
    QString path;
    ~TreeRemover() { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path}); }
};

// Sizes the process's descriptor budget for a test (0: leaves it) and
// restores it after.
class BudgetCapacity
{
public:
    explicit BudgetCapacity(int capacity) : m_saved(DescriptorBudget::process().capacity())
    {
        if (capacity > 0)
            DescriptorBudget::process().setCapacity(capacity);
    }
    ~BudgetCapacity() { DescriptorBudget::process().setCapacity(m_saved); }

private:
    int m_saved;
};

// A tree with `folders` sub-folders of `files` files each: work enough for
// every walking thread.
quint64 makeWideTree(const QString &root, int folders, int files)
{
    Fixture::makeDir(root);
    const int fd = ::open(bytesOf(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    quint64 size = 0;
    for (int f = 0; f < folders; ++f) {
        const std::string name = "sub" + std::to_string(f);
        size += makeFolderAt(fd, name.c_str());
        const int sub = openFolder(fd, name.c_str());
        for (int i = 0; i < files; ++i)
            size += makeFileAt(sub, ("file" + std::to_string(i)).c_str(), off_t((f * 31 + i) % 5000));
        ::close(sub);
    }
    ::close(fd);
    return size;
}

// What `du -sb --count-links` says of a folder, less the folder's own size:
// what the walk must add up (every entry below once per name, links not
// followed). -1 when du could not be run or said nothing.
qint64 duBelow(const QString &path)
{
    const QByteArray bytes = bytesOf(path);
    if (bytes.contains('\''))
        qFatal("duBelow: a quote in %s", bytes.constData());
    FILE *du = ::popen(("du -sb --count-links -- '" + bytes + "' 2>/dev/null").constData(), "r");
    if (!du)
        return -1;
    long long total = -1;
    const int read = std::fscanf(du, "%lld", &total);
    ::pclose(du);
    struct stat st;
    if (read != 1 || ::lstat(bytes.constData(), &st) != 0)
        return -1;
    return qint64(total) - qint64(st.st_size);
}

// A chain `levels` deep below dirFd, a file at each level and a side folder
// every 25th: the walk goes far down with work left behind at many depths.
void deepChain(int dirFd, int levels)
{
    int fd = ::dup(dirFd);
    for (int level = 0; level < levels; ++level) {
        makeFileAt(fd, "f", level % 997);
        if (level % 25 == 0) {
            const std::string side = "side" + std::to_string(level);
            makeFolderAt(fd, side.c_str());
            const int sideFd = openFolder(fd, side.c_str());
            makeFileAt(sideFd, "g", 11);
            ::close(sideFd);
        }
        makeFolderAt(fd, "d");
        const int next = openFolder(fd, "d");
        ::close(fd);
        fd = next;
    }
    ::close(fd);
}

// A tree the walker tests meet one by one, all at once: links to files, to
// folders, to themselves and to nothing; hard links; empty and wide folders;
// folders that cannot be read or entered (they count their own entry only);
// a deep chain.
void edgeCaseTree(const QString &root, const QString &kind)
{
    std::mt19937 random(31);
    makeRandomTree(root, 2500, random);
    const int fd = ::open(bytesOf(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::symlinkat("nowhere/at/all", fd, "dangling");
    ::symlinkat("dangling", fd, "to-dangling");
    ::symlinkat("self", fd, "self");
    ::symlinkat(".", fd, "to-here");
    makeFileAt(fd, "linked", 4321);
    ::linkat(fd, "linked", fd, "linked-again", 0);
    makeFolderAt(fd, "empty");
    makeFolderAt(fd, "wide");
    const int wide = openFolder(fd, "wide");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "w" + std::to_string(i);
        makeFolderAt(wide, name.c_str());
        const int sub = openFolder(wide, name.c_str());
        makeFileAt(sub, "x", i);
        if (i % 3 == 0)
            ::linkat(fd, "linked", sub, "hard", 0);
        ::close(sub);
    }
    ::close(wide);
    if (kind == QLatin1String("unreadable")) {
        for (const auto &[name, mode] : {std::pair{"closed", 0000}, std::pair{"unlistable", 0311}}) {
            makeFolderAt(fd, name);
            const int sub = openFolder(fd, name);
            makeFileAt(sub, "hidden", 999999);
            ::close(sub);
            ::fchmodat(fd, name, mode_t(mode), 0);
        }
    }
    if (kind == QLatin1String("deep")) {
        makeFolderAt(fd, "deep");
        const int deep = openFolder(fd, "deep");
        deepChain(deep, 3000);
        ::close(deep);
    }
    ::close(fd);
}

// Writes the files of a fake kernel device tree below `root`.
void writeTreeFile(const QString &path, const QByteArray &content)
{
    Fixture::makeDir(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("write %s", qPrintable(path));
}

// A link whose target is kept as written (relative), as the kernel's are.
void relativeLink(const QString &target, const QString &link)
{
    if (::symlink(bytesOf(target).constData(), bytesOf(link).constData()) != 0)
        qFatal("symlink %s: %s", qPrintable(link), strerror(errno));
}

QString deviceNode(const QString &root, dev_t device)
{
    return root + QStringLiteral("/dev/block/%1:%2").arg(major(device)).arg(minor(device));
}

// A disk in a fake device tree, reached through dev/block/MAJOR:MINOR as the
// kernel links it: its queue's "rotational" flag, and the driver it is run
// by.
void fakeDisk(const QString &root, dev_t device, const QString &name, const QByteArray &rotational,
              const QString &driver = QStringLiteral("sd"))
{
    const QString disk = root + QStringLiteral("/devices/pci0/host0/block/") + name;
    writeTreeFile(disk + QStringLiteral("/queue/rotational"), rotational);
    writeTreeFile(root + QStringLiteral("/bus/drivers/") + driver + QStringLiteral("/bind"), {});
    Fixture::makeDir(disk + QStringLiteral("/device"));
    relativeLink(QStringLiteral("../../../../../bus/drivers/") + driver, disk + QStringLiteral("/device/driver"));
    Fixture::makeDir(root + QStringLiteral("/dev/block"));
    relativeLink(QStringLiteral("../../devices/pci0/host0/block/") + name, deviceNode(root, device));
}

class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        // The budget raises the limit when first used: not after this.
        (void)DescriptorBudget::process();
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    struct rlimit m_saved{};
    bool m_ok = false;
};

} // namespace

class TestFilesWalker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deepTree();
    void wideFolder();
    void parallelMatchesSerialAndIndependentCount_data();
    void parallelMatchesSerialAndIndependentCount();
    void batchAnswersInTheListsOrder();
    void walkingThreadsFollowTheLoad_data();
    void walkingThreadsFollowTheLoad();
    void nextConcurrency_data();
    void nextConcurrency();
    void concurrentMeasurements_data();
    void concurrentMeasurements();
    void runningOutOfDescriptorsFailsTheMeasurement_data();
    void runningOutOfDescriptorsFailsTheMeasurement();
    void waitForDescriptorsEndsAtItsDeadline();
    void failuresLeaveNothingOpen();
    void sharedFoldersGiveBackTheirDescriptors();
    void sumsEqualDu_data();
    void sumsEqualDu();
    void diskKindFromTheDeviceTree_data();
    void diskKindFromTheDeviceTree();
    void spinningDiskWalkedByTwoThreads_data();
    void spinningDiskWalkedByTwoThreads();
};

void TestFilesWalker::deepTree()
{
    // 10,000 levels, each with a file; every 50th level also has a sibling
    // folder, so the walk has to come back to folders whose descriptors it
    // closed on the way down. At two levels the sibling holds a chain deeper
    // than the descriptor bound: whichever of the two the listing gives first,
    // the walk leaves the other waiting in a folder it has to close and reopen.
    constexpr int kLevels = 10000;
    constexpr int kSideDepth = FolderWalker::kMaxOpenFolders + 8;
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("deep"));
    Fixture::makeDir(root);
    const TreeRemover remover{root};
    quint64 expected = 0;
    int fd = ::open(bytesOf(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kLevels; ++level) {
        expected += makeFileAt(fd, "f", level % 1000);
        if (level % 50 == 0) {
            // Named after the level, so that it comes before "d" in some
            // listings and after it in others.
            const std::string sideName = "side-" + std::to_string(level);
            expected += makeFolderAt(fd, sideName.c_str());
            int side = openFolder(fd, sideName.c_str());
            expected += makeFileAt(side, "g", 7);
            if (level == 1000 || level == 6000) {
                for (int below = 0; below < kSideDepth; ++below) {
                    expected += makeFolderAt(side, "s");
                    const int next = openFolder(side, "s");
                    ::close(side);
                    side = next;
                    expected += makeFileAt(side, "g", below);
                }
            }
            ::close(side);
        }
        expected += makeFolderAt(fd, "d");
        const int next = openFolder(fd, "d");
        ::close(fd);
        fd = next;
    }
    ::close(fd);

    const int before = openDescriptors();
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        FolderWalker::Stats stats;
        const auto size = FolderWalker::folderSize(root, mode, &stats);
        QVERIFY2(size.has_value(), why(size).constData());
        QCOMPARE(*size, expected);
        QVERIFY(stats.peakOpenFolders <= FolderWalker::kMaxOpenFolders);
        // The serial walk closed folders on the way down and came back to them.
        if (mode == Mode::serial)
            QVERIFY(stats.reopened > 0);
    }
    QCOMPARE(openDescriptors(), before);

    // With hardly any descriptors to spare the walk still ends, right.
    {
        DescriptorLimit limit(rlim_t(openDescriptors() + 6));
        QVERIFY(limit.ok());
        for (Mode mode : {Mode::serial, Mode::parallel}) {
            const auto size = FolderWalker::folderSize(root, mode);
            QVERIFY2(size.has_value(), why(size).constData());
            QCOMPARE(*size, expected);
        }
    }
    QCOMPARE(openDescriptors(), before);
}

void TestFilesWalker::wideFolder()
{
    // 100,000 entries in one folder, some of them folders with a file each.
    constexpr int kEntries = 100000;
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("wide"));
    Fixture::makeDir(root);
    const int fd = ::open(bytesOf(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    quint64 expected = 0;
    for (int i = 0; i < kEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "entry-%06d", i);
        if (i % 1000 == 0) {
            expected += makeFolderAt(fd, name);
            const int sub = openFolder(fd, name);
            expected += makeFileAt(sub, "inside", i);
            ::close(sub);
        } else {
            expected += makeFileAt(fd, name, off_t(i % 4096));
        }
    }
    ::close(fd);

    for (Mode mode : {Mode::serial, Mode::parallel}) {
        FolderWalker::Stats stats;
        const auto size = FolderWalker::folderSize(root, mode, &stats);
        QVERIFY(size.has_value());
        QCOMPARE(*size, expected);
        QCOMPARE(stats.entries, quint64(kEntries + kEntries / 1000));
    }
    const auto listed = FileHelper::listFolder(root, false);
    QVERIFY(listed.has_value());
    QCOMPARE(listed->size(), kEntries);
}

void TestFilesWalker::parallelMatchesSerialAndIndependentCount_data()
{
    // How many threads walk at once; 0: as many as the process chooses.
    QTest::addColumn<int>("threads");
    QTest::newRow("as many as the cores") << 0;
    QTest::newRow("one thread") << 1;
    QTest::newRow("eight threads") << 8;
}

void TestFilesWalker::parallelMatchesSerialAndIndependentCount()
{
    QFETCH(int, threads);
    const WalkerLimits limits({threads, threads});
    QTemporaryDir tmp;
    std::mt19937 random(2024);
    quint64 handedOff = 0;
    for (int t = 0; t < 8; ++t) {
        const QString root = makeRandomTree(tmp.filePath(QStringLiteral("t%1").arg(t)), 3000, random);

        const auto [expected, entries] = oracleCount(root);
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (Mode mode : {Mode::serial, Mode::parallel}) {
                FolderWalker::Stats stats;
                const auto size = FolderWalker::folderSize(root, mode, &stats);
                QVERIFY2(size.has_value(), why(size).constData());
                QCOMPARE(*size, expected);
                QCOMPARE(stats.entries, entries);
                handedOff += stats.handedOff;
            }
        }
    }
    // The parallel walk did share its work (an idle thread is always offered
    // the biggest untaken sub-folder), so the sums above compare two walks.
    if (FolderWalker::parallelThreads() > 1)
        QVERIFY(handedOff > 0);
    if (threads > 0)
        QVERIFY(FolderWalkerTesting::poolStats().peakWalking <= threads);
}

void TestFilesWalker::batchAnswersInTheListsOrder()
{
    // Items of every kind, a huge one first: a batch measures them several
    // at a time, yet answers in the list's order, each as a measurement of
    // its own would; and the huge one gets every idle thread.
    constexpr int kThreads = 4;
    const WalkerLimits limits({kThreads, kThreads});
    QTemporaryDir tmp;
    const QString huge = tmp.filePath(QStringLiteral("huge"));
    const quint64 hugeSize = makeWideTree(huge, 200, 60);
    Fixture::writeFile(tmp.filePath(QStringLiteral("file")), 1234);
    Fixture::writeFile(tmp.filePath(QStringLiteral("small/a")), 10);
    Fixture::writeFile(tmp.filePath(QStringLiteral("small/b/c")), 20);
    Fixture::makeDir(tmp.filePath(QStringLiteral("empty")));
    QVERIFY(QFile::link(huge, tmp.filePath(QStringLiteral("link"))));
    const QStringList paths = {huge,
                               tmp.filePath(QStringLiteral("file")),
                               tmp.filePath(QStringLiteral("missing")),
                               tmp.filePath(QStringLiteral("small")),
                               tmp.filePath(QStringLiteral("link")),
                               tmp.filePath(QStringLiteral("empty")),
                               huge};
    QList<quint64> expected;
    for (const QString &path : paths) {
        const auto size = FolderWalker::folderSize(path, Mode::serial);
        QVERIFY(size.has_value());
        expected.append(*size);
    }
    QCOMPARE(expected.first(), hugeSize);

    const int before = openDescriptors();
    FolderWalker::Batch batch(paths, Mode::parallel);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        QVERIFY(!batch.atEnd());
        FolderWalker::Stats stats;
        const auto size = batch.next(&stats);
        QVERIFY2(size.has_value(), why(size).constData());
        QCOMPARE(*size, expected[i]);
        if (i == 0)
            QVERIFY2(stats.threads >= kThreads, QByteArray::number(stats.threads).constData());
    }
    QVERIFY(batch.atEnd());
    QVERIFY(FolderWalkerTesting::poolStats().peakWalking <= kThreads);

    // A batch given up half-way stops its walks and leaves nothing open.
    {
        FolderWalker::Batch abandoned(QStringList(20, huge), Mode::parallel);
        const auto first = abandoned.next();
        QVERIFY2(first.has_value(), why(first).constData());
        QCOMPARE(*first, hugeSize);
    }
    QCOMPARE(openDescriptors(), before);
}

void TestFilesWalker::walkingThreadsFollowTheLoad_data()
{
    // The share of their time the walking threads spend running, not waiting
    // for the disk, as the pool is made to see it.
    QTest::addColumn<double>("busyShare");
    QTest::newRow("waiting for the disk") << 0.0;
    QTest::newRow("busy on the CPU") << 1.0;
}

void TestFilesWalker::walkingThreadsFollowTheLoad()
{
    // Six measurements at a time, as six categories make them. While the
    // threads wait, more join in up to the cap and never beyond; while they
    // are busy, no more than the minimum walk. The sums stay right either way.
    QFETCH(double, busyShare);
    constexpr FolderWalker::Concurrency kLimits{1, 4};
    QTemporaryDir tmp;
    std::mt19937 random(99);
    QStringList roots;
    QList<quint64> expected;
    for (int t = 0; t < 6; ++t) {
        const QString root = makeRandomTree(tmp.filePath(QStringLiteral("w%1").arg(t)), 4000, random);
        roots.append(root);
        expected.append(oracleSize(root));
    }

    const WalkerLimits limits(kLimits, busyShare);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            FolderWalker::Batch batch(QStringList(12, roots[t]), Mode::parallel);
            while (!batch.atEnd()) {
                const auto size = batch.next();
                if (!size || *size != expected[t])
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
    const FolderWalkerTesting::PoolStats stats = FolderWalkerTesting::poolStats();
    QVERIFY2(stats.peakWalking <= kLimits.maximum, QByteArray::number(stats.peakWalking).constData());
    if (busyShare < 0.5) {
        QCOMPARE(stats.peakTarget, kLimits.maximum);
        QVERIFY(stats.peakWalking > kLimits.minimum);
    } else {
        QCOMPARE(stats.peakTarget, kLimits.minimum);
        QCOMPARE(stats.peakWalking, kLimits.minimum);
    }
}

void TestFilesWalker::nextConcurrency_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<double>("busyShare");
    QTest::addColumn<bool>("allBusy");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("expected");
    // The minimum, the threads that keep the cores busy, is 2.
    QTest::newRow("waiting, all busy: twice as many") << 4 << 0.2 << true << 16 << 8;
    QTest::newRow("waiting, one idle: no more") << 4 << 0.2 << false << 16 << 4;
    QTest::newRow("two threads, a core idle a quarter of the time") << 2 << 0.75 << true << 16 << 4;
    QTest::newRow("two threads, the cores busy") << 2 << 0.95 << true << 16 << 2;
    QTest::newRow("waiting at the cap") << 16 << 0.1 << true << 16 << 16;
    QTest::newRow("waiting, one below the cap") << 15 << 0.1 << true << 16 << 16;
    QTest::newRow("more want a core than there are: fewer") << 6 << 0.95 << true << 16 << 5;
    // A cold disk that keeps the cores busy creating what it reads, and still
    // makes each thread wait: more requests in flight pay.
    QTest::newRow("the cores busy, the threads waiting half the time: more") << 4 << 0.55 << true << 16 << 6;
    QTest::newRow("mostly running, a little waiting: as it is") << 4 << 0.88 << true << 16 << 4;
    QTest::newRow("many, mostly waiting for a core: fewer") << 10 << 0.93 << true << 16 << 9;
    QTest::newRow("cap lowered below it") << 12 << 0.15 << true << 8 << 8;
}

void TestFilesWalker::nextConcurrency()
{
    QFETCH(int, current);
    QFETCH(double, busyShare);
    QFETCH(bool, allBusy);
    QFETCH(int, maximum);
    QFETCH(int, expected);
    QCOMPARE(FolderWalker::nextConcurrency(current, busyShare, allBusy, {2, maximum}), expected);
}

void TestFilesWalker::concurrentMeasurements_data()
{
    // The open-file limit and the budget the walks share; 0: as they are.
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("capacity");
    QTest::newRow("as the limit allows") << 0 << 0;
    // The limit macOS gives a program by default is 256; this is tighter. The
    // budget sized from it keeps the walks inside it: no open ever fails.
    QTest::newRow("open-file limit of 64") << 64 << DescriptorBudget::capacityForLimit(64);
    // Less than the walking threads' minimums together: they take turns.
    QTest::newRow("budget of 6") << 0 << 6;
}

void TestFilesWalker::concurrentMeasurements()
{
    // Several measurements at once, as the analysis runs one per category,
    // all sharing the helper threads and the descriptor budget.
    QFETCH(int, limit);
    QFETCH(int, capacity);
    QTemporaryDir tmp;
    std::mt19937 random(77);
    constexpr int kTrees = 6;
    QStringList roots;
    QList<quint64> expected;
    for (int t = 0; t < kTrees; ++t) {
        const QString root = makeRandomTree(tmp.filePath(QStringLiteral("c%1").arg(t)), 4000, random);
        roots.append(root);
        expected.append(oracleSize(root));
    }
    const int before = openDescriptors();
    std::optional<DescriptorLimit> lowered;
    if (limit > 0) {
        QVERIFY2(lowestFreeDescriptor() < limit / 4, "the test itself holds too many descriptors");
        lowered.emplace(rlim_t(limit));
        QVERIFY(lowered->ok());
    }
    std::optional<BudgetCapacity> budget(std::in_place, capacity);

    std::atomic<int> wrong{0};
    std::atomic<quint64> outOfDescriptors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kTrees; ++t) {
        threads.emplace_back([&, t] {
            for (int repeat = 0; repeat < 20; ++repeat) {
                FolderWalker::Stats stats;
                const auto size = FolderWalker::folderSize(roots[t], Mode::parallel, &stats);
                if (!size || *size != expected[t])
                    wrong.fetch_add(1);
                outOfDescriptors.fetch_add(stats.outOfDescriptors);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    budget.reset();
    lowered.reset();
    QCOMPARE(wrong.load(), 0);
    QCOMPARE(outOfDescriptors.load(), 0u);
    QCOMPARE(openDescriptors(), before);
}

void TestFilesWalker::runningOutOfDescriptorsFailsTheMeasurement_data()
{
    // Descriptors left to open under the lowered limit.
    QTest::addColumn<int>("spare");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("failing");
    QTest::newRow("the folder itself") << 0 << Mode::serial << QString();
    // One to spare: the folder opens, and its sub-folder does not; where
    // listing takes a descriptor of its own, the folder cannot be listed.
    QTest::newRow("a sub-folder") << 1 << Mode::parallel
                                  << (FolderWalkerTesting::descriptorsPerListing() == 0 ? QStringLiteral("/sub")
                                                                                        : QString());
}

void TestFilesWalker::runningOutOfDescriptorsFailsTheMeasurement()
{
    // Code elsewhere in the process holds every descriptor the budget counted
    // on. A folder that cannot be opened for that reason is no folder that
    // cannot be enumerated (which would count its own entry only): after
    // waiting in vain the measurement fails, naming the folder and the reason.
    // How long it waits is not checked here: briefly, not two seconds.
    QFETCH(int, spare);
    QFETCH(Mode, mode);
    QFETCH(QString, failing);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("r"));
    Fixture::writeFile(root + QStringLiteral("/file"), 10);
    Fixture::writeFile(root + QStringLiteral("/sub/inner/file"), 20);

    const int before = openDescriptors();
    FolderWalker::Stats stats;
    std::expected<quint64, FsError> size;
    {
        const FolderWalkerTesting::ScopedDescriptorWaitDeadline briefly(std::chrono::milliseconds(50));
        DescriptorLimit limit(rlim_t(lowestFreeDescriptor() + spare));
        QVERIFY(limit.ok());
        size = FolderWalker::folderSize(root, mode, &stats);
    }
    QVERIFY(!size.has_value());
    QCOMPARE(size.error().code, EMFILE);
    QCOMPARE(size.error().path, root + failing);
    QVERIFY(stats.outOfDescriptors > 0);
    QCOMPARE(openDescriptors(), before);

    // With descriptors back, the same walk succeeds.
    size = FolderWalker::folderSize(root, mode);
    QVERIFY2(size.has_value(), why(size).constData());
}

void TestFilesWalker::waitForDescriptorsEndsAtItsDeadline()
{
    // The wait for descriptors goes by the clock: it lasts at least the
    // deadline, and the default (two seconds) is back at the end of the scope
    // that shortened it.
    using namespace std::chrono_literals;
    QCOMPARE(FolderWalkerTesting::descriptorWaitDeadline(), 2000ms);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("r"));
    Fixture::writeFile(root + QStringLiteral("/file"), 10);
    std::expected<quint64, FsError> size;
    std::chrono::steady_clock::duration waited{};
    {
        const FolderWalkerTesting::ScopedDescriptorWaitDeadline deadline(300ms);
        QCOMPARE(FolderWalkerTesting::descriptorWaitDeadline(), 300ms);
        DescriptorLimit limit{rlim_t(lowestFreeDescriptor())};
        QVERIFY(limit.ok());
        const auto start = std::chrono::steady_clock::now();
        size = FolderWalker::folderSize(root, Mode::serial);
        waited = std::chrono::steady_clock::now() - start;
    }
    QCOMPARE(FolderWalkerTesting::descriptorWaitDeadline(), 2000ms);
    QVERIFY(!size.has_value());
    QCOMPARE(size.error().code, EMFILE);
    // Never gives up before the deadline; how soon after it is the machine's
    // business, so no upper bound here.
    QVERIFY(waited >= 300ms);
}

void TestFilesWalker::failuresLeaveNothingOpen()
{
    // An item whose attributes cannot be read, deep in a wide tree, fails the
    // whole measurement in both modes; no descriptor stays open and nothing
    // is half-counted. Needs an unprivileged user for the permission, who
    // must be able to reach the tree wherever the temporary folder lies.
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QString root = tmp.filePath(QStringLiteral("r"));
    std::mt19937 random(5);
    makeRandomTree(root, 6000, random);
    const QString blocked = root + QStringLiteral("/zz/yy/xx");
    Fixture::writeFile(blocked + QStringLiteral("/item"), 5);
    QCOMPARE(::chmod(bytesOf(blocked).constData(), 0644), 0);

    const auto check = [&]() -> int {
        if (::access(bytesOf(blocked + QStringLiteral("/item")).constData(), F_OK) == 0)
            return 1; // permissions are not enforced for this user
        const int before = openDescriptors();
        for (int repeat = 0; repeat < 5; ++repeat) {
            for (Mode mode : {Mode::serial, Mode::parallel}) {
                const auto size = FolderWalker::folderSize(root, mode);
                if (size.has_value())
                    return 2;
                if (size.error().code != EACCES || size.error().path != blocked + QStringLiteral("/item"))
                    return 3;
            }
        }
        if (openDescriptors() != before)
            return 4;
        return 0;
    };
    const int failed = Fixture::canDropPrivileges() ? Fixture::runUnprivileged(check) : check();
    QCOMPARE(::chmod(bytesOf(blocked).constData(), 0755), 0);
    QCOMPARE(failed, 0);
}

void TestFilesWalker::sharedFoldersGiveBackTheirDescriptors()
{
    // Folders whose sub-folders wait for a thread keep their descriptors
    // open. When code elsewhere in the process has taken the descriptors the
    // budget counted on, the walk closes those no thread is using, opens
    // them again by their path when their turn comes (checking they are the
    // folders listed), and ends right, with nothing left open.
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("bushy"));
    Fixture::makeDir(root);
    const int fd = ::open(bytesOf(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int a = 0; a < 12; ++a) {
        const std::string outer = "a" + std::to_string(a);
        makeFolderAt(fd, outer.c_str());
        const int outerFd = openFolder(fd, outer.c_str());
        for (int b = 0; b < 6; ++b) {
            const std::string inner = "b" + std::to_string(b);
            makeFolderAt(outerFd, inner.c_str());
            const int innerFd = openFolder(outerFd, inner.c_str());
            for (int c = 0; c < 4; ++c) {
                const std::string leaf = "c" + std::to_string(c);
                makeFolderAt(innerFd, leaf.c_str());
                const int leafFd = openFolder(innerFd, leaf.c_str());
                makeFileAt(leafFd, "file", a * 100 + b * 10 + c);
                ::close(leafFd);
            }
            ::close(innerFd);
        }
        ::close(outerFd);
    }
    ::close(fd);
    const quint64 expected = oracleSize(root);

    const WalkerLimits limits({4, 4});
    const int before = openDescriptors();
    {
        DescriptorLimit limit(rlim_t(lowestFreeDescriptor() + 6));
        QVERIFY(limit.ok());
        for (int repeat = 0; repeat < 5; ++repeat) {
            FolderWalker::Stats stats;
            const auto size = FolderWalker::folderSize(root, Mode::parallel, &stats);
            QVERIFY2(size.has_value(), why(size).constData());
            QCOMPARE(*size, expected);
        }
    }
    QCOMPARE(openDescriptors(), before);
}

void TestFilesWalker::sumsEqualDu_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("threads");
    for (const char *kind : {"links", "unreadable", "vanishing", "deep"}) {
        for (int threads : {1, 2, 8})
            QTest::addRow("%s, %d thread%s", kind, threads, threads == 1 ? "" : "s")
                << QString::fromLatin1(kind) << threads;
    }
}

void TestFilesWalker::sumsEqualDu()
{
    // Whatever the number of threads and however the work is shared among
    // them, every entry below the folder is counted once per name: the sum
    // is du's, less the folder's own size. Folders that cannot be read need
    // a user the permissions hold for.
    QFETCH(QString, kind);
    QFETCH(int, threads);
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QString root = tmp.filePath(QStringLiteral("tree"));
    const TreeRemover remover{root};
    edgeCaseTree(root, kind);
    const bool unreadable = kind == QLatin1String("unreadable");
    if (unreadable && !Fixture::canDropPrivileges()
        && ::access(bytesOf(root + QStringLiteral("/closed/hidden")).constData(), F_OK) == 0)
        QSKIP("the permissions do not hold for this user, and it cannot switch to one they hold for");

    // "vanishing": a sub-folder goes after its folder was listed and before
    // it is opened (waiting on the shared stack, or in the thread's own
    // list): its own entry is counted, as read in the listing, and nothing
    // below it.
    const bool vanishing = kind == QLatin1String("vanishing");
    const QString gone = root + QStringLiteral("/wide/w7");
    struct Hook {
        ~Hook() { FolderWalkerTesting::setListedHook(nullptr); }
    } hook;
    static QByteArray s_gone;
    s_gone = bytesOf(gone);

    const WalkerLimits limits({threads, threads});
    // Descriptors that ran short in a test before keep every walk to itself
    // for a moment: then nothing would be shared.
    QTRY_VERIFY_WITH_TIMEOUT(!DescriptorBudget::process().underPressure(), 5000);
    const auto check = [&]() -> int {
        for (int repeat = 0; repeat < 3; ++repeat) {
            qint64 expected = duBelow(root);
            if (vanishing) {
                Fixture::writeFile(gone + QStringLiteral("/x"), 5000);
                expected = duBelow(root) - qint64(QFileInfo(gone + QStringLiteral("/x")).size());
                FolderWalkerTesting::setListedHook([](const char *relative) {
                    if (std::strcmp(relative, "wide") == 0) {
                        ::unlink((s_gone + "/x").constData());
                        ::rmdir(s_gone.constData());
                    }
                });
            }
            if (expected <= 0)
                return 1;
            FolderWalker::Stats stats;
            const auto size = FolderWalker::folderSize(root, Mode::parallel, &stats);
            FolderWalkerTesting::setListedHook(nullptr);
            if (!size || qint64(*size) != expected) {
                std::fprintf(stderr, "walk: %s, du: %lld\n",
                             size ? std::to_string(*size).c_str() : why(size).constData(), (long long)expected);
                return 2;
            }
            // Work was shared whenever more than one thread could take it.
            if (threads > 1 && stats.handedOff == 0)
                return 3;
        }
        return 0;
    };
    const int failed = unreadable && Fixture::canDropPrivileges() ? Fixture::runUnprivileged(check) : check();
    if (unreadable) {
        QCOMPARE(::chmod(bytesOf(root + QStringLiteral("/closed")).constData(), 0755), 0);
        QCOMPARE(::chmod(bytesOf(root + QStringLiteral("/unlistable")).constData(), 0755), 0);
    }
    QCOMPARE(failed, 0);
    QVERIFY(FolderWalkerTesting::poolStats().peakWalking <= threads);
}

void TestFilesWalker::diskKindFromTheDeviceTree_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("expected");
    const int spinning = int(BlockDevice::Kind::spinning);
    const int solid = int(BlockDevice::Kind::solid);
    const int unknown = int(BlockDevice::Kind::unknown);
    QTest::newRow("a spinning disk") << "disk 1" << spinning;
    QTest::newRow("a solid-state disk") << "disk 0" << solid;
    QTest::newRow("a partition of a spinning disk") << "partition 1" << spinning;
    QTest::newRow("a partition of a solid-state disk") << "partition 0" << solid;
    QTest::newRow("a virtual disk that says it spins") << "virtio 1" << unknown;
    QTest::newRow("a loop device on a spinning disk") << "loop 1" << spinning;
    QTest::newRow("a loop device on a virtual disk") << "loop virtio" << unknown;
    QTest::newRow("a loop device whose file is gone") << "loop gone" << unknown;
    QTest::newRow("a flag that says neither") << "disk yes" << unknown;
    QTest::newRow("an empty flag") << "disk empty" << unknown;
    QTest::newRow("no such device") << "none" << unknown;
    QTest::newRow("no block device (major 0)") << "anonymous" << unknown;
}

void TestFilesWalker::diskKindFromTheDeviceTree()
{
    QFETCH(QString, layout);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("sys"));
    const dev_t disk = makedev(8, 0);
    dev_t asked = disk;
    const QStringList parts = layout.split(QLatin1Char(' '));
    const QByteArray flag = parts.value(1) == QLatin1String("empty") ? QByteArray() : parts.value(1).toLatin1() + '\n';
    if (parts[0] == QLatin1String("disk")) {
        fakeDisk(root, disk, QStringLiteral("sda"), flag);
    } else if (parts[0] == QLatin1String("partition")) {
        fakeDisk(root, disk, QStringLiteral("sda"), flag);
        const QString partition = root + QStringLiteral("/devices/pci0/host0/block/sda/sda1");
        writeTreeFile(partition + QStringLiteral("/partition"), "1\n");
        asked = makedev(8, 1);
        relativeLink(QStringLiteral("../../devices/pci0/host0/block/sda/sda1"), deviceNode(root, asked));
    } else if (parts[0] == QLatin1String("virtio")) {
        fakeDisk(root, makedev(254, 0), QStringLiteral("vda"), flag, QStringLiteral("virtio_blk"));
        asked = makedev(254, 0);
    } else if (parts[0] == QLatin1String("loop")) {
        // The loop device's own flag says otherwise: the disk under its file
        // decides.
        const QString backing = tmp.filePath(QStringLiteral("image"));
        Fixture::writeFile(backing, 10);
        struct stat st;
        QCOMPARE(::stat(bytesOf(backing).constData(), &st), 0);
        if (major(st.st_dev) == 0)
            QSKIP("the temporary folder lies on no block device");
        if (parts[1] == QLatin1String("virtio"))
            fakeDisk(root, st.st_dev, QStringLiteral("vda"), "1\n", QStringLiteral("virtio_blk"));
        else
            fakeDisk(root, st.st_dev, QStringLiteral("sda"), "1\n");
        asked = makedev(7, 0);
        fakeDisk(root, asked, QStringLiteral("loop0"), "0\n", QStringLiteral("loop"));
        const QString backingFile = parts[1] == QLatin1String("gone") ? tmp.filePath(QStringLiteral("gone")) : backing;
        writeTreeFile(root + QStringLiteral("/devices/pci0/host0/block/loop0/loop/backing_file"),
                      bytesOf(backingFile) + '\n');
    } else if (parts[0] == QLatin1String("anonymous")) {
        fakeDisk(root, makedev(0, 42), QStringLiteral("sda"), "1\n");
        asked = makedev(0, 42);
    }
    QCOMPARE(int(BlockDevice::kindOf(asked, bytesOf(root).toStdString())), expected);
}

void TestFilesWalker::spinningDiskWalkedByTwoThreads_data()
{
    QTest::addColumn<QByteArray>("rotational");
    QTest::newRow("spinning") << QByteArray("1\n");
    QTest::newRow("solid") << QByteArray("0\n");
}

void TestFilesWalker::spinningDiskWalkedByTwoThreads()
{
    // Six items on one disk, measured together as an analysis does, with
    // work enough for eight threads: on a spinning disk no more than two
    // walk at once (seeks), on another the eight do; the sums are the same.
    QFETCH(QByteArray, rotational);
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    const quint64 expected = makeWideTree(tree, 120, 40);
    struct stat st;
    QCOMPARE(::stat(bytesOf(tree).constData(), &st), 0);
    if (major(st.st_dev) == 0)
        QSKIP("the temporary folder lies on no block device");
    const QString sys = tmp.filePath(QStringLiteral("sys"));
    fakeDisk(sys, st.st_dev, QStringLiteral("sda"), rotational);
    FolderWalkerTesting::setDeviceTreeRoot(sys);
    struct Restore {
        ~Restore() { FolderWalkerTesting::setDeviceTreeRoot(QStringLiteral("/sys")); }
    } restore;

    constexpr int kThreads = 8;
    const WalkerLimits limits({kThreads, kThreads});
    FolderWalker::Batch batch(QStringList(6, tree), Mode::parallel);
    while (!batch.atEnd()) {
        const auto size = batch.next();
        QVERIFY2(size.has_value(), why(size).constData());
        QCOMPARE(*size, expected);
    }
    const int peak = FolderWalkerTesting::poolStats().peakWalking;
    if (rotational.startsWith('1'))
        QVERIFY2(peak <= 2, QByteArray::number(peak).constData());
    else
        QVERIFY2(peak > 2, QByteArray::number(peak).constData());
}

QTEST_GUILESS_MAIN(TestFilesWalker)
#include "tst_fileswalker.moc"
