// FileHelper's read-only operations, the path codec they go through, and the
// errors they return; and whether a project a build folder names is known to
// be deleted.

#include "files/filehelper.h"
#include "files/folderwalker.h"
#include "files/projectpresence.h"
#include "platform/pathcodec.h"
#include "platform/systemapi.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <optional>
#include <random>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using Mode = FolderWalker::Mode;

namespace {

using Fixture::bytesOf;
using Fixture::why;

// Raw helpers that take byte names, for names Qt cannot spell.
void rawMakeDir(const QByteArray &path)
{
    // qFatal ends the whole test program, so callers go on without checking: when this returns,
    // the folder exists. The parent must already be there, since mkdir makes one level only.
    if (::mkdir(path.constData(), 0755) != 0)
        qFatal("mkdir %s: %s", path.constData(), strerror(errno));
}

// The size is set with ftruncate and no data is written, so a file of several gigabytes is one
// long hole that reads as zeros while lstat reports exactly `size`. An existing file is emptied
// first.
void rawWriteFile(const QByteArray &path, off_t size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The order of the two tests matters: when open fails, ftruncate is not called, so errno still
    // holds the reason open gave when the message is built.
    if (fd < 0 || ::ftruncate(fd, size) != 0)
        qFatal("create %s: %s", path.constData(), strerror(errno));
    ::close(fd);
}

// The target is stored as it is given and not looked up, which lets the tests make dangling and
// looping links. A relative target counts from the folder that holds the link, not from the test's
// working folder.
void rawSymlink(const QByteArray &target, const QByteArray &path)
{
    if (::symlink(target.constData(), path.constData()) != 0)
        qFatal("symlink %s: %s", path.constData(), strerror(errno));
}

// lstat does not follow a link in the last place of the path. For a symbolic link the result is
// therefore the length of its target text in bytes, the number a measurement is expected to add
// for that link.
quint64 lstatSize(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        qFatal("lstat %s: %s", path.constData(), strerror(errno));
    return quint64(st.st_size);
}

// Runs `check` as the unprivileged user (in a forked child when running as
// root). It returns 0 when everything held, or the number of the check that
// failed.
int asUnprivileged(const std::function<int()> &check)
{
    // In a forked child, whatever `check` writes to captured variables stays in the child, and so
    // would a failure recorded by Qt Test there. The returned number is the one result the test
    // can rely on in both branches.
    if (Fixture::canDropPrivileges())
        return Fixture::runUnprivileged(check);
    return check();
}

// This stands in for QVERIFY inside lambdas that return int and may run in a child process: it
// prints the condition and returns `n` from the enclosing lambda. Numbers start at 1, because 0
// means that everything held. The do-while makes the macro a single statement, so it also works
// after an if without braces.
#define CHECK(n, condition)                                                                                            \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check %d failed: %s\n", n, #condition);                                              \
            return n;                                                                                                  \
        }                                                                                                              \
    } while (false)

// A project's state as the report prints it.
QString judged(std::optional<bool> deleted)
{
    // The empty case is tested first, because reading the value of an empty optional is undefined.
    // "null" is the third answer, for a project that can be called neither present nor deleted.
    return !deleted ? QStringLiteral("null") : *deleted ? QStringLiteral("true") : QStringLiteral("false");
}

using Fixture::ScopedMount;

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests in the order
// declared here. A slot whose name ends in _data is not a test: it fills the table for the slot of
// the same name, which then runs once per row with a fresh fixture. Slots without such a partner
// run once.
class TestFileHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codecRoundTripsBytes_data();
    void codecRoundTripsBytes();
    void codecRoundTripsRandomBytes();
    void codecKeepsValidText();

    void joinPath_data();
    void joinPath();

    void isDeveloperFolder_data();
    void isDeveloperFolder();

    void listFolderFilters_data();
    void listFolderFilters();
    void listFolderKeepsSystemOrderAndTrailingSlash();
    void listFolderFailures_data();
    void listFolderFailures();
    void listFolderLeavesOutItsMountsTrash_data();
    void listFolderLeavesOutItsMountsTrash();

    void folderSizeBasics_data();
    void folderSizeBasics();
    void folderSizeSymbolicLinks();
    void folderSizeCountsHardLinksEachTime();
    void folderSizeLargeSums();
    void folderSizeOverflowFails();
    void permissions();

    void oddNames_data();
    void oddNames();

    void itemModifyDate();
    void itemModifyDateClampsToFourDigitYears_data();
    void itemModifyDateClampsToFourDigitYears();
    void itemModifyDateFails();
    void measurementReadsTheItemsOwnDate_data();
    void measurementReadsTheItemsOwnDate();
    void errorTexts();

    void projectDeleted_data();
    void projectDeleted();
    void projectDeletedBelowMountPoint_data();
    void projectDeletedBelowMountPoint();
    void projectDeletedNeedsReadableFolder();
    void projectDeletedAtVolumeFolders_data();
    void projectDeletedAtVolumeFolders();
};

// A null `text` marks bytes that are not valid UTF-8. codecRoundTripsBytes then has no fixed
// decoding to compare with and looks for an escape character instead, so a new row of valid bytes
// must give its text.
void TestFileHelper::codecRoundTripsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // expected decoding, when the bytes are valid UTF-8
    QTest::newRow("ascii") << QByteArray("/tmp/a b/c.txt") << QStringLiteral("/tmp/a b/c.txt");
    QTest::newRow("utf-8") << QByteArray("/caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC/\xF0\x9F\x93\x81")
                           << QStringLiteral("/caf\u00E9/\u65E5\u672C/\U0001F4C1");
    QTest::newRow("newline") << QByteArray("/a\nb/c\r\n") << QStringLiteral("/a\nb/c\r\n");
    // QString::fromUtf8 drops a leading byte-order mark. A decoder built on it without further
    // care would return "Proj", and encoding that again would give a name three bytes shorter,
    // which is a different item.
    QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBFProj") << QStringLiteral("\uFEFFProj");
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("\uFEFF");
    QTest::newRow("lone 0xff") << QByteArray("/x\xFFy") << QString();
    QTest::newRow("latin-1") << QByteArray("/Caf\xE9 cr\xE8me") << QString();
    QTest::newRow("lone continuation") << QByteArray("\x80\xBF") << QString();
    QTest::newRow("truncated sequence") << QByteArray("a\xE2\x82") << QString();
    // E2 82 announces a third byte, but C3 starts a character of its own. The decoder has to give
    // up the first sequence there and still bring all four bytes back.
    QTest::newRow("truncated before valid") << QByteArray("\xE2\x82\xC3\xA9") << QString();
    // C0 AF is a two-byte spelling of U+002F. Accepting it as "/" would put a separator in the
    // middle of a name and would encode back as the single byte 2F.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QString();
    // ED A0 80 and ED B2 80 are the surrogates U+D800 and U+DC80, each spelled as three bytes.
    // UTF-8 does not allow this; joined into one character the pair would encode back as four
    // bytes instead of six.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80\xED\xB2\x80") << QString();
    // These four bytes work out to U+110000, one past the last code point, and UTF-16 has no way
    // to hold it.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString();
    // The emoji U+1F4C1 is the pair D83D DCC1 in UTF-16, and DCC1 alone looks just like the escape
    // of byte C1. The encoder must take the pair as a whole before it treats a low surrogate as an
    // escaped byte.
    QTest::newRow("valid emoji then invalid") << QByteArray("\xF0\x9F\x93\x81\xDC") << QString();
    // ED B2 80 is the three-byte spelling of U+DC80, the character that stands for an escaped byte
    // 80. Decoded to that one character it would encode back as one byte, not three.
    QTest::newRow("escape-like text") << QByteArray("\xED\xB2\x80") << QString();
}

void TestFileHelper::codecRoundTripsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString decoded = PathCodec::decode(bytes);
    QCOMPARE(PathCodec::encode(decoded), bytes);
    // isNull, not isEmpty, picks the branch, so a row could still expect an empty decoding. For
    // invalid bytes the test asks for at least one character in U+DC80 to U+DCFF, the range that
    // holds escaped bytes: 0xDC00 plus the byte, so 0xFF becomes U+DCFF.
    if (!text.isNull())
        QCOMPARE(decoded, text);
    else
        QVERIFY(std::any_of(decoded.begin(), decoded.end(),
                            [](QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }));
    // Decoding never yields a replacement character: nothing is lost.
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
}

void TestFileHelper::codecRoundTripsRandomBytes()
{
    // The seed is fixed and the C++ standard defines the sequence of mt19937, so a failure shows
    // up again on the next run and on other machines.
    std::mt19937 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 23, so the empty name is covered too. The array may start
        // uninitialized because the loop below sets each byte.
        QByteArray bytes(int(random() % 24), Qt::Uninitialized);
        for (char &c : bytes) {
            // Mostly high bytes, where the invalid sequences are.
            const unsigned r = random();
            // About one byte in four is a lower-case letter, the others lie in 0x80 to 0xFF. For
            // example, r = 8 gives 'i' and r = 5 gives 0x85. The letters break up the high bytes,
            // so sequences are also cut short by plain ASCII.
            c = char(r % 4 == 0 ? 'a' + r % 26 : 0x80 + r % 0x80);
        }
        const QString decoded = PathCodec::decode(bytes);
        // The comparison is written out so that the failure message can show the input as hex; the
        // bytes themselves would not print readably.
        if (PathCodec::encode(decoded) != bytes)
            QFAIL(qPrintable(QStringLiteral("no round trip for %1").arg(QString::fromLatin1(bytes.toHex()))));
    }
}

void TestFileHelper::codecKeepsValidText()
{
    // This pins down the escape itself, not only the round trip: a byte that cannot be decoded
    // becomes the character 0xDC00 plus its value, here FF to U+DCFF and 80 to U+DC80.
    QCOMPARE(PathCodec::decode(QByteArray("a\xFF\x80")), QStringLiteral("a") + QChar(0xDCFF) + QChar(0xDC80));
    const QString text = QStringLiteral("/Users/\u00E9milie/Library/Developer/\u65E5\u672C/\U0001F4C1 x\ny");
    // Text without lone surrogates must encode exactly as toUtf8 does, so ordinary paths have the
    // same bytes as anywhere else in Qt. The next check goes the opposite way, from text to bytes
    // and back.
    QCOMPARE(PathCodec::encode(text), text.toUtf8());
    QCOMPARE(PathCodec::decode(PathCodec::encode(text)), text);
    // A lone surrogate that decoding never produces has no byte form.
    QCOMPARE(PathCodec::encode(QString(QChar(0xD800))), QByteArray("\xEF\xBF\xBD"));
}

// The rows describe a join that works on text alone: one slash is added unless the parent already
// ends in one. Nothing is looked up, shortened or expanded, so the result starts with exactly the
// parent that was given.
void TestFileHelper::joinPath_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << "/x/y" << "b" << "/x/y/b";
    QTest::newRow("trailing slash") << "/x/y/" << "b" << "/x/y/b";
    QTest::newRow("root") << "/" << "b" << "/b";
    QTest::newRow("doubled slash kept") << "/x//" << "b" << "/x//b";
    // Removing "a/.." as text would be wrong if "a" were a link to a folder elsewhere, because
    // ".." then leads to the parent of the link's target. The join leaves the dots for the system
    // to resolve.
    QTest::newRow("dots kept") << "/x/./a/.." << "b" << "/x/./a/../b";
    QTest::newRow("tilde kept") << "~/x" << "b" << "~/x/b";
    // An empty parent does not end in a slash, so it gets one, and the result is an absolute path
    // in the top folder rather than a relative "b".
    QTest::newRow("empty parent") << "" << "b" << "/b";
    QTest::newRow("name with slash") << "/x" << "b/c" << "/x/b/c";
}

void TestFileHelper::joinPath()
{
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(FileHelper::joinPath(parent, name), joined);
}

// The table says that a folder counts when an entry named Xcode in it is a folder, or a link that
// leads to one. A file, a dangling link or a missing parent gives a plain false, not an error.
void TestFileHelper::isDeveloperFolder_data()
{
    QTest::addColumn<QString>("layout"); // what stands at <dir>/Xcode
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<bool>("expected");
    QTest::newRow("folder") << "folder" << false << true;
    QTest::newRow("folder, trailing slash") << "folder" << true << true;
    QTest::newRow("file") << "file" << false << false;
    QTest::newRow("nothing") << "nothing" << false << false;
    QTest::newRow("missing parent") << "missing" << false << false;
    QTest::newRow("link to folder") << "link to folder" << false << true;
    QTest::newRow("link to file") << "link to file" << false << false;
    QTest::newRow("dangling link") << "dangling link" << false << false;
    // On a file system that ignores case, a lookup of "Xcode" also finds this folder. The row then
    // holds only if the name as stored is compared, not merely whether the lookup succeeds.
    QTest::newRow("lower case") << "lower case" << false << false;
}

void TestFileHelper::isDeveloperFolder()
{
    QFETCH(QString, layout);
    QFETCH(bool, trailingSlash);
    QFETCH(bool, expected);
    QTemporaryDir tmp;
    QString dir = tmp.filePath(QStringLiteral("Developer"));
    Fixture::makeDir(dir);
    Fixture::makeDir(tmp.filePath(QStringLiteral("elsewhere")));
    Fixture::writeFile(tmp.filePath(QStringLiteral("afile")), 3);
    // The path is taken before `dir` is changed, by the "missing" layout or by the trailing slash
    // further down. The "../" targets below count from the Developer folder and so reach its
    // neighbours `elsewhere` and `afile`.
    const QByteArray xcode = bytesOf(dir + QStringLiteral("/Xcode"));
    if (layout == QLatin1String("folder"))
        Fixture::makeDir(dir + QStringLiteral("/Xcode"));
    else if (layout == QLatin1String("file"))
        Fixture::writeFile(dir + QStringLiteral("/Xcode"), 10);
    else if (layout == QLatin1String("missing"))
        dir = tmp.filePath(QStringLiteral("absent"));
    else if (layout == QLatin1String("link to folder"))
        rawSymlink("../elsewhere", xcode);
    else if (layout == QLatin1String("link to file"))
        rawSymlink("../afile", xcode);
    else if (layout == QLatin1String("dangling link"))
        rawSymlink("../gone", xcode);
    else if (layout == QLatin1String("lower case"))
        Fixture::makeDir(dir + QStringLiteral("/xcode"));
    if (trailingSlash)
        dir += QLatin1Char('/');
    QCOMPARE(FileHelper::isDeveloperFolder(dir), expected);
}

// .DS_Store is left out by its exact name, whatever kind of item has it. Other hidden names, other
// spellings and names that merely contain it stay in the listing.
void TestFileHelper::listFolderFilters_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("directoriesOnly");
    QTest::addColumn<QStringList>("expected"); // names, compared without order

    const QStringList onlyDsStore{QStringLiteral(".DS_Store")};
    QTest::newRow("only .DS_Store") << onlyDsStore << QStringList() << false << QStringList();
    QTest::newRow("only .DS_Store, folders") << onlyDsStore << QStringList() << true << QStringList();
    QTest::newRow("file and folder") << QStringList{"a"} << QStringList{"b"} << false << QStringList{"a", "b"};
    QTest::newRow("file and folder, folders") << QStringList{"a"} << QStringList{"b"} << true << QStringList{"b"};
    QTest::newRow("only the exact name is skipped")
        << QStringList{".DS_Store", ".ds_store", ".DS_Store.bak", "x.DS_Store", ".hidden"}
        << QStringList{".DS_Store_dir"} << false
        << QStringList{".ds_store", ".DS_Store.bak", "x.DS_Store", ".hidden", ".DS_Store_dir"};
    QTest::newRow("a folder named .DS_Store is skipped")
        << QStringList() << QStringList{".DS_Store", ".git"} << true << QStringList{".git"};
    QTest::newRow("empty") << QStringList() << QStringList() << false << QStringList();
}

void TestFileHelper::listFolderFilters()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(bool, directoriesOnly);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    for (const QString &f : files)
        Fixture::writeFile(tmp.filePath(f), 1);
    for (const QString &d : folders)
        Fixture::makeDir(tmp.filePath(d));
    const auto listed = FileHelper::listFolder(tmp.path(), directoriesOnly);
    QVERIFY(listed.has_value());
    QStringList expectedPaths;
    for (const QString &name : expected)
        expectedPaths.append(tmp.path() + QLatin1Char('/') + name);
    // Both sides are sorted because the listing comes in the system's order, which the fixture
    // does not control. The order itself is tested in listFolderKeepsSystemOrderAndTrailingSlash.
    QStringList got = *listed;
    got.sort();
    expectedPaths.sort();
    QCOMPARE(got, expectedPaths);
}

void TestFileHelper::listFolderKeepsSystemOrderAndTrailingSlash()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("y"));
    // Enough entries that the system's order is unlikely to be sorted.
    for (int i = 0; i < 40; ++i) {
        // Multiples of 3 become folders, which makes 14 folders (d0 to d39) and 26 files. The
        // first step creates d0 and f1 comes right after it; the links below point at these two.
        if (i % 3 == 0)
            Fixture::makeDir(dir + QStringLiteral("/d%1").arg(i));
        else
            Fixture::writeFile(dir + QStringLiteral("/f%1").arg(i), i);
    }
    rawSymlink("d0", bytesOf(dir + QStringLiteral("/link-to-folder")));
    rawSymlink("f1", bytesOf(dir + QStringLiteral("/link-to-file")));
    rawSymlink("gone", bytesOf(dir + QStringLiteral("/broken")));
    Fixture::writeFile(dir + QStringLiteral("/.DS_Store"), 5);

    QStringList all;
    QStringList folders;
    // The expected lists keep the order in which Fixture::folderEntries returns the names, and the
    // comparison below is done without sorting. The folder must therefore stay unchanged from here
    // to the end of the test.
    for (const QByteArray &name : Fixture::folderEntries(bytesOf(dir))) {
        if (name == ".DS_Store")
            continue;
        const QString path = dir + QLatin1Char('/') + QString::fromUtf8(name);
        all.append(path);
        // The first letter is enough to tell folders here: of the names made above, only the
        // folders start with "d". The link to d0 is added by name.
        if (name.startsWith('d') || name == "link-to-folder")
            folders.append(path);
    }
    // 40 numbered entries and 3 links make 43; .DS_Store was skipped. The count guards against an
    // expected list that is short for some other reason and would agree with an equally short
    // listing.
    QCOMPARE(all.size(), 43);
    // The expected paths were built from `dir` without its slash. Listing it with the slash must
    // give the same strings, so a doubled "//" before the names would fail here.
    for (const QString &given : {dir, dir + QLatin1Char('/')}) {
        const auto listed = FileHelper::listFolder(given, false);
        QVERIFY(listed.has_value());
        QCOMPARE(*listed, all);
        const auto onlyFolders = FileHelper::listFolder(given, true);
        QVERIFY(onlyFolders.has_value());
        // A link to a folder is a folder here; links to files and dangling links are not.
        QCOMPARE(*onlyFolders, folders);
    }
}

void TestFileHelper::listFolderFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("missing") << "absent" << ENOENT;
    QTest::newRow("a file") << "file" << ENOTDIR;
    QTest::newRow("dangling link") << "dangling" << ENOENT;
    // C functions stop reading a path at the NUL, which leaves "dir", a folder the test does
    // create. Handing the path on unchecked would list that folder with success, so the row asks
    // for ENOENT, as for a path that does not exist.
    QTest::newRow("NUL in the path") << QStringLiteral("dir") + QChar(0) + QStringLiteral("x") << ENOENT;
}

void TestFileHelper::listFolderFailures()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QTemporaryDir tmp;
    Fixture::writeFile(tmp.filePath(QStringLiteral("file")), 4);
    Fixture::makeDir(tmp.filePath(QStringLiteral("dir")));
    rawSymlink("gone", bytesOf(tmp.filePath(QStringLiteral("dangling"))));
    const QString path = tmp.path() + QLatin1Char('/') + name;
    // The errors must be the same with and without the folder filter, and must carry the path
    // exactly as it was given, including an embedded NUL.
    for (bool directoriesOnly : {false, true}) {
        const auto listed = FileHelper::listFolder(path, directoriesOnly);
        QVERIFY(!listed.has_value());
        QCOMPARE(listed.error().code, code);
        QCOMPARE(listed.error().path, path);
        QCOMPARE(listed.error().operation, FsError::Operation::listFolder);
    }
}

// The top folder of a file system holds its trash folders (.Trash shared by
// all, .Trash-<uid> for one user) and the checker's lost+found: a listing of
// it leaves them out, so a category folder that is a volume of its own never
// lists them as items. Anywhere else the same names are listed like any other.
void TestFileHelper::listFolderLeavesOutItsMountsTrash_data()
{
    QTest::addColumn<bool>("mountTop");
    QTest::addColumn<bool>("directoriesOnly");
    QTest::newRow("top of a mount") << true << false;
    QTest::newRow("top of a mount, folders only") << true << true;
    QTest::newRow("ordinary folder") << false << false;
    QTest::newRow("ordinary folder, folders only") << false << true;
}

void TestFileHelper::listFolderLeavesOutItsMountsTrash()
{
    QFETCH(bool, mountTop);
    QFETCH(bool, directoriesOnly);
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("DerivedData"));
    Fixture::makeDir(folder);
    // Declared after `tmp`, so it is destroyed before it: the mount object goes first and the
    // temporary folder is removed afterwards. It stays empty in the rows for an ordinary folder.
    std::optional<ScopedMount> mount;
    if (mountTop) {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs root");
        mount.emplace(QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder});
        if (!mount->isMounted())
            QSKIP("mount -t tmpfs failed");
    }
    // The names that are left out at the top of a mount: .Trash, .Trash- followed by digits only,
    // and lost+found.
    const QStringList trashes{".Trash", ".Trash-0", ".Trash-1000", "lost+found"};
    // Near misses that must still be listed: ".Trash-" has no digits, ".Trash-1x" and
    // ".Trash-0.old" go on after them, ".trash-0" differs in case, and the others add to or drop
    // part of a reserved name.
    const QStringList others{"Shop-abc", ".Trash-", ".Trash-1x", ".Trash-0.old",
                             ".trash-0", "Trash-0", ".Trashes",  "lost+found.old"};
    // The folders are made after the mount, so they land in the mounted file system. Made before
    // it, they would be hidden underneath and the listing would come back empty.
    for (const QString &name : trashes + others)
        Fixture::makeDir(folder + QLatin1Char('/') + name);
    Fixture::writeFile(folder + QStringLiteral("/.Trash-7"), 1); // a file of such a name too

    QStringList expected;
    for (const QString &name : others) {
#if defined(__APPLE__)
        // On Apple systems .Trashes belongs to the names left out at the top of a mount; on others
        // it is an ordinary name and stays in the expected list.
        if (mountTop && name == QLatin1String(".Trashes"))
            continue;
#endif
        expected << folder + QLatin1Char('/') + name;
    }
    // In an ordinary folder the reserved names come back as well. The file .Trash-7 is expected
    // there only without the folder filter, while at the top of a mount it is missing from both
    // listings, since the name decides and not the kind of item.
    if (!mountTop) {
        for (const QString &name : trashes)
            expected << folder + QLatin1Char('/') + name;
        if (!directoriesOnly)
            expected << folder + QStringLiteral("/.Trash-7");
    }
    const auto listed = FileHelper::listFolder(folder, directoriesOnly);
    QVERIFY2(listed.has_value(), Fixture::why(listed).constData());
    QStringList got = *listed;
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void TestFileHelper::folderSizeBasics_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("missing path") << "missing";
    QTest::newRow("empty folder") << "empty";
    QTest::newRow("single file") << "file";
    QTest::newRow("file and sub-folder") << "nested";
    QTest::newRow("trailing slash") << "nested/";
    QTest::newRow("NUL in the path") << "nul";
}

// Each layout sets the path to measure and the expected sum, and then both modes and
// FileHelper::folderSize must agree on it. A path that does not exist measures 0 and is not an
// error.
void TestFileHelper::folderSizeBasics()
{
    QFETCH(QString, layout);
    QTemporaryDir tmp;
    const QString root = tmp.filePath(QStringLiteral("m"));
    QString measured = root;
    quint64 expected = 0;
    if (layout == QLatin1String("missing")) {
        measured = tmp.filePath(QStringLiteral("absent/deeper"));
    } else if (layout == QLatin1String("empty")) {
        Fixture::makeDir(root);
    } else if (layout == QLatin1String("file")) {
        Fixture::writeFile(root, 123);
        expected = 123;
    } else if (layout.startsWith(QLatin1String("nested"))) {
        Fixture::writeFile(root + QStringLiteral("/a"), 10);
        Fixture::writeFile(root + QStringLiteral("/sub/b"), 20);
        // Files count with their length and sub-folders with their own size, but the measured
        // folder's own size is not added. Here that is 10 + 20 plus the size of `sub`; for the
        // same reason the empty folder above measures 0.
        expected = 30 + Fixture::ownSize(root + QStringLiteral("/sub"));
        if (layout.endsWith(QLatin1Char('/')))
            measured += QLatin1Char('/');
    } else if (layout == QLatin1String("nul")) {
        // A file of 50 bytes stands where the path would end if it were cut at the NUL. A result
        // of 50 would show that the wrong item was measured; the path as given names nothing, so 0
        // is expected.
        Fixture::writeFile(root, 50);
        measured = root + QChar(0) + QStringLiteral("x");
    }
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        const auto size = FolderWalker::folderSize(measured, mode);
        QVERIFY2(size.has_value(), why(size).constData());
        QCOMPARE(*size, expected);
    }
    const auto viaHelper = FileHelper::folderSize(measured);
    QVERIFY(viaHelper.has_value());
    QCOMPARE(*viaHelper, expected);
}

void TestFileHelper::folderSizeSymbolicLinks()
{
    QTemporaryDir tmp;
    const QString big = tmp.filePath(QStringLiteral("big"));
    Fixture::writeFile(big + QStringLiteral("/huge"), 100000);
    const QString m = tmp.filePath(QStringLiteral("m"));
    Fixture::writeFile(m + QStringLiteral("/a"), 7);
    Fixture::makeDir(m + QStringLiteral("/sub"));
    rawSymlink(bytesOf(big), bytesOf(m + QStringLiteral("/to-big")));           // a folder elsewhere
    rawSymlink("../big/huge", bytesOf(m + QStringLiteral("/to-huge")));       // a file elsewhere
    // "sub/up" leads back to `m`, and "self" leads from `m` to `m`. A walk that followed either of
    // them would go round in circles or count the same files again.
    rawSymlink("..", bytesOf(m + QStringLiteral("/sub/up")));                  // a loop
    rawSymlink(".", bytesOf(m + QStringLiteral("/self")));                     // another loop
    rawSymlink("nowhere", bytesOf(m + QStringLiteral("/dangling")));
    const auto linkSize = [&](const char *name) {
        return lstatSize(bytesOf(m + QLatin1Char('/') + QLatin1String(name)));
    };
    // One term for each entry below `m`: the file with 7 bytes, the folder, and five links with
    // the length of their target text. The 100000 bytes of `huge` must not show up, though two
    // links lead to it.
    const quint64 expected = 7 + Fixture::ownSize(m + QStringLiteral("/sub"))
                             + lstatSize(bytesOf(m + QStringLiteral("/sub/up"))) + linkSize("to-big")
                             + linkSize("to-huge") + linkSize("self") + linkSize("dangling");

    // The link `alias` is made and removed within each pass. symlink fails if the name is taken,
    // and rawSymlink would then end the program in the second pass.
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        // Links below count with their own size and are never followed (the
        // loops end).
        auto size = FolderWalker::folderSize(m, mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, expected);

        // The measured path itself a link: the link alone, whatever it points at.
        size = FolderWalker::folderSize(m + QStringLiteral("/to-big"), mode);
        QVERIFY(size.has_value());
        // The link stores the absolute path of `big`, so its size is the number of bytes in that
        // path. Likewise "nowhere" has 7 letters, which is the 7 expected for the dangling link.
        QCOMPARE(*size, quint64(bytesOf(big).size()));
        size = FolderWalker::folderSize(m + QStringLiteral("/dangling"), mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, quint64(7));

        // Links in the parent path are followed as usual.
        rawSymlink(bytesOf(m), bytesOf(tmp.filePath(QStringLiteral("alias"))));
        // Only the last part of a path is protected from being followed. Here `alias` is in the
        // middle, so it leads to `m`, and what is measured is the real folder `sub`, whose one
        // entry is the link `up`.
        size = FolderWalker::folderSize(tmp.filePath(QStringLiteral("alias/sub")), mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, lstatSize(bytesOf(m + QStringLiteral("/sub/up"))));
        // The trailing slash makes the system resolve the link itself, so the whole tree of `m` is
        // measured. A walker that trimmed the slash would see the link and return only the length
        // of its target.
        size = FolderWalker::folderSize(tmp.filePath(QStringLiteral("alias/")), mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, expected);
        ::unlink(bytesOf(tmp.filePath(QStringLiteral("alias"))).constData());
    }
}

void TestFileHelper::folderSizeCountsHardLinksEachTime()
{
    QTemporaryDir tmp;
    const QString m = tmp.filePath(QStringLiteral("m"));
    Fixture::writeFile(m + QStringLiteral("/a"), 100);
    Fixture::makeDir(m + QStringLiteral("/sub"));
    // The names a, b and sub/c share one inode with 100 bytes. Each name is counted, so the sum is
    // 300 and not the 100 bytes the disk holds.
    QCOMPARE(::link(bytesOf(m + QStringLiteral("/a")).constData(), bytesOf(m + QStringLiteral("/b")).constData()), 0);
    QCOMPARE(::link(bytesOf(m + QStringLiteral("/a")).constData(), bytesOf(m + QStringLiteral("/sub/c")).constData()),
             0);
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        const auto size = FolderWalker::folderSize(m, mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, 300 + Fixture::ownSize(m + QStringLiteral("/sub")));
    }
}

void TestFileHelper::folderSizeLargeSums()
{
    // Sparse files: sizes past 32 bits (and a total past 2^40) without using disk.
    QTemporaryDir tmp;
    const QString m = tmp.filePath(QStringLiteral("m"));
    Fixture::makeDir(m + QStringLiteral("/sub"));
    // 5 GiB, or 5368709120 bytes. Cut to 32 bits it would become 1 GiB, so a narrow variable
    // anywhere in the sum gives a clearly wrong total.
    const off_t five = off_t(5) << 30;
    quint64 expected = Fixture::ownSize(m + QStringLiteral("/sub"));
    for (int i = 0; i < 300; ++i) {
        // Odd numbers go to `sub` and even ones to `m` itself by way of "m/./", 150 files each.
        // The sizes differ by `i`, which adds 0 + 1 + ... + 299 = 44850 bytes to the 1500 GiB.
        rawWriteFile(bytesOf(m + QStringLiteral("/%1/f%2").arg(i % 2 ? QStringLiteral("sub") : QString(".")).arg(i)),
                     five + i);
        expected += quint64(five) + quint64(i);
    }
    // This checks the test's own setup: 1500 GiB lies above 2^40 bytes, which is 1024 GiB.
    QVERIFY(expected > (quint64(1) << 40));
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        const auto size = FolderWalker::folderSize(m, mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, expected);
    }
}

void TestFileHelper::folderSizeOverflowFails()
{
    // A total past 2^64 cannot be told as a size: the measurement fails
    // rather than wrap around to a small, wrong number. Needs a file system
    // that takes files of 2^62 bytes (tmpfs does, ext4 does not).
    QTemporaryDir tmp(QStringLiteral("/dev/shm/brushwick-test-XXXXXX"));
    if (!tmp.isValid())
        QSKIP("no writable /dev/shm for sparse files of 2^62 bytes");
    const QString m = tmp.filePath(QStringLiteral("m"));
    Fixture::makeDir(m);
    // Four files of 2^62 bytes add up to exactly 2^64, which wraps to 0 in 64 bits. Each file
    // alone fits, so the overflow appears only while adding up across the four sub-folders, in
    // either mode.
    for (int i = 0; i < 4; ++i) {
        const QString sub = m + QStringLiteral("/sub%1").arg(i);
        Fixture::makeDir(sub);
        const int fd = ::open(bytesOf(sub + QStringLiteral("/huge")).constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        const bool grown = ::ftruncate(fd, off_t(1) << 62) == 0;
        ::close(fd);
        if (!grown)
            QSKIP("this /dev/shm does not take files of 2^62 bytes");
    }
    for (Mode mode : {Mode::serial, Mode::parallel}) {
        const auto size = FolderWalker::folderSize(m, mode);
        QVERIFY(!size.has_value());
        QCOMPARE(size.error().code, EOVERFLOW);
        // The error names the measured folder and not a file in it, since no single file is at
        // fault when a sum does not fit.
        QCOMPARE(size.error().path, m);
    }
    // Three of them still fit.
    QCOMPARE(::unlink(bytesOf(m + QStringLiteral("/sub3/huge")).constData()), 0);
    const auto size = FolderWalker::folderSize(m);
    QVERIFY(size.has_value());
    // Three files come to 3 * 2^62, which is still below 2^64. The total is strictly larger
    // because the sub-folders' own sizes are added.
    QVERIFY(*size > 3 * (quint64(1) << 62));
}

void TestFileHelper::permissions()
{
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QString m = tmp.filePath(QStringLiteral("m"));
    Fixture::writeFile(m + QStringLiteral("/a"), 11);
    // Readable but not searchable: its entries' attributes cannot be read.
    Fixture::writeFile(m + QStringLiteral("/noSearch/x"), 5);
    Fixture::writeFile(m + QStringLiteral("/noSearch/y"), 6);
    // A tree where only a folder that cannot be read is in the way: it
    // counts with its own size, and nothing below it.
    const QString n = tmp.filePath(QStringLiteral("n"));
    Fixture::writeFile(n + QStringLiteral("/a"), 11);
    Fixture::writeFile(n + QStringLiteral("/sub/b"), 22);
    Fixture::writeFile(n + QStringLiteral("/sub/noRead/z"), 1000);
    Fixture::makeDir(n + QStringLiteral("/sub/noRead/deeper"));
    Fixture::writeFile(n + QStringLiteral("/sub/noReadButSearch/z"), 1000);
    // Measured folders that cannot be listed, or listed but not searched.
    Fixture::writeFile(tmp.filePath(QStringLiteral("closed/z")), 1000);
    Fixture::writeFile(tmp.filePath(QStringLiteral("readOnly/z")), 1000);
    // An item in a folder that cannot be searched.
    Fixture::writeFile(tmp.filePath(QStringLiteral("hidden/item")), 3);

    // The modes change only once all files are in place. A user without root could not create
    // anything in these folders afterwards.
    const auto chmodPath = [](const QString &path, mode_t mode) {
        QCOMPARE(::chmod(bytesOf(path).constData(), mode), 0);
    };
    // 0644 leaves the right to read the names but takes away the search right, so lstat on x or y
    // fails with EACCES. On `noReadButSearch` 0311 does the opposite: known names can be reached,
    // but the folder cannot be listed.
    chmodPath(m + QStringLiteral("/noSearch"), 0644);
    chmodPath(n + QStringLiteral("/sub/noRead"), 0000);
    chmodPath(n + QStringLiteral("/sub/noReadButSearch"), 0311);
    chmodPath(tmp.filePath(QStringLiteral("closed")), 0000);
    chmodPath(tmp.filePath(QStringLiteral("readOnly")), 0444);
    chmodPath(tmp.filePath(QStringLiteral("hidden")), 0600);
    // The two folders that cannot be read add their own sizes only. The 1000-byte files in them
    // and the folder `deeper` are missing from the sum, and the measurement still succeeds.
    const quint64 nExpected = 11 + Fixture::ownSize(n + QStringLiteral("/sub")) + 22
                              + Fixture::ownSize(n + QStringLiteral("/sub/noRead"))
                              + Fixture::ownSize(n + QStringLiteral("/sub/noReadButSearch"));

    const int failed = asUnprivileged([&]() -> int {
        // The check is only worth something if permissions hold here.
        CHECK(1, ::access(bytesOf(tmp.filePath(QStringLiteral("closed"))).constData(), R_OK) != 0);
        for (Mode mode : {Mode::serial, Mode::parallel}) {
            // Unlike an unreadable folder, an entry that is listed but whose attributes are
            // refused makes the whole measurement fail. The entries come in the system's order, so
            // either x or y may be the one that is reported.
            const auto failing = FolderWalker::folderSize(m, mode);
            CHECK(2, !failing.has_value());
            CHECK(3, failing.error().code == EACCES);
            CHECK(4, failing.error().path == m + QStringLiteral("/noSearch/x")
                         || failing.error().path == m + QStringLiteral("/noSearch/y"));
            CHECK(5, failing.error().operation == FsError::Operation::readAttributes);

            const auto partial = FolderWalker::folderSize(n, mode);
            CHECK(6, partial.has_value() && *partial == nExpected);

            // The measured folder itself cannot be opened. Its own size is not part of a
            // measurement and nothing below it can be seen, so the result is 0 and not an error.
            const auto closed = FolderWalker::folderSize(tmp.filePath(QStringLiteral("closed")), mode);
            CHECK(7, closed.has_value() && *closed == 0);

            // This folder can be listed, but z in it cannot be looked at, so it fails like
            // `noSearch` above. It shows that the rule also holds when the measured folder is the
            // one without the search right.
            const auto readOnly = FolderWalker::folderSize(tmp.filePath(QStringLiteral("readOnly")), mode);
            CHECK(8, !readOnly.has_value() && readOnly.error().code == EACCES);

            const auto item = FolderWalker::folderSize(tmp.filePath(QStringLiteral("hidden/item")), mode);
            CHECK(9, item.has_value() && *item == 0); // out of reach: measures as missing
        }
        const auto listing = FileHelper::listFolder(tmp.filePath(QStringLiteral("closed")), false);
        CHECK(10, !listing.has_value() && listing.error().code == EACCES);
        CHECK(11, listing.error().description()
                      == QStringLiteral("The folder \u201C%1\u201D couldn\u2019t be opened: Permission denied.")
                             .arg(tmp.filePath(QStringLiteral("closed"))));
        // The same item that just measured 0 gives an error here: a date has no value that could
        // stand for "out of reach", so the caller is told EACCES.
        const auto date = FileHelper::itemModifyDate(tmp.filePath(QStringLiteral("hidden/item")));
        CHECK(12, !date.has_value() && date.error().code == EACCES);
        // A folder whose entries cannot be asked about still lists, in full
        // without the folder test, and as no folders with it.
        const auto names = FileHelper::listFolder(m + QStringLiteral("/noSearch"), false);
        CHECK(13, names.has_value() && names->size() == 2);
        const auto noFolders = FileHelper::listFolder(tmp.filePath(QStringLiteral("readOnly")), true);
        CHECK(14, noFolders.has_value() && noFolders->isEmpty());
        return 0;
    });
    QCOMPARE(failed, 0);
}

void TestFileHelper::oddNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xFF\xFEname");
    QTest::newRow("latin-1") << QByteArray("Caf\xE9");
    QTest::newRow("newline") << QByteArray("two\nlines");
    QTest::newRow("carriage return and tab") << QByteArray("a\r\tb");
    // This is "e" followed by the combining accent U+0301. Normalizing the name to a single
    // accented letter would change its bytes and could name a different item, so it has to stay as
    // it is.
    QTest::newRow("NFD") << QByteArray("Cafe\xCC\x81");
    // ED B3 BF is the three-byte spelling of U+DCFF. If it were decoded to that character, it
    // would encode back as the single byte FF and the item would not be found again.
    QTest::newRow("looks like an escape") << QByteArray("\xED\xB3\xBF");
    QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBFplain");
}

void TestFileHelper::oddNames()
{
    QFETCH(QByteArray, name);
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QByteArray root = bytesOf(tmp.path());
    // The folder and the file in it have the same odd name, so it is tested both as the last part
    // of a path and as a parent that further names are joined to.
    const QByteArray folder = root + '/' + name;
    rawMakeDir(folder);
    rawWriteFile(folder + '/' + name, 42);
    // A file next to the folder, which the listing with the folder filter must leave out. That is
    // why exactly one entry is expected.
    rawWriteFile(root + "/plain", 1);

    const auto listed = FileHelper::listFolder(tmp.path(), true);
    QVERIFY(listed.has_value());
    QCOMPARE(listed->size(), 1);
    const QString path = listed->first();
    // From here on the test works with the path the listing returned and not with one it built
    // itself, the way a caller would: list, measure, ask for the date.
    QCOMPARE(PathCodec::encode(path), folder);

    const auto inner = FileHelper::listFolder(path, false);
    QVERIFY(inner.has_value());
    QCOMPARE(inner->size(), 1);
    QCOMPARE(PathCodec::encode(inner->first()), folder + '/' + name);

    for (Mode mode : {Mode::serial, Mode::parallel}) {
        const auto size = FolderWalker::folderSize(path, mode);
        QVERIFY(size.has_value());
        QCOMPARE(*size, quint64(42));
        const auto fileSize = FolderWalker::folderSize(inner->first(), mode);
        QVERIFY(fileSize.has_value());
        QCOMPARE(*fileSize, quint64(42));
    }
    QVERIFY(FileHelper::itemModifyDate(inner->first()).has_value());

    // An error names the item as it was found, and its bytes come back intact.
    QCOMPARE(::chmod(folder.constData(), 0644), 0);
    // The folder has just lost its search right, so measuring it fails at the file inside, and the
    // error's path must encode back to the exact bytes. The mode is restored before the result is
    // compared, because a failing comparison leaves the function and the folder would stay closed.
    const int failed = asUnprivileged([&]() -> int {
        const auto size = FolderWalker::folderSize(path, Mode::serial);
        CHECK(1, !size.has_value());
        CHECK(2, PathCodec::encode(size.error().path) == folder + '/' + name);
        return 0;
    });
    ::chmod(folder.constData(), 0755);
    QCOMPARE(failed, 0);
    // Qt's own file names cannot spell these; remove them here.
    QCOMPARE(::unlink((folder + '/' + name).constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}

void TestFileHelper::itemModifyDate()
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("f"));
    const QString link = tmp.filePath(QStringLiteral("l"));
    Fixture::writeFile(file, 1);
    rawSymlink("f", bytesOf(link));
    // UTIME_OMIT leaves the access time alone and only the modification time is set. The 987654321
    // nanoseconds are cut to 987 milliseconds; rounding would give 988.
    const struct timespec fileTimes[2] = {{0, UTIME_OMIT}, {1600000000, 987654321}};
    QCOMPARE(::utimensat(AT_FDCWD, bytesOf(file).constData(), fileTimes, 0), 0);
    // Nanoseconds count forward even before 1970. One year back is -31536000000 ms, and 5 ms added
    // to it gives -31535999995, not a time further in the past.
    const struct timespec linkTimes[2] = {{0, UTIME_OMIT}, {-86400 * 365, 5000000}}; // before 1970
    // AT_SYMLINK_NOFOLLOW sets the date on the link itself. Without it the call would change the
    // file `f` and overwrite the date set just before.
    QCOMPARE(::utimensat(AT_FDCWD, bytesOf(link).constData(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    const auto fileDate = FileHelper::itemModifyDate(file);
    QVERIFY(fileDate.has_value());
    QCOMPARE(fileDate->toMSecsSinceEpoch(), qint64(1600000000987));
    QCOMPARE(fileDate->timeSpec(), Qt::UTC);
    // A link's own date, not its target's.
    const auto linkDate = FileHelper::itemModifyDate(link);
    QVERIFY(linkDate.has_value());
    QCOMPARE(linkDate->toMSecsSinceEpoch(), qint64(-86400LL * 365 * 1000 + 5));
    // A folder has a date too.
    QVERIFY(FileHelper::itemModifyDate(tmp.path()).has_value());
}

void TestFileHelper::itemModifyDateClampsToFourDigitYears_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("date");
    // 253402300799 is the last second whose year has four digits. One second more would print as a
    // five-digit year, so later times are held at this one, and times before year 1 are held at
    // its first second.
    QTest::newRow("last second") << qint64(253402300799) << "9999-12-31T23:59:59Z";
    QTest::newRow("year 10000") << qint64(253402300800) << "9999-12-31T23:59:59Z";
    // The seconds fit in 64 bits, but times 1000 they give 9.3e18, above the largest value of
    // about 9.22e18. The limit has to be applied to the seconds, before they are turned into
    // milliseconds; afterwards the number would already have overflowed.
    QTest::newRow("past the milliseconds' range") << qint64(9300000000000000) << "9999-12-31T23:59:59Z";
    QTest::newRow("largest time") << std::numeric_limits<qint64>::max() << "9999-12-31T23:59:59Z";
    QTest::newRow("first second") << qint64(-62135596800) << "0001-01-01T00:00:00Z";
    QTest::newRow("before year 1") << qint64(-62135596801) << "0001-01-01T00:00:00Z";
    QTest::newRow("smallest time") << std::numeric_limits<qint64>::min() << "0001-01-01T00:00:00Z";
}

void TestFileHelper::itemModifyDateClampsToFourDigitYears()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, date);
    // tmpfs keeps any 64-bit time; most disk file systems cut it short.
    QTemporaryDir tmp(QStringLiteral("/dev/shm/brushwick-date-XXXXXX"));
    if (!tmp.isValid())
        QSKIP("needs a writable /dev/shm (tmpfs) to store far-off times");
    const QString file = tmp.filePath(QStringLiteral("f"));
    Fixture::writeFile(file, 1);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, bytesOf(file).constData(), times, 0), 0);
    struct stat st{};
    QCOMPARE(::stat(bytesOf(file).constData(), &st), 0);
    // A file system may accept the call and store a nearer time. The row would then test a date
    // other than its own, so the stored seconds are read back first.
    if (qint64(st.st_mtim.tv_sec) != seconds)
        QSKIP("the file system did not keep the time");

    const auto modified = FileHelper::itemModifyDate(file);
    QVERIFY(modified.has_value());
    QCOMPARE(modified->toString(Qt::ISODate), date);
}

void TestFileHelper::itemModifyDateFails()
{
    QTemporaryDir tmp;
    const QString missing = tmp.filePath(QStringLiteral("absent"));
    auto date = FileHelper::itemModifyDate(missing);
    QVERIFY(!date.has_value());
    QCOMPARE(date.error().code, ENOENT);
    QCOMPARE(date.error().path, missing);
    QCOMPARE(date.error().operation, FsError::Operation::readAttributes);
    Fixture::writeFile(tmp.filePath(QStringLiteral("file")), 1);
    // The parent of this path is a regular file, so the lookup fails with ENOTDIR rather than
    // ENOENT. Both come back as errors, while a measurement of such paths returns no error for the
    // missing item.
    date = FileHelper::itemModifyDate(tmp.filePath(QStringLiteral("file/below")));
    QVERIFY(!date.has_value());
    QCOMPARE(date.error().code, ENOTDIR);
}

void TestFileHelper::measurementReadsTheItemsOwnDate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("unprivileged");
    QTest::newRow("file") << "f" << true << false;
    QTest::newRow("folder") << "d" << true << false;
    QTest::newRow("link to a file") << "linkToFile" << true << false;
    QTest::newRow("link to a folder") << "linkToFolder" << true << false;
    QTest::newRow("missing") << "absent" << false << false;
    QTest::newRow("below a file") << "f/below" << false << false;
    // The date of a folder is read through its parent, so the folder need not be opened. In the
    // next row it is the parent that cannot be searched, and there no date can be had.
    QTest::newRow("folder that cannot be opened") << "closed" << true << true;
    QTest::newRow("item in a folder that cannot be searched") << "hidden/item" << false << true;
}

void TestFileHelper::measurementReadsTheItemsOwnDate()
{
    // A measurement hands back the date itemModifyDate gives for the same
    // item, so the analysis needs no look of its own: links are not
    // followed, and what cannot be looked at has no date.
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(bool, unprivileged);
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    // The dates are set after all files have been written, because adding an entry to a folder
    // updates that folder's modification time. The chmod calls may come later: they change the
    // status time only.
    const auto setTime = [&](const QString &relative, time_t seconds, long nanoseconds) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
        QCOMPARE(::utimensat(AT_FDCWD, bytesOf(tmp.filePath(relative)).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    Fixture::writeFile(tmp.filePath(QStringLiteral("f")), 10);
    Fixture::writeFile(tmp.filePath(QStringLiteral("d/inner")), 20);
    Fixture::writeFile(tmp.filePath(QStringLiteral("closed/inner")), 30);
    Fixture::writeFile(tmp.filePath(QStringLiteral("hidden/item")), 40);
    rawSymlink("f", bytesOf(tmp.filePath(QStringLiteral("linkToFile"))));
    rawSymlink("d", bytesOf(tmp.filePath(QStringLiteral("linkToFolder"))));
    // Every object its own date, so a date read through a link shows.
    setTime(QStringLiteral("f"), 1600000000, 987654321);
    setTime(QStringLiteral("d"), 1500000000, 500000000);
    setTime(QStringLiteral("closed"), 1300000000, 0);
    setTime(QStringLiteral("linkToFile"), -86400 * 365, 5000000);
    setTime(QStringLiteral("linkToFolder"), 1400000000, 0);
    QCOMPARE(::chmod(bytesOf(tmp.filePath(QStringLiteral("closed"))).constData(), 0000), 0);
    QCOMPARE(::chmod(bytesOf(tmp.filePath(QStringLiteral("hidden"))).constData(), 0600), 0);

    const QString path = tmp.filePath(name);
    const auto check = [&]() -> int {
        const auto date = FileHelper::itemModifyDate(path);
        CHECK(1, date.has_value() == known);
        for (Mode mode : {Mode::serial, Mode::parallel}) {
            // The statistics start empty in each pass, so a date left over from the serial run
            // cannot hide that the parallel run set none.
            FolderWalker::Stats stats;
            (void)FolderWalker::folderSize(path, mode, &stats);
            CHECK(2, stats.modifyDate.has_value() == known);
            // With `known` false the condition ends there, and neither date is read; reading an
            // empty one would be undefined.
            CHECK(3, !known || *stats.modifyDate == *date);
        }
        return 0;
    };
    // Only the rows about permissions need the unprivileged user, since root gets past these modes
    // and would see a date where none is expected. The same lambda serves both cases and reports
    // through its number.
    QCOMPARE(unprivileged ? asUnprivileged(check) : check(), 0);
}

void TestFileHelper::errorTexts()
{
    // The operation selects the sentence: a folder that couldn't be opened, attributes that
    // couldn't be read, or, when no operation is given as in `plain` below, an item that couldn't
    // be accessed.
    const FsError listing{EACCES, QStringLiteral("/x/y"), FsError::Operation::listFolder};
    QCOMPARE(listing.description(),
             QStringLiteral("The folder \u201C/x/y\u201D couldn\u2019t be opened: Permission denied."));
    QCOMPARE(listing.fullDescription(),
             QStringLiteral("Domain=POSIX Code=13 (EACCES) \"Permission denied\" Path=\u201C/x/y\u201D"));
    // The path contains "%1" and "%2" itself. With chained arg() calls the error text would be
    // inserted at the marker inside the path; the expected sentence shows the path untouched.
    const FsError attributes{ENOENT, QStringLiteral("/x/%1 %2"), FsError::Operation::readAttributes};
    // Placeholders in a path are data, not placeholders.
    QCOMPARE(
        attributes.description(),
        QStringLiteral("The attributes of \u201C/x/%1 %2\u201D couldn\u2019t be read: No such file or directory."));
    const FsError plain{ENOTDIR, QStringLiteral("/x")};
    QCOMPARE(plain.description(),
             QStringLiteral("The item \u201C/x\u201D couldn\u2019t be accessed: Not a directory."));
    QVERIFY(plain.fullDescription().contains(QLatin1String("ENOTDIR")));
    QVERIFY(plain.fullDescription().contains(QLatin1String("Code=20")));
}

// "<tmp>" in a path is the fixture's folder, which holds:
//   Projects/Live.xcodeproj/      Projects/Caf\xE9.xcodeproj/   Projects/notes.txt
//   Projects/Dangling.xcodeproj -> ../Projects/Nothing
//   Projects/Backup -> <tmp>/Offline/Backup
//   Projects/Loop -> Loop
//   Offline/                      (empty: a volume's mount point while it is away)
// The paths without "<tmp>" name places of this machine that surely do not
// exist; whichever of their folders do, the answer is the same.
void TestFileHelper::projectDeleted_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("expected");
    // A random 64-bit number in base 36 makes the names below practically certain not to exist on
    // the machine that runs the test. projectDeleted still checks this before it relies on it.
    const QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 36);

    QTest::newRow("present") << QByteArray("<tmp>/Projects/Live.xcodeproj") << "false";
    QTest::newRow("present, name not UTF-8") << QByteArray("<tmp>/Projects/Caf\xE9.xcodeproj") << "false";
    QTest::newRow("missing from a folder with entries") << QByteArray("<tmp>/Projects/Deleted.xcworkspace") << "true";
    // The system would fail on the missing folder Gone before it got to "..". The expected answers
    // require that a missing part followed by ".." cancels out, so the question becomes whether
    // the project is in Projects.
    QTest::newRow("dot-dot over a missing folder to a present one")
        << QByteArray("<tmp>/Projects/Gone/../Live.xcodeproj") << "false";
    QTest::newRow("dot-dot over a missing folder to a missing one")
        << QByteArray("<tmp>/Projects/Gone/../Missing.xcodeproj") << "true";
    QTest::newRow("repeated slashes and dots") << QByteArray("<tmp>//Projects/./Deleted.xcworkspace/") << "true";
    // The link exists but its target does not, and the target's folder, Projects, has entries.
    // What counts is the place the link leads to, so the project is deleted and not present.
    QTest::newRow("dangling link into a folder with entries")
        << QByteArray("<tmp>/Projects/Dangling.xcodeproj") << "true";
    // An empty folder may be the mount point of a volume that is away at the moment, so a project
    // missing from it is not known to be deleted. The same goes for deeper paths, where the
    // nearest folder that exists is the empty one.
    QTest::newRow("missing from an empty folder") << QByteArray("<tmp>/Offline/App.xcodeproj") << "null";
    QTest::newRow("missing deeper below an empty folder")
        << QByteArray("<tmp>/Offline/Work/Sub/App.xcodeproj") << "null";
    QTest::newRow("through a link to a missing place below an empty folder")
        << QByteArray("<tmp>/Projects/Backup/App.xcodeproj") << "null";
    // The lookup fails here because something other than a folder is in the way, and in the next
    // row because of a loop. Neither proves that the project is gone, so the answer stays open.
    QTest::newRow("a file where a folder should be") << QByteArray("<tmp>/Projects/notes.txt/App.xcodeproj") << "null";
    QTest::newRow("link loop") << QByteArray("<tmp>/Projects/Loop/App.xcodeproj") << "null";
    // "<rel>" is "<tmp>" without its leading "/". Looked up from "/", where
    // the test runs, or read as if absolute, it would be missing from Projects.
    QTest::newRow("relative path") << QByteArray("<rel>/Projects/Deleted.xcworkspace") << "null";
    QTest::newRow("top folder not on this machine") << "/nonexistent-top-" + token + "/alice/App.xcodeproj" << "null";
    QTest::newRow("volume in /Volumes") << "/Volumes/Disk-" + token + "/App.xcodeproj" << "null";
    QTest::newRow("volume in /media/<user>") << "/media/u/USBDISK-" + token + "/App.xcodeproj" << "null";
    QTest::newRow("volume in /run/media/<user>") << "/run/media/u/Disk-" + token + "/App.xcodeproj" << "null";
    QTest::newRow("volume in /mnt") << "/mnt/x-" + token + "/App.xcodeproj" << "null";
    QTest::newRow("network share in /net") << "/net/host-" + token + "/App.xcodeproj" << "null";
}

void TestFileHelper::projectDeleted()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, expected);
    // Removed by bytes: one name is not UTF-8.
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QByteArray root = bytesOf(tmp.path());
    rawMakeDir(root + "/Projects");
    rawMakeDir(root + "/Projects/Live.xcodeproj");
    rawMakeDir(root + "/Projects/Caf\xE9.xcodeproj");
    rawWriteFile(root + "/Projects/notes.txt", 3);
    rawSymlink("../Projects/Nothing", root + "/Projects/Dangling.xcodeproj");
    rawSymlink(root + "/Offline/Backup", root + "/Projects/Backup");
    rawSymlink("Loop", root + "/Projects/Loop");
    rawMakeDir(root + "/Offline");

    if (path.contains("<tmp>")) {
        path.replace("<tmp>", root);
    } else if (path.startsWith("<rel>")) {
        path.replace("<rel>", root.mid(1));
    } else if (path.startsWith('/')) {
        struct stat status{};
        // The absolute rows rely on paths that do not exist on this machine. If one does, the test
        // stops here and names the path instead of failing later with a puzzling answer.
        QVERIFY2(::lstat(path.constData(), &status) != 0, path.constData());
        // Without /run/media the nearest folder is /run, which is not one of
        // volumes; projectDeletedAtVolumeFolders covers it in a root of its own.
        if (path.startsWith("/run/media/") && ::stat("/run/media", &status) != 0)
            QSKIP("this machine has no /run/media");
    }
    // The working folder is moved to "/" for the call only. A relative path looked up from there
    // would reach the real Projects folder and give "true", so "null" shows that it was not
    // resolved. The old folder is restored before the comparison, which leaves the function when
    // it fails.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const auto deleted = ProjectPresence::isDeleted(PathCodec::decode(path));
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(judged(deleted), expected);
}

// A volume mounted where the project was, that does not hold it: the project
// may be on another volume usually mounted there.
void TestFileHelper::projectDeletedBelowMountPoint_data()
{
    QTest::addColumn<bool>("bind"); // a bind mount keeps its file system's device
    QTest::newRow("tmpfs") << false;
    QTest::newRow("bind mount") << true;
}

void TestFileHelper::projectDeletedBelowMountPoint()
{
    QFETCH(bool, bind);
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs root");
    if (bind) {
#if BRUSHWICK_LINUX_API() && defined(STATX_ATTR_MOUNT_ROOT)
        struct statx root{};
        // stx_attributes_mask tells which attributes the kernel reports at all. Without this bit
        // in the mask, a cleared attribute would mean "unknown" rather than "not a mount root".
        if (::statx(AT_FDCWD, "/", 0, 0, &root) != 0 || (root.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0)
            QSKIP("the kernel does not tell mount roots (statx), so a bind mount looks like any folder");
#else
        QSKIP("only statx on Linux tells a bind mount from any folder (not used in the portable flavour)");
#endif
    }
    QTemporaryDir tmp;
    const QString volume = tmp.filePath(QStringLiteral("Volume"));
    const QString source = tmp.filePath(QStringLiteral("Source"));
    Fixture::makeDir(volume);
    Fixture::writeFile(source + QStringLiteral("/other"), 3);
    // The mount object is declared after `tmp` and so is destroyed before the temporary folder.
    // The bind mount shows the contents of Source at Volume, including the file `other`; the tmpfs
    // starts empty.
    const ScopedMount mount(bind ? QStringList{QStringLiteral("--bind"), source, volume}
                                 : QStringList{QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), volume});
    if (!mount.isMounted())
        QSKIP(bind ? "mount --bind failed" : "mount -t tmpfs failed");
    // The file has to be written after the mount, or the tmpfs would cover it. It also matters for
    // the result: an empty volume would give "null" just for being empty, and the mount would not
    // be tested.
    if (!bind)
        Fixture::writeFile(volume + QStringLiteral("/other"), 3);

    // The same entries in an ordinary folder: deleted from there.
    QCOMPARE(judged(ProjectPresence::isDeleted(source + QStringLiteral("/App.xcodeproj"))), QStringLiteral("true"));
    // Volume has the same entry as Source, where the same question gives "true". The only
    // difference is that Volume is a mount point, so that is what must turn the answer into
    // "null". A project that is found there is still reported as present.
    QCOMPARE(judged(ProjectPresence::isDeleted(volume + QStringLiteral("/App.xcodeproj"))), QStringLiteral("null"));
    QCOMPARE(judged(ProjectPresence::isDeleted(volume + QStringLiteral("/other"))), QStringLiteral("false"));
}

// A folder that cannot be read may or may not hold anything; one that cannot
// be searched does not tell whether the project is there.
void TestFileHelper::projectDeletedNeedsReadableFolder()
{
    Fixture::SharedTempDir tmp;
    if (!tmp.isValid())
        QSKIP(qPrintable(tmp.errorString()));
    const QString open = tmp.filePath(QStringLiteral("Open"));
    const QString unreadable = tmp.filePath(QStringLiteral("Unreadable"));
    const QString unsearchable = tmp.filePath(QStringLiteral("Unsearchable"));
    // Each folder gets an entry, so that being empty cannot be the reason for an open answer. What
    // remains is the difference in permissions.
    for (const QString &folder : {open, unreadable, unsearchable})
        Fixture::writeFile(folder + QStringLiteral("/other"), 3);
    // With 0311 a lookup can tell that the project is missing, but not whether the folder has
    // other entries. With 0600 on the next folder, the lookup itself is refused.
    QCOMPARE(::chmod(bytesOf(unreadable).constData(), 0311), 0);
    QCOMPARE(::chmod(bytesOf(unsearchable).constData(), 0600), 0);
    // If privileges can be dropped, the checks run as a user for whom the modes hold. If not, this
    // tests whether they hold for the current user, who could be root in a restricted environment.
    if (!Fixture::canDropPrivileges() && ::access(bytesOf(unreadable).constData(), R_OK) == 0)
        QSKIP("folder permissions do not hold for this user");

    const int failed = asUnprivileged([&]() -> int {
        // Comparing the optional with true fails for an empty one as well, so this check demands a
        // definite "deleted" and would not accept an open answer.
        CHECK(1, ProjectPresence::isDeleted(open + QStringLiteral("/App.xcodeproj")) == true);
        CHECK(2, !ProjectPresence::isDeleted(unreadable + QStringLiteral("/App.xcodeproj")).has_value());
        CHECK(3, !ProjectPresence::isDeleted(unsearchable + QStringLiteral("/App.xcodeproj")).has_value());
        return 0;
    });
    QCOMPARE(failed, 0);
}

// Folders whose entries are volumes, in a root of our own (chroot) where each
// is an ordinary folder with entries, so nothing else rules the project out.
// The root holds Volumes/Other, media/u/Other, media/u/Plain, run/media/u/Other,
// mnt/x, net/host, Users/alice, home/u/Projects (each with a file) and the
// link home/u/usb -> /media/u/USB.
void TestFileHelper::projectDeletedAtVolumeFolders_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("/Volumes") << QByteArray("/Volumes/Disk/App.xcodeproj") << "null";
    QTest::newRow("/media") << QByteArray("/media/Disk/App.xcodeproj") << "null";
    QTest::newRow("/media/<user>") << QByteArray("/media/u/USBDISK/App.xcodeproj") << "null";
    // The folder Plain exists and has an entry, so the nearest existing folder is no longer the
    // one that holds the volumes. The project is missing from a volume that is there, hence
    // "true"; the row above stops at /media/u and stays open.
    QTest::newRow("a folder on a volume in /media/<user>") << QByteArray("/media/u/Plain/App.xcodeproj") << "true";
    QTest::newRow("/run/media") << QByteArray("/run/media/Disk/App.xcodeproj") << "null";
    QTest::newRow("/run/media/<user>") << QByteArray("/run/media/u/Disk/App.xcodeproj") << "null";
    QTest::newRow("/mnt") << QByteArray("/mnt/y/App.xcodeproj") << "null";
    QTest::newRow("a folder on a volume in /mnt") << QByteArray("/mnt/x/App.xcodeproj") << "true";
    QTest::newRow("/net") << QByteArray("/net/other/App.xcodeproj") << "null";
    QTest::newRow("a home of this machine") << QByteArray("/Users/alice/App.xcodeproj") << "true";
    // The nearest existing folder is "/" and it has entries, yet the answer is "null": a missing
    // top folder suggests a path from another machine, which says nothing about a deletion on this
    // one.
    QTest::newRow("a top folder not on this machine") << QByteArray("/Elsewhere/alice/App.xcodeproj") << "null";
    QTest::newRow("deleted from a home") << QByteArray("/home/u/Projects/App.xcodeproj") << "true";
    // The link is in an ordinary home, but it leads to /media/u/USB, which is missing from a
    // folder of volumes. The place after following the link decides.
    QTest::newRow("through a link to a missing volume") << QByteArray("/home/u/usb/App.xcodeproj") << "null";
    // Three times ".." leads from the missing Disk back to "/", so the path ends in
    // /home/u/Projects. Passing through a folder of volumes must not influence the answer.
    QTest::newRow("dot-dot out of a volume folder")
        << QByteArray("/media/u/Disk/../../../home/u/Projects/App.xcodeproj") << "true";
}

void TestFileHelper::projectDeletedAtVolumeFolders()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, expected);
    if (::geteuid() != 0)
        QSKIP("a root folder of our own (chroot) needs root");
    QTemporaryDir tmp;
    for (const char *file : {"Volumes/Other/f", "media/u/Other/f", "media/u/Plain/f", "run/media/u/Other/f", "mnt/x/f",
                             "net/host/f", "Users/alice/f", "home/u/Projects/f"})
        Fixture::writeFile(tmp.filePath(QString::fromLatin1(file)), 1);
    // The target is absolute and is meant for the new root: after chroot it names /media/u/USB
    // below the temporary folder. Seen from outside, the same link would point into the real
    // /media.
    rawSymlink("/media/u/USB", bytesOf(tmp.filePath(QStringLiteral("home/u/usb"))));

    const QByteArray root = bytesOf(tmp.path());
    // chroot applies to the whole process and cannot simply be undone, so it is done in a child
    // and the test program keeps its own root.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // chdir moves the working folder into the new root, since chroot alone leaves it outside.
        // The code 125 says that the setup failed and is kept apart from the three answers.
        if (::chroot(root.constData()) != 0 || ::chdir("/") != 0)
            ::_exit(125);
        // The answer travels as an exit code: 10 for null, 11 for false, 12 for true. _exit ends
        // the child without running destructors, so the copy of `tmp` in the child does not delete
        // the folder the parent still uses.
        const auto deleted = ProjectPresence::isDeleted(PathCodec::decode(path));
        ::_exit(!deleted ? 10 : *deleted ? 12 : 11);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that was ended by a signal has no exit code to read, so this must hold before
    // WEXITSTATUS is used.
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 125)
        QSKIP("chroot failed");
    // The order has to match the exit codes, since the code minus 10 is the index: 12 leads to the
    // entry "true". The range check that follows keeps an unexpected code from reading past the
    // list.
    const QStringList answers = {QStringLiteral("null"), QStringLiteral("false"), QStringLiteral("true")};
    QVERIFY2(WEXITSTATUS(status) >= 10 && WEXITSTATUS(status) <= 12, qPrintable(QString::number(WEXITSTATUS(status))));
    QCOMPARE(answers[WEXITSTATUS(status) - 10], expected);
}

// The main function made here uses QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFileHelper)
#include "tst_filehelper.moc"
