// Moving items to the Trash and putting them back, against a real
// freedesktop Trash in a home of the test's own, and what the results list
// then removes from (or puts back into) the analysis.

#include "model/analysis.h"
#include "model/appdata.h"
#include "model/trashservice.h"
#include "platform/console.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"
#include "platform/trash.h"
#include "platform/trashtext.h"
#include "support/fixture.h"
#include "support/items.h"
#include "support/temporaryhome.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kChildFlag[] = "--trash-one";

using Fixture::identityOf;
using Fixture::readBytes;
using Fixture::treeOf;
using Items::describeGroups;
using Items::names;

// Moves whatever stands at `path` now, as if its folder were the developer folder.
std::expected<TrashedItem, TrashError> trashNow(const QString &path)
{
    return moveToTrash(path, identityOf(path).value_or(FileIdentity{}), QFileInfo(path).path());
}

// Every test has a data folder of its own (see init()), so each starts
// with an empty home trash.
QString homeTrash()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
}

// The trashed copy of an item named `name` in `trash`, or an empty string.
// Name clashes get a suffix, so any entry starting with the name counts.
QString trashedEntry(const QString &trash, const QString &name)
{
    const QDir files(trash + QStringLiteral("/files"));
    for (const QString &entry :
         files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry == name || entry.startsWith(name + QLatin1Char('.')) || entry.startsWith(name + QLatin1Char(' ')))
            return files.filePath(entry);
    }
    return {};
}

bool exists(const QString &path)
{
    struct stat st{};
    return ::lstat(PathCodec::encode(path).constData(), &st) == 0;
}

// Captures the diagnostic lines while alive.
class ConsoleCapture
{
public:
    ConsoleCapture() : m_previous(Console::setSink([this](const QString &line) { lines << line; })) {}
    ~ConsoleCapture() { Console::setSink(m_previous); }
    QStringList lines;

private:
    Console::Sink m_previous;
};

using Items::Snapshot;

// What stands in the way of putting an item back.
enum class Obstacle {
    pathTaken,            // a new folder made at its path
    entryEmptied,         // its entry taken out of the Trash
    entryReplaced,        // another folder under its entry's name in the Trash
    filesFolderReplaced,  // the Trash's files/ made anew, the entry moved into it
    trashRemoved,         // the whole Trash folder taken away, its volume still there
    folderSwappedForLink, // its folder renamed away, a link to another folder put in its place
    folderRemoved,        // its folder gone
};

// What the Trash's info/ folder holds after it was made anew, the item
// still in files/.
enum class NewInfo {
    removed,             // no info/ at all
    empty,               // an empty info/
    ourRecord,           // the item's own record, moved into the new info/
    recordOfAnotherPath, // a record under the item's name for another path
    recordIsLink,        // a link under the item's name to its old record
    recordOfOther,       // as root: the item's record, but someone else's file
};

// An item that is a trash folder, or holds or lies in one.
enum class TrashItself { homeTrash, holdsHomeTrash, homeTrashFiles, topTrash, sharedTopTrash };

// What already holds a name in the Trash.
enum class Occupant { trashedItem, entryOnly, infoOnly };
// How the home trash is made unsafe.
// What happens to an analysed build folder before its move.
enum class Change {
    none,
    folderSwappedForLink,    // DerivedData renamed away, a link to another folder put in its place
    folderExchanged,         // DerivedData atomically exchanged with another folder holding the same names
    itemReplaced,            // the build folder renamed away, a new one made under its name
    ownerSwapsInLink,        // as root: the folder's owner swaps DerivedData for a link to a root-only folder
    ownerPlantedLinkBefore,  // as root: DerivedData was the owner's link to a root-only folder all along
    behindOwnLink,           // the developer folder is reached through a link of the user's own
    behindOthersLink,        // as root: the developer folder is reached through another user's link
};

enum class Unsafe { trashIsLink, trashIsOwnLinkToOthers, filesIsLink, infoIsFile, trashOwnedByOther };
// What the top of another file system holds before the move.
enum class TopSetup {
    nothing,
    stickyShared,
    sharedNotSticky,
    sharedIsLink,
    sharedUserFolderOfOther,
    ownIsLink,
    ownOfOther
};

using Fixture::bytesOf;
using Fixture::TestMount;

// The entries of a folder by bytes (names need not be UTF-8), sorted.
QList<QByteArray> entriesOf(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// A folder `path` (parents made) holding a file "marker" with `marker` in it.
bool makeMarkedFolder(const QByteArray &path, const QByteArray &marker)
{
    return QDir().mkpath(PathCodec::decode(path).section(QLatin1Char('/'), 0, -2))
           && ::mkdir(path.constData(), 0755) == 0 && writeBytes(path + "/marker", marker);
}

// A .trashinfo file as read back: complete only when it has exactly the
// three lines, with a percent-encoded path and a date to the second.
struct TrashInfo {
    bool complete = false;
    QByteArray path; // decoded bytes
    QDateTime deletionDate;
};

TrashInfo readInfo(const QByteArray &infoFile)
{
    static const QRegularExpression format(QStringLiteral(
        "\\A\\[Trash "
        "Info\\]\\nPath=([A-Za-z0-9%/._~-]+)\\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\\n\\z"));
    TrashInfo info;
    const auto match = format.match(QString::fromLatin1(readBytes(infoFile)));
    if (!match.hasMatch())
        return info;
    info.complete = true;
    info.path = QByteArray::fromPercentEncoding(match.captured(1).toLatin1());
    info.deletionDate = QDateTime::fromString(match.captured(2), Qt::ISODate);
    return info;
}

// The entries of a trash folder by name in files/, each with its info file.
QMap<QByteArray, TrashInfo> infosOf(const QByteArray &trash)
{
    QMap<QByteArray, TrashInfo> infos;
    for (const QByteArray &name : entriesOf(trash + "/info")) {
        if (name.endsWith(".trashinfo"))
            infos.insert(name.chopped(10), readInfo(trash + "/info/" + name));
    }
    return infos;
}

struct ListOutput {
    QString out;
    QString err;
};

// What trash-cli's trash-list shows (all trashes: home and mounts), with
// this process's environment; nullopt when trash-cli is not installed.
std::optional<ListOutput> trashList()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess lister;
    lister.start(program, {});
    if (!lister.waitForFinished(60000))
        return ListOutput{};
    return ListOutput{QString::fromUtf8(lister.readAllStandardOutput()),
                      QString::fromUtf8(lister.readAllStandardError())};
}

// Writes into `folder` until the file system has no block left: one large
// file, then one-byte files, as a last free block may hide behind the large
// file's need for an indirect block.
bool fillFileSystem(const QByteArray &folder)
{
    const QByteArray chunk(64 * 1024, 'f');
    const int fd = ::open((folder + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    for (int i = 0; i < 256; ++i) {
        const int small =
            ::open((folder + "/filler-" + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (small < 0)
            break;
        const bool wrote = ::write(small, "f", 1) == 1 && ::fsync(small) == 0;
        ::close(small);
        if (!wrote)
            break;
    }
    ::sync();
    return full;
}

void emptyFileSystem(const QByteArray &folder)
{
    for (const QByteArray &name : entriesOf(folder)) {
        if (name.startsWith("filler"))
            ::unlink((folder + '/' + name).constData());
    }
}

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction())
                 + QStringLiteral("-") + QString::number(++m_run);
        Fixture::makeDir(m_root);
        // Read on every move, so each test (and row) gets an empty home trash.
        // In the temporary home, which is removed by bytes: trashed names
        // need not be UTF-8.
        qputenv("XDG_DATA_HOME", qgetenv("HOME") + "/data-" + QByteArray::number(m_run));
    }
    void cleanup() { qunsetenv("XDG_DATA_HOME"); }

    // A home that has never had a Trash (no ~/.local/share, or an
    // XDG_DATA_HOME not made yet): the folders are created and the item lands
    // there with its .trashinfo, restorable, and nothing appears in the
    // working folder. Run in a child process, whose HOME is its own.
    void freshHomeGetsATrash_data()
    {
        QTest::addColumn<bool>("withXdgDataHome");
        QTest::newRow("home without .local/share") << false;
        QTest::newRow("XDG_DATA_HOME not yet made") << true;
    }
    void freshHomeGetsATrash()
    {
        QFETCH(bool, withXdgDataHome);
        const QString home = m_root + QStringLiteral("/home");
        const QString work = m_root + QStringLiteral("/work");
        Fixture::makeDir(home);
        Fixture::makeDir(work);
        const QString itemPath = m_root + QStringLiteral("/DerivedData/Shop abc");
        Fixture::writeFile(itemPath + QStringLiteral("/Build/log.txt"), QByteArray("built"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        const QString dataHome =
            withXdgDataHome ? home + QStringLiteral("/xdg-data") : home + QStringLiteral("/.local/share");
        if (withXdgDataHome)
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        else
            env.remove(QStringLiteral("XDG_DATA_HOME"));
        QVERIFY(!QFileInfo::exists(dataHome));

        QProcess child;
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(work);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag), itemPath});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(child.readAllStandardOutput().isEmpty(), "a successful move prints nothing");

        const QString trash = dataHome + QStringLiteral("/Trash");
        QVERIFY(!QFileInfo::exists(itemPath));
        const QString trashed = trashedEntry(trash, QStringLiteral("Shop abc"));
        QVERIFY2(!trashed.isEmpty(), qPrintable(trash));
        QFile log(trashed + QStringLiteral("/Build/log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("built"));

        QFile info(trash + QStringLiteral("/info/") + QFileInfo(trashed).fileName() + QStringLiteral(".trashinfo"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        const QByteArray infoText = info.readAll();
        QVERIFY(infoText.startsWith("[Trash Info]"));
        QVERIFY2(infoText.contains("Path=" + QUrl::toPercentEncoding(itemPath, "/")), infoText.constData());
        QVERIFY(infoText.contains("DeletionDate="));

        // Never into the working folder, the way a naive implementation would.
        QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // A trash tool of the desktop sees it and could restore it.
        const QString trashList = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
        if (trashList.isEmpty())
            QSKIP("trash-list (trash-cli) is not installed; the trash was checked by hand above");
        QProcess lister;
        lister.setProcessEnvironment(env);
        lister.start(trashList, {});
        QVERIFY(lister.waitForFinished(60000));
        QVERIFY2(QString::fromUtf8(lister.readAllStandardOutput()).contains(QLatin1Char(' ') + itemPath),
                 "trash-list does not show the item");
    }

    // Names are bytes: a name that is not UTF-8, or one with spaces, markup
    // or a line break, reaches the Trash as it is, and its info file holds
    // the exact path (percent-encoded) and the time of the move.
    void moveToTrashKeepsExactNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("Tiny-def");
        QTest::newRow("spaces and markup") << QByteArray("<b>Shop & co");
        QTest::newRow("UTF-8 letters") << QByteArray("Caf\xc3\xa9 \xe2\x80\x94 build");
        QTest::newRow("percent and line break") << QByteArray("100%\nsure");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9-\xff");
    }
    void moveToTrashKeepsExactNames()
    {
        QFETCH(QByteArray, name);
        const QByteArray parent = PathCodec::encode(m_root);
        const QByteArray itemBytes = parent + '/' + name;
        QVERIFY(::mkdir(itemBytes.constData(), 0755) == 0);
        const QString path = PathCodec::decode(itemBytes);

        const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        const auto moved = trashNow(path);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(path));
        const QByteArray trash = PathCodec::encode(homeTrash());
        const QByteArray trashedBytes = trash + "/files/" + name;
        struct stat st{};
        QVERIFY2(::lstat(trashedBytes.constData(), &st) == 0 && S_ISDIR(st.st_mode), trashedBytes.constData());

        const TrashInfo info = readInfo(trash + "/info/" + name + ".trashinfo");
        QVERIFY2(info.complete, readBytes(trash + "/info/" + name + ".trashinfo").constData());
        QCOMPARE(info.path, itemBytes);
        QVERIFY2(info.deletionDate >= before && info.deletionDate <= after, qPrintable(info.deletionDate.toString()));

        // trash-list shows names that are not UTF-8 with replacement characters.
        if (QString::fromUtf8(name).toUtf8() != name)
            return;
        const auto listed = trashList();
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed; the info file was checked above");
        QVERIFY2(listed->out.contains(QLatin1Char(' ') + path), qPrintable(listed->out + listed->err));
    }

    // A link is trashed as a link: what it points to stays where it is.
    void linkItemMovesOnlyTheLink()
    {
        const QString target = m_root + QStringLiteral("/Real");
        const QString link = m_root + QStringLiteral("/Link-to-real");
        Fixture::writeFile(target + QStringLiteral("/data"), QByteArray("precious"));
        QVERIFY(QFile::link(target, link));

        const auto moved = trashNow(link);
        QVERIFY(moved.has_value());
        QVERIFY(!exists(link));
        const QString trashed = trashedEntry(homeTrash(), QStringLiteral("Link-to-real"));
        QVERIFY(QFileInfo(trashed).isSymLink());
        QFile data(target + QStringLiteral("/data"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readAll(), QByteArray("precious"));
    }

    // A folder's inode number, freed when it is removed, is often given to
    // the link made in its place next: device and inode then match what was
    // analysed, and only the type shows that the object is another one. A
    // type not recorded (a plan file keeps none) leaves the number to decide.
    void objectOfAnotherTypeIsNotMoved_data()
    {
        QTest::addColumn<int>("analysedKind");
        QTest::addColumn<bool>("moves");
        QTest::newRow("analysed as the link it is") << int(S_IFLNK) << true;
        QTest::newRow("analysed as a folder") << int(S_IFDIR) << false;
        QTest::newRow("analysed as a file") << int(S_IFREG) << false;
        QTest::newRow("type not recorded") << 0 << true;
    }
    void objectOfAnotherTypeIsNotMoved()
    {
        QFETCH(int, analysedKind);
        QFETCH(bool, moves);
        const QString target = m_root + QStringLiteral("/Elsewhere");
        const QString link = m_root + QStringLiteral("/Shop-1");
        Fixture::makeDir(target);
        QVERIFY(QFile::link(target, link));
        FileIdentity analysed = identityOf(link).value();
        analysed.kind = quint32(analysedKind);

        const auto moved = moveToTrash(link, analysed, m_root);
        QCOMPARE(moved.has_value(), moves);
        QCOMPARE(QFileInfo(link).isSymLink(), !moves);
        if (!moves) {
            QCOMPARE(moved.error().code, ESTALE);
            QVERIFY2(moved.error().description.contains(QLatin1String("changed since it was analysed")),
                     qPrintable(moved.error().description));
            QVERIFY(!QDir(homeTrash() + QStringLiteral("/files")).exists()
                    || QDir(homeTrash() + QStringLiteral("/files")).isEmpty());
        }
        QVERIFY(QFileInfo(target).isDir());
    }
    // The outcomes of a successful move on the analysis.
    void trashRemovesTheItemFromItsListAndGroup()
    {
        const QString a = m_root + QStringLiteral("/a"), b = m_root + QStringLiteral("/b"),
                      c = m_root + QStringLiteral("/c"), d = m_root + QStringLiteral("/d");
        for (const auto &p : {a, b, c, d})
            Fixture::makeDir(p);
        Defaults defaults(m_root + QStringLiteral("/defaults.json"));
        AppData appData(defaults);
        Analysis &analysis = *appData.deviceSupport();
        analysis.setItemsCount(5);
        analysis.addItem(Items::onDisk(a, 3, QStringLiteral("x")));
        analysis.addItem(Items::onDisk(c, 7, QStringLiteral("y")));
        analysis.addItem(Items::onDisk(b, 6, QStringLiteral("x")));
        analysis.addItem(Items::onDisk(d, 1));
        analysis.countFailedItem();
        appData.setSelectedGroup(&analysis);
        // Groups are still in the order of a running scan (x before y, a before b).
        ResultsTableView view(analysis);
        QSignalSpy appDataChanges(&appData, &AppData::changed);
        QSignalSpy changes(&analysis, &Analysis::changed);

        view.trashItem(a);
        QVERIFY(!QFileInfo::exists(a));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(names(analysis.items()), (QStringList{"c", "b", "d"}));
        QCOMPARE(analysis.totalSize(), 14u);
        QCOMPARE(describeGroups(analysis), (QStringList{"x 6: b", "y 7: c"}));
        QCOMPARE(analysis.itemsCount(), 5);
        QCOMPARE(analysis.analyzedCount(), 5);

        // The last item of a group: the group stays, empty, at 0 and in place.
        view.trashItem(c);
        QCOMPARE(names(analysis.items()), (QStringList{"b", "d"}));
        QCOMPARE(analysis.totalSize(), 7u);
        QCOMPARE(describeGroups(analysis), (QStringList{"x 6: b", "y 0: "}));

        // Without a label: the list and the total only.
        view.trashItem(d);
        QCOMPARE(names(analysis.items()), QStringList{"b"});
        QCOMPARE(analysis.totalSize(), 6u);
        QCOMPARE(describeGroups(analysis), (QStringList{"x 6: b", "y 0: "}));

        QCOMPARE(analysis.itemsCount(), 5);
        QCOMPARE(analysis.analyzedCount(), 5);
        QCOMPARE(appDataChanges.count(), 0);
        QCOMPARE(appData.selectedGroup(), &analysis);

        // The list has followed: the emptied group keeps its header.
        QCOMPARE(view.model()->rowCount(), 3);
        QCOMPARE(view.model()->headerLabel(0), QStringLiteral("x"));
        QCOMPARE(view.model()->item(1)->displayName, QStringLiteral("b"));
        QCOMPARE(view.model()->headerLabel(2), QStringLiteral("y"));
    }

    // Two items with one path: only the first is taken from the list; the
    // group drops items by identity, so the second stays in its group.
    // Two groups with one label: only the first is updated.
    void duplicatePathsAndLabelsTouchOnlyTheFirst()
    {
        const QString p = m_root + QStringLiteral("/p");
        Fixture::makeDir(p);
        Analysis analysis(AnalysisGroup::derivedData);
        const AnalysisItem first = Items::onDisk(p, 5, QStringLiteral("x"));
        AnalysisItem second = Items::onDisk(p, 4, QStringLiteral("x"));
        second.displayName = QStringLiteral("p2");
        const AnalysisItem other = Items::onDisk(m_root + QStringLiteral("/q"), 2, QStringLiteral("x"));
        analysis.setItems({first, second, other});
        analysis.setTotalSize(11);
        analysis.setGroupedItems({AnalysisItemGroup{QStringLiteral("x"), 9, {first, second}},
                                  AnalysisItemGroup{QStringLiteral("x"), 7, {first, other}}});
        ResultsTableView view(analysis);

        view.trashItem(p);
        QCOMPARE(names(analysis.items()), (QStringList{"p2", "q"}));
        QCOMPARE(analysis.totalSize(), 6u);
        QCOMPARE(describeGroups(analysis), (QStringList{"x 4: p2", "x 7: p,q"}));
    }

    // Paths equal up to Unicode normalisation name the same item; nothing
    // else (a path not in the list) changes anything after the move.
    void pathsCompareNormalisationInsensitively()
    {
        const QString composed = m_root + QStringLiteral("/Caf\u00e9");
        const QString decomposed = m_root + QStringLiteral("/Cafe\u0301");
        Fixture::makeDir(composed);
        Analysis analysis(AnalysisGroup::derivedData);
        // Listed in one form, on disk in the other, as a file system that
        // normalises names reports it: one object under both spellings.
        AnalysisItem listed = Items::onDisk(decomposed, 8, QStringLiteral("Caf\u00e9"));
        listed.identity = identityOf(composed);
        analysis.addItem(listed);
        analysis.addItem(Items::onDisk(m_root + QStringLiteral("/other"), 1));
        ResultsTableView view(analysis);

        view.trashItem(composed);
        QVERIFY(!exists(composed));
        QCOMPARE(names(analysis.items()), QStringList{"other"});
        QCOMPARE(analysis.totalSize(), 1u);
        QCOMPARE(describeGroups(analysis), QStringList{QStringLiteral("Caf\u00e9 0: ")});

        // A path that was never analysed: nothing tells what may go, so it
        // stays, and the two lines say why.
        const QString stray = m_root + QStringLiteral("/stray");
        Fixture::makeDir(stray);
        const Snapshot before(analysis);
        ConsoleCapture console;
        view.trashItem(stray);
        QVERIFY(exists(stray));
        QVERIFY(Snapshot(analysis) == before);
        QCOMPARE(console.lines.size(), 2);
        QVERIFY2(console.lines[0].contains(QLatin1String("not among the analysed items")),
                 qPrintable(console.lines[0]));
    }

    // Two folders whose names differ only in normalisation are two items on
    // this file system: the one whose path matches byte for byte goes, and
    // only it leaves the list, whichever way it is pressed.
    void exactPathWinsOverNormalisedOne_data()
    {
        QTest::addColumn<bool>("trashComposed");
        QTest::addColumn<bool>("byRow");
        QTest::newRow("composed, by path") << true << false;
        QTest::newRow("decomposed, by path") << false << false;
        QTest::newRow("decomposed, by its row") << false << true;
    }
    void exactPathWinsOverNormalisedOne()
    {
        QFETCH(bool, trashComposed);
        QFETCH(bool, byRow);
        const QString composed = m_root + QStringLiteral("/Caf\u00e9-abc");
        const QString decomposed = m_root + QStringLiteral("/Cafe\u0301-abc");
        Fixture::writeFile(composed + QStringLiteral("/f"), 100000);
        Fixture::writeFile(decomposed + QStringLiteral("/f"), 10);
        Analysis analysis(AnalysisGroup::derivedData);
        // The large one first in the list, as the analysis orders them.
        analysis.addItem(Items::onDisk(composed, 100000));
        analysis.addItem(Items::onDisk(decomposed, 10));
        ResultsTableView view(analysis);
        const QString gone = trashComposed ? composed : decomposed;
        const QString kept = trashComposed ? decomposed : composed;

        if (byRow)
            view.pressButton(analysis.items().at(trashComposed ? 0 : 1), ItemRow::Button::trash);
        else
            view.trashItem(gone);
        QVERIFY(!exists(gone));
        QVERIFY(exists(kept + QStringLiteral("/f")));
        QCOMPARE(analysis.items().size(), 1);
        QCOMPARE(analysis.items().front().path, kept);
        QCOMPARE(analysis.totalSize(), trashComposed ? 10u : 100000u);
    }

    // An item gone before its button is pressed: two lines on standard
    // output, no change, the row stays, and the next press tries again.
    void vanishedItemFailsCleanlyAndCanBeRetried()
    {
        const QString path = m_root + QStringLiteral("/Gone-123");
        const QString away = m_root + QStringLiteral("/away");
        Fixture::makeDir(path);
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.setItemsCount(2);
        analysis.addItem(Items::onDisk(path, 40, QStringLiteral("x")));
        QVERIFY(QDir().rename(path, away));
        analysis.addItem(Items::onDisk(m_root + QStringLiteral("/kept"), 2, QStringLiteral("x")));
        ResultsTableView view(analysis);
        view.resize(600, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const Snapshot before(analysis);
        QSignalSpy changes(&analysis, &Analysis::changed);

        const QModelIndex row = view.model()->indexOfItem(analysis.items().front().id);
        QVERIFY(row.isValid());
        {
            ConsoleCapture console;
            QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, view.trashButtonRect(row).center());
            QCOMPARE(console.lines.size(), 2);
            QVERIFY(!console.lines[0].isEmpty());
            QVERIFY(!console.lines[0].contains(QLatin1String("Domain")));
            QVERIFY2(console.lines[1].startsWith(QLatin1String("Error Domain=POSIX Code=2 ")),
                     qPrintable(console.lines[1])); // ENOENT
            QVERIFY(console.lines[1].contains(path));
        }
        QCOMPARE(changes.count(), 0);
        QVERIFY(Snapshot(analysis) == before);
        QCoreApplication::processEvents();
        QCOMPARE(view.model()->indexOfItem(analysis.items().front().id), row);

        // The same folder back in its place.
        QVERIFY(QDir().rename(away, path));
        {
            ConsoleCapture console;
            QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, view.trashButtonRect(row).center());
            QCOMPARE(console.lines, QStringList());
        }
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!trashedEntry(homeTrash(), QStringLiteral("Gone-123")).isEmpty());
        QCOMPARE(names(analysis.items()), QStringList{"kept"});
        QCOMPARE(describeGroups(analysis), QStringList{"x 2: kept"});
    }

    // An analysed item moves only while it is the very object that was
    // measured: a build folders' folder swapped for a link (by the user, or
    // by the owner of a folder the administrator analysed), exchanged with
    // another folder or an item replaced between the analysis and the press
    // refuses the move, touches nothing, and says why. Real analysis, then
    // the change, then the press: the gap a race would hit, made certain.
    void changedItemsAreNotMoved_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("unprivileged"); // the user who moves is not root
        QTest::addColumn<QString>("reason");
        const QString changed = QStringLiteral("changed since it was analysed");
        const QString linkInside = QStringLiteral("DerivedData\u201D, a link inside the developer folder");
        QTest::newRow("nothing changed: both move") << int(Change::none) << false << QString();
        QTest::newRow("folder swapped for a link") << int(Change::folderSwappedForLink) << false << linkInside;
        QTest::newRow("folder swapped for a link, unprivileged")
            << int(Change::folderSwappedForLink) << true << linkInside;
        QTest::newRow("folder exchanged with another") << int(Change::folderExchanged) << false << changed;
        QTest::newRow("item replaced") << int(Change::itemReplaced) << false << changed;
        QTest::newRow("as root, the owner swaps in a link") << int(Change::ownerSwapsInLink) << false << linkInside;
        QTest::newRow("as root, the owner's link was there before")
            << int(Change::ownerPlantedLinkBefore) << false << linkInside;
        QTest::newRow("developer folder behind a link of ours: both move")
            << int(Change::behindOwnLink) << false << QString();
        QTest::newRow("as root, developer folder behind another user's link")
            << int(Change::behindOthersLink) << false << QStringLiteral("a link that belongs to another user");
    }
    void changedItemsAreNotMoved()
    {
        QFETCH(int, change);
        QFETCH(bool, unprivileged);
        QFETCH(QString, reason);
        const Change what = Change(change);
        const bool ownerIsOther = what == Change::ownerSwapsInLink || what == Change::ownerPlantedLinkBefore
                                  || what == Change::behindOthersLink;
        if (ownerIsOther && !Fixture::canDropPrivileges())
            QSKIP("acting as another user needs root");
        // Not root already: this process is the unprivileged user.
        if (!Fixture::canDropPrivileges())
            unprivileged = false;
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString developer = dir.filePath(QStringLiteral("Dev"));
        const QString derived = developer + QStringLiteral("/Xcode/DerivedData");
        const QString other = dir.filePath(QStringLiteral("Other"));
        const QStringList names{QStringLiteral("Shop-1"), QStringLiteral("Tiny-2")};
        for (const QString &name : names) {
            Fixture::writeFile(derived + QLatin1Char('/') + name + QStringLiteral("/f"), 4000);
            Fixture::writeFile(other + QLatin1Char('/') + name + QStringLiteral("/marker"), QByteArray("not yours"));
        }
        const QString data = dir.filePath(QStringLiteral("data"));
        Fixture::makeDir(data);
        const auto chownTree = [](const QString &path) {
            QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            bool ok = ::lchown(bytesOf(path).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId) == 0;
            while (it.hasNext())
                ok = ::lchown(bytesOf(it.next()).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId) == 0
                     && ok;
            return ok;
        };
        if (unprivileged)
            QVERIFY(chownTree(dir.path()));
        if (ownerIsOther) {
            QVERIFY(chownTree(developer));
            QVERIFY(::chmod(bytesOf(other).constData(), 0700) == 0); // root's own, out of the owner's reach
        }
        const QString moved = derived + QStringLiteral(".before");
        // The owner's own hands: as that user when the developer folder is theirs.
        const auto asOwner = [&](const std::function<int()> &fn) {
            return ownerIsOther ? Fixture::runUnprivileged(fn) : fn();
        };
        const auto swapForLink = [&] {
            return ::rename(bytesOf(derived).constData(), bytesOf(moved).constData()) == 0
                           && ::symlink(bytesOf(other).constData(), bytesOf(derived).constData()) == 0
                       ? 0
                       : 1;
        };
        if (what == Change::ownerPlantedLinkBefore)
            QCOMPARE(asOwner(swapForLink), 0);
        // The developer folder as named: through a link to its parent.
        QString named = developer;
        if (what == Change::behindOwnLink || what == Change::behindOthersLink) {
            named = dir.filePath(QStringLiteral("Alias/Dev"));
            const QByteArray alias = bytesOf(dir.filePath(QStringLiteral("Alias")));
            QVERIFY(::symlink(bytesOf(dir.path()).constData(), alias.constData()) == 0);
            if (what == Change::behindOthersLink)
                QVERIFY(::lchown(alias.constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId) == 0);
        }

        Defaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        AppData analysed(defaults);
        analysed.setDeveloperPath(named);
        QTRY_VERIFY(analysed.isAnalyzed());
        Analysis &builds = *analysed.derivedData();
        QCOMPARE(builds.items().size(), 2);

        switch (what) {
        case Change::none:
        case Change::ownerPlantedLinkBefore:
        case Change::behindOwnLink:
        case Change::behindOthersLink:
            break;
        case Change::folderSwappedForLink:
        case Change::ownerSwapsInLink:
            QCOMPARE(asOwner(swapForLink), 0);
            break;
        case Change::folderExchanged:
            QVERIFY(::renameat2(AT_FDCWD, bytesOf(derived).constData(), AT_FDCWD, bytesOf(other).constData(),
                                RENAME_EXCHANGE)
                    == 0);
            break;
        case Change::itemReplaced:
            QVERIFY(QDir().rename(derived + QStringLiteral("/Shop-1"), derived + QStringLiteral("/Shop-1.old")));
            QVERIFY(QDir().rename(derived + QStringLiteral("/Tiny-2"), derived + QStringLiteral("/Tiny-2.old")));
            for (const QString &name : names)
                Fixture::writeFile(derived + QLatin1Char('/') + name + QStringLiteral("/marker"),
                                   QByteArray("not yours"));
            break;
        }

        // Every item pressed in turn, through the window's path.
        qputenv("XDG_DATA_HOME", bytesOf(data));
        const QList<AnalysisItem> items = builds.items();
        const auto pressAll = [&]() -> int {
            ConsoleCapture console;
            ResultsTableView view(builds);
            for (const AnalysisItem &item : items)
                view.pressButton(item, ItemRow::Button::trash);
            if (reason.isEmpty())
                return console.lines.isEmpty() && builds.items().isEmpty() ? 0 : 1;
            if (console.lines.size() != 2 * items.size() || builds.items() != items)
                return 2;
            for (qsizetype i = 0; i < console.lines.size(); i += 2) {
                if (!console.lines[i].contains(reason))
                    return 3;
            }
            return 0;
        };
        QCOMPARE(unprivileged ? Fixture::runUnprivileged(pressAll) : pressAll(), 0);

        const QList<QByteArray> trashed = entriesOf(bytesOf(data) + "/Trash/files");
        if (reason.isEmpty()) {
            QCOMPARE(trashed, (QList<QByteArray>{"Shop-1", "Tiny-2"}));
            return;
        }
        // Nothing moved: the other folder's entries are all there, nothing is in the Trash.
        QCOMPARE(trashed, QList<QByteArray>());
        QCOMPARE(entriesOf(bytesOf(data) + "/Trash/info"), QList<QByteArray>());
        for (const QString &name : names) {
            const QByteArray marker = bytesOf(other + QLatin1Char('/') + name + QStringLiteral("/marker"));
            const QByteArray exchanged = bytesOf(derived + QLatin1Char('/') + name + QStringLiteral("/marker"));
            QCOMPARE(readBytes(what == Change::folderExchanged ? exchanged : marker), QByteArray("not yours"));
        }
    }

    // An item whose object could not be looked at when it was analysed is
    // never moved: nothing says what may go.
    void unidentifiedItemIsNotMoved()
    {
        const QString path = m_root + QStringLiteral("/Unknown-1");
        Fixture::writeFile(path + QStringLiteral("/f"), 10);
        Analysis analysis(AnalysisGroup::derivedData);
        AnalysisItem unknown = Items::onDisk(path, 10);
        unknown.identity.reset();
        analysis.addItem(unknown);
        TrashService trash;
        const auto moved = trash.moveItem(analysis, unknown);
        QVERIFY(!moved.has_value());
        QVERIFY2(moved.error().description.contains(QLatin1String("could not be looked at when it was analysed")),
                 qPrintable(moved.error().description));
        QVERIFY(exists(path + QStringLiteral("/f")));
        QCOMPARE(analysis.items().size(), 1);
        QVERIFY(!trash.canUndo());
    }

    // An item on another file system goes to that file system's own
    // top-directory trash (an ext2 image on a loop device, root only); on a
    // system mount such as the tmpfs at /dev/shm, which has no trash, the
    // move fails and nothing moves or changes. Never copied to the home trash.
    void itemOnAnotherFileSystem_data()
    {
        QTest::addColumn<bool>("onImage");
        QTest::newRow("tmpfs at /dev/shm") << false;
        QTest::newRow("ext2 image on a loop device") << true;
    }
    void itemOnAnotherFileSystem()
    {
        QFETCH(bool, onImage);
        QString top;
        std::optional<QTemporaryDir> shmDir;
        std::optional<TestMount> image;
        QString folder;
        if (onImage) {
            if (const QString whyNot = TestMount::mountExt2Image(image, m_root); !whyNot.isEmpty())
                QSKIP(qPrintable(whyNot));
            top = folder = image->mountPoint();
        } else {
            top = QStringLiteral("/dev/shm");
            struct stat shmStat{}, homeStat{};
            if (::stat("/dev/shm", &shmStat) != 0
                || ::stat(QFile::encodeName(QDir::homePath()).constData(), &homeStat) != 0)
                QSKIP("no /dev/shm here");
            if (shmStat.st_dev == homeStat.st_dev)
                QSKIP("/dev/shm is on the same file system as the home folder here");
            shmDir.emplace(top + QStringLiteral("/brushwick-trash-XXXXXX"));
            if (!shmDir->isValid())
                QSKIP("cannot write to /dev/shm");
            folder = shmDir->path();
        }
        const QString path = folder + QStringLiteral("/Archive-1");
        Fixture::writeFile(path + QStringLiteral("/data"), QByteArray("keep me"));
        Analysis analysis(AnalysisGroup::archives);
        analysis.addItem(Items::onDisk(path, 7, QStringLiteral("2023-05-01")));
        ResultsTableView view(analysis);
        const Snapshot before(analysis);

        const QString topTrash = top + QStringLiteral("/.Trash-") + QString::number(::geteuid());
        const bool hadTopTrash = exists(topTrash);
        ConsoleCapture console;
        view.trashItem(path);
        if (!onImage) {
            // Refused: two lines, the item whole and in the list, and no
            // trash folder made on the system mount.
            QCOMPARE(console.lines.size(), 2);
            QVERIFY2(console.lines[1].startsWith(QLatin1String("Error Domain=POSIX Code=95 ")),
                     qPrintable(console.lines[1])); // ENOTSUP
            QFile data(path + QStringLiteral("/data"));
            QVERIFY(data.open(QIODevice::ReadOnly));
            QCOMPARE(data.readAll(), QByteArray("keep me"));
            QVERIFY(Snapshot(analysis) == before);
            QCOMPARE(exists(topTrash), hadTopTrash);
            return;
        }
        QCOMPARE(console.lines, QStringList());
        const QString trashed = trashedEntry(topTrash, QStringLiteral("Archive-1"));
        QVERIFY2(!trashed.isEmpty(), "reported moved, but the item is not in the trash");
        QFile data(trashed + QStringLiteral("/data"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readAll(), QByteArray("keep me"));
        QVERIFY(analysis.items().isEmpty());
        QCOMPARE(analysis.totalSize(), 0u);
        QVERIFY(QFileInfo::exists(topTrash + QStringLiteral("/info/") + QFileInfo(trashed).fileName()
                                  + QStringLiteral(".trashinfo")));
    }

    // A full file system: the info file cannot be written, so the item is
    // not moved at all. It stays where it was, whole and in the list, with
    // no empty or partial .trashinfo left behind that a trash tool would
    // choke on; once there is room again the same button works. The trash
    // folders exist beforehand, so the info file itself can be made and only
    // its content fails, which is where the move used to go ahead anyway.
    void fullFileSystemLeavesTheItemInPlace_data()
    {
        QTest::addColumn<bool>("homeTrashOnTmpfs");
        QTest::newRow("home trash on a full tmpfs") << true;
        QTest::newRow("top-directory trash of a full ext2 image") << false;
    }
    void fullFileSystemLeavesTheItemInPlace()
    {
        QFETCH(bool, homeTrashOnTmpfs);
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        TestMount mount(m_root, homeTrashOnTmpfs ? TestMount::Kind::smallTmpfs : TestMount::Kind::ext2Image);
        if (!mount.isMounted())
            QSKIP("cannot mount a small file system here (tmpfs, or mke2fs and loop devices)");
        const QString top = mount.mountPoint();
        QString trash;
        if (homeTrashOnTmpfs) {
            qputenv("XDG_DATA_HOME", bytesOf(top + QStringLiteral("/data")));
            trash = homeTrash();
        } else {
            trash = top + QStringLiteral("/.Trash-") + QString::number(::geteuid());
        }
        Fixture::makeDir(trash + QStringLiteral("/files"));
        Fixture::makeDir(trash + QStringLiteral("/info"));
        const QString path = top + QStringLiteral("/work/Build-1");
        Fixture::writeFile(path + QStringLiteral("/data"), QByteArray("keep me"));
        QVERIFY(fillFileSystem(bytesOf(top)));

        Analysis analysis(AnalysisGroup::derivedData);
        analysis.addItem(Items::onDisk(path, 7, QStringLiteral("x")));
        ResultsTableView view(analysis);
        const Snapshot before(analysis);
        {
            ConsoleCapture console;
            view.trashItem(path);
            QCOMPARE(console.lines.size(), 2);
            QVERIFY2(console.lines[1].startsWith(QLatin1String("Error Domain=POSIX Code=28 ")),
                     qPrintable(console.lines[1])); // ENOSPC
            QVERIFY(console.lines[1].contains(path));
        }
        QVERIFY(Snapshot(analysis) == before);
        QFile data(path + QStringLiteral("/data"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readAll(), QByteArray("keep me"));
        data.close();
        QCOMPARE(entriesOf(bytesOf(trash + QStringLiteral("/info"))), QList<QByteArray>());
        QCOMPARE(entriesOf(bytesOf(trash + QStringLiteral("/files"))), QList<QByteArray>());
        if (const auto listed = trashList()) {
            QVERIFY2(!listed->out.contains(QLatin1String("Build-1")), qPrintable(listed->out));
            QVERIFY2(!listed->err.contains(QLatin1String("Parse Error")), qPrintable(listed->err));
        }

        emptyFileSystem(bytesOf(top));
        {
            ConsoleCapture console;
            view.trashItem(path);
            QCOMPARE(console.lines, QStringList());
        }
        QVERIFY(!exists(path));
        QVERIFY(analysis.items().isEmpty());
        const auto infos = infosOf(bytesOf(trash));
        QCOMPARE(infos.keys(), QList<QByteArray>{"Build-1"});
        QVERIFY(infos.first().complete);
        QCOMPARE(infos.first().path, homeTrashOnTmpfs ? bytesOf(path) : QByteArray("work/Build-1"));
    }

    // A name whose info file name (name + ".trashinfo") would be longer than
    // a file name may be goes into the Trash under a shortened name, cut
    // between characters and keeping its extension; the info file keeps the
    // real path, which is what trash tools show and restore to.
    void longNamesAreShortenedInTheTrash_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<bool>("onImage");
        QTest::newRow("245 bytes, kept whole") << QByteArray(245, 'a') << QByteArray() << false;
        QTest::newRow("246 bytes") << QByteArray(246, 'b') << QByteArray() << false;
        QTest::newRow("250 bytes") << QByteArray(250, 'b') << QByteArray() << false;
        QTest::newRow("255 bytes") << QByteArray(255, 'b') << QByteArray() << false;
        QByteArray accents;
        for (int i = 0; i < 127; ++i)
            accents += "\xc3\xa9"; // é, two bytes: a cut at 245 would split one
        QTest::newRow("254 bytes of two-byte letters") << accents << QByteArray() << false;
        QTest::newRow("255 bytes with an extension")
            << QByteArray(248, 'c') + ".tar.gz" << QByteArray(".tar.gz") << false;
        QTest::newRow("250 bytes on a top-directory trash") << QByteArray(250, 'd') << QByteArray() << true;
    }
    void longNamesAreShortenedInTheTrash()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, extension);
        QFETCH(bool, onImage);
        std::optional<TestMount> image;
        QString folder = m_root + QStringLiteral("/DerivedData");
        QByteArray trash = bytesOf(homeTrash());
        if (onImage) {
            if (const QString whyNot = TestMount::mountExt2Image(image, m_root); !whyNot.isEmpty())
                QSKIP(qPrintable(whyNot));
            folder = image->mountPoint() + QStringLiteral("/DerivedData");
            trash = bytesOf(image->mountPoint()) + "/.Trash-" + QByteArray::number(::geteuid());
        }
        const QByteArray itemBytes = bytesOf(folder) + '/' + name;
        QVERIFY(makeMarkedFolder(itemBytes, "long"));
        const QString path = PathCodec::decode(itemBytes);

        const auto moved = trashNow(path);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(path));

        const QList<QByteArray> files = entriesOf(trash + "/files");
        QCOMPARE(files.size(), 1);
        const QByteArray &trashed = files.front();
        QVERIFY2(trashed.size() + qsizetype(sizeof ".trashinfo" - 1) <= 255, trashed.constData());
        if (name.size() <= 245)
            QCOMPARE(trashed, name);
        QCOMPARE(QString::fromUtf8(trashed).toUtf8(), trashed); // not cut inside a character
        QVERIFY(trashed.endsWith(extension));
        QVERIFY(name.startsWith(trashed.chopped(extension.size())));
        QCOMPARE(readBytes(trash + "/files/" + trashed + "/marker"), QByteArray("long"));

        const auto infos = infosOf(trash);
        QCOMPARE(infos.keys(), QList<QByteArray>{trashed});
        QVERIFY(infos.first().complete);
        QCOMPARE(infos.first().path, onImage ? "DerivedData/" + name : itemBytes);

        const auto listed = trashList();
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed; the info file was checked above");
        QVERIFY2(listed->out.contains(QLatin1Char(' ') + path + QLatin1Char('\n')),
                 qPrintable(listed->out + listed->err));
    }

    // A name already taken in the Trash, by an earlier item, by a stray
    // entry or by a stray info file, is never reused: the new item gets a
    // name of its own and nothing there is replaced or changed.
    void nameClashesGetNamesOfTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("occupant");
        QTest::newRow("an item trashed before")
            << QByteArray("Build") << QByteArray("Build") << int(Occupant::trashedItem);
        QTest::newRow("an item with an extension trashed before")
            << QByteArray("log.tar.gz") << QByteArray("log.tar.gz") << int(Occupant::trashedItem);
        QTest::newRow("an entry without an info file")
            << QByteArray("Build") << QByteArray("Build") << int(Occupant::entryOnly);
        QTest::newRow("an info file without an entry")
            << QByteArray("Build") << QByteArray("Build") << int(Occupant::infoOnly);
        QTest::newRow("long names alike in their first 245 bytes")
            << QByteArray(245, 'e') + "1234567890" << QByteArray(245, 'e') + "abcdefghij" << int(Occupant::trashedItem);
    }
    void nameClashesGetNamesOfTheirOwn()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, occupant);
        const QByteArray root = bytesOf(m_root);
        const QByteArray trash = bytesOf(homeTrash());
        const QByteArray strayInfo = "[Trash Info]\nPath=/elsewhere\nDeletionDate=2020-01-01T00:00:00\n";
        switch (Occupant(occupant)) {
        case Occupant::trashedItem: {
            QVERIFY(makeMarkedFolder(root + "/one/" + first, "first"));
            const auto moved = trashNow(PathCodec::decode(root + "/one/" + first));
            QVERIFY(moved.has_value());
            break;
        }
        case Occupant::entryOnly:
            QVERIFY(QDir().mkpath(PathCodec::decode(trash + "/info")));
            QVERIFY(makeMarkedFolder(trash + "/files/" + first, "stray"));
            break;
        case Occupant::infoOnly:
            QVERIFY(QDir().mkpath(PathCodec::decode(trash + "/files")));
            QVERIFY(QDir().mkpath(PathCodec::decode(trash + "/info")));
            QVERIFY(writeBytes(trash + "/info/" + first + ".trashinfo", strayInfo));
            break;
        }
        const auto filesBefore = entriesOf(trash + "/files");
        const auto infosBefore = entriesOf(trash + "/info");

        const QByteArray secondPath = root + "/two/" + second;
        QVERIFY(makeMarkedFolder(secondPath, "second"));
        const auto moved = trashNow(PathCodec::decode(secondPath));
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(PathCodec::decode(secondPath)));

        // One entry and one info file more, and the second's info names it.
        const auto files = entriesOf(trash + "/files");
        const auto infoNames = entriesOf(trash + "/info");
        QCOMPARE(files.size(), filesBefore.size() + 1);
        QCOMPARE(infoNames.size(), infosBefore.size() + 1);
        for (const QByteArray &name : filesBefore)
            QVERIFY(files.contains(name));
        const auto infos = infosOf(trash);
        QByteArray secondEntry;
        for (auto it = infos.cbegin(); it != infos.cend(); ++it) {
            if (it->path == secondPath)
                secondEntry = it.key();
        }
        QVERIFY(!secondEntry.isEmpty());
        QVERIFY(infos[secondEntry].complete);
        QVERIFY(!filesBefore.contains(secondEntry));
        QVERIFY(!infosBefore.contains(secondEntry + ".trashinfo"));
        QCOMPARE(readBytes(trash + "/files/" + secondEntry + "/marker"), QByteArray("second"));

        // What was there is as it was.
        switch (Occupant(occupant)) {
        case Occupant::trashedItem: {
            QByteArray firstEntry;
            for (auto it = infos.cbegin(); it != infos.cend(); ++it) {
                if (it->path == root + "/one/" + first)
                    firstEntry = it.key();
            }
            QVERIFY(!firstEntry.isEmpty());
            QCOMPARE(readBytes(trash + "/files/" + firstEntry + "/marker"), QByteArray("first"));
            break;
        }
        case Occupant::entryOnly:
            QCOMPARE(readBytes(trash + "/files/" + first + "/marker"), QByteArray("stray"));
            break;
        case Occupant::infoOnly:
            QCOMPARE(readBytes(trash + "/info/" + first + ".trashinfo"), strayInfo);
            break;
        }
    }

    // Paths that do not plainly name one item are refused before anything
    // is looked at: what a careless reading would trash stays.
    void unplainPathsAreRefused_data()
    {
        QTest::addColumn<QString>("relativePath"); // "" for the root folder
        QTest::addColumn<bool>("relativeToRoot");
        QTest::newRow("NUL after a real name") << QStringLiteral("Keep") + QChar(0) + QStringLiteral("x") << true;
        QTest::newRow("relative path") << QStringLiteral("Keep") << false;
        QTest::newRow("up a folder") << QStringLiteral("Sub/../Keep") << true;
        QTest::newRow("the root folder") << QString() << false;
    }
    void unplainPathsAreRefused()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, relativeToRoot);
        Fixture::writeFile(m_root + QStringLiteral("/Keep/data"), QByteArray("keep me"));
        Fixture::makeDir(m_root + QStringLiteral("/Sub"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_root));
        const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
        const QString path = relativeToRoot ? m_root + QLatin1Char('/') + relativePath
                                            : (relativePath.isEmpty() ? QStringLiteral("/") : relativePath);

        const auto moved = trashNow(path);
        QVERIFY(!moved.has_value());
        QVERIFY2(moved.error().fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=22 ")),
                 qPrintable(moved.error().fullDescription)); // EINVAL
        QVERIFY(!moved.error().description.isEmpty());
        QVERIFY(exists(m_root + QStringLiteral("/Keep/data")));
        QVERIFY(!QFileInfo::exists(homeTrash()));
    }

    // The home trash is used only when it is a folder of ours: a link there
    // of someone else's could send items anywhere, so the move is refused,
    // with the true reason, and nothing is made where the link points. A link
    // of ours to a folder of ours on the same file system is taken, as other
    // Trash tools take it; inside it, files/ and info/ must be real folders.
    void unsafeHomeTrashIsNotUsed_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Trash is a link of someone else's")
            << int(Unsafe::trashIsLink) << "is a link that belongs to someone else";
        QTest::newRow("Trash a link of ours to someone else's folder")
            << int(Unsafe::trashIsOwnLinkToOthers) << "belongs to someone else";
        QTest::newRow("Trash/files is a link") << int(Unsafe::filesIsLink) << "files\u201D is a link";
        QTest::newRow("Trash/info is a file") << int(Unsafe::infoIsFile) << "info\u201D is not a folder";
        QTest::newRow("Trash belongs to someone else") << int(Unsafe::trashOwnedByOther) << "belongs to someone else";
    }
    void unsafeHomeTrashIsNotUsed()
    {
        QFETCH(int, setup);
        QFETCH(QString, reason);
        const QString trash = homeTrash();
        const QString elsewhere = m_root + QStringLiteral("/elsewhere");
        Fixture::makeDir(elsewhere);
        const auto giveAway = [](const QString &path, bool link) {
            const int given =
                link ? ::lchown(bytesOf(path).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId)
                     : ::chown(bytesOf(path).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId);
            return given == 0;
        };
        switch (Unsafe(setup)) {
        case Unsafe::trashIsLink:
            if (::geteuid() != 0)
                QSKIP("giving a link to another user needs root");
            Fixture::makeDir(QFileInfo(trash).path());
            QVERIFY(QFile::link(elsewhere, trash));
            QVERIFY(giveAway(trash, true));
            break;
        case Unsafe::trashIsOwnLinkToOthers:
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            Fixture::makeDir(QFileInfo(trash).path());
            QVERIFY(QFile::link(elsewhere, trash));
            QVERIFY(giveAway(elsewhere, false));
            break;
        case Unsafe::filesIsLink:
            Fixture::makeDir(trash + QStringLiteral("/info"));
            QVERIFY(QFile::link(elsewhere, trash + QStringLiteral("/files")));
            break;
        case Unsafe::infoIsFile:
            Fixture::makeDir(trash + QStringLiteral("/files"));
            Fixture::writeFile(trash + QStringLiteral("/info"), QByteArray("not a folder"));
            break;
        case Unsafe::trashOwnedByOther:
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            Fixture::makeDir(trash);
            QVERIFY(giveAway(trash, false));
            break;
        }
        const QString path = m_root + QStringLiteral("/Build-2");
        Fixture::writeFile(path + QStringLiteral("/data"), QByteArray("keep me"));

        const auto moved = trashNow(path);
        QVERIFY(!moved.has_value());
        QVERIFY(moved.error().fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=")));
        QVERIFY2(moved.error().description.contains(reason), qPrintable(moved.error().description));
        QVERIFY(exists(path + QStringLiteral("/data")));
        QCOMPARE(entriesOf(bytesOf(elsewhere)), QList<QByteArray>());
    }

    // ~/.local/share/Trash a link of ours to a folder of ours on the same
    // file system: the item lands there, restorable.
    void homeTrashMayBeALinkOfOurs()
    {
        const QString trash = homeTrash();
        const QString elsewhere = m_root + QStringLiteral("/TrashKeptHere");
        Fixture::makeDir(elsewhere);
        Fixture::makeDir(QFileInfo(trash).path());
        QVERIFY(QFile::link(elsewhere, trash));
        const QString path = m_root + QStringLiteral("/Build-3");
        Fixture::writeFile(path + QStringLiteral("/data"), QByteArray("moved"));

        const auto moved = trashNow(path);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().description));
        QVERIFY(!exists(path));
        QCOMPARE(readBytes(bytesOf(elsewhere) + "/files/Build-3/data"), QByteArray("moved"));
        const TrashInfo info = readInfo(bytesOf(elsewhere) + "/info/Build-3.trashinfo");
        QVERIFY(info.complete);
        QCOMPARE(info.path, bytesOf(path));
    }

    // The trash of another file system: $top/.Trash/$uid when $top/.Trash is
    // a real folder with the sticky bit, else $top/.Trash-$uid, each only
    // when it is a real folder of ours. The info file holds the path from the
    // top, so it still holds when the file system is mounted elsewhere.
    void topDirectoryTrashIsChosenWithCare_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("expectedTrash"); // from the top; empty: refused
        const QString uid = QString::number(::geteuid());
        const QString shared = QStringLiteral(".Trash/") + uid;
        const QString own = QStringLiteral(".Trash-") + uid;
        QTest::newRow("nothing there yet") << int(TopSetup::nothing) << own;
        QTest::newRow("sticky .Trash") << int(TopSetup::stickyShared) << shared;
        QTest::newRow(".Trash without the sticky bit") << int(TopSetup::sharedNotSticky) << own;
        QTest::newRow(".Trash a link to a sticky folder") << int(TopSetup::sharedIsLink) << own;
        QTest::newRow("sticky .Trash whose user folder is someone else's")
            << int(TopSetup::sharedUserFolderOfOther) << own;
        QTest::newRow(".Trash-uid a link") << int(TopSetup::ownIsLink) << QString();
        QTest::newRow(".Trash-uid someone else's") << int(TopSetup::ownOfOther) << QString();
    }
    void topDirectoryTrashIsChosenWithCare()
    {
        QFETCH(int, setup);
        QFETCH(QString, expectedTrash);
        std::optional<TestMount> mounted;
        if (const QString whyNot = TestMount::mountExt2Image(mounted, m_root); !whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        TestMount &image = *mounted;
        const QByteArray top = bytesOf(image.mountPoint());
        const QByteArray uid = QByteArray::number(::geteuid());
        const QByteArray elsewhere = top + "/elsewhere";
        QVERIFY(::mkdir(elsewhere.constData(), 01777) == 0 && ::chmod(elsewhere.constData(), 01777) == 0);
        const auto giveAway = [](const QByteArray &path) {
            return ::chown(path.constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId) == 0;
        };
        switch (TopSetup(setup)) {
        case TopSetup::nothing:
            break;
        case TopSetup::stickyShared:
            QVERIFY(::mkdir(top + "/.Trash", 0777) == 0 && ::chmod(top + "/.Trash", 01777) == 0);
            break;
        case TopSetup::sharedNotSticky:
            QVERIFY(::mkdir(top + "/.Trash", 0777) == 0 && ::chmod(top + "/.Trash", 0777) == 0);
            break;
        case TopSetup::sharedIsLink:
            QVERIFY(::symlink("elsewhere", top + "/.Trash") == 0);
            break;
        case TopSetup::sharedUserFolderOfOther:
            QVERIFY(::mkdir(top + "/.Trash", 0777) == 0 && ::chmod(top + "/.Trash", 01777) == 0);
            QVERIFY(::mkdir(top + "/.Trash/" + uid, 0700) == 0 && giveAway(top + "/.Trash/" + uid));
            break;
        case TopSetup::ownIsLink:
            QVERIFY(::symlink("elsewhere", top + "/.Trash-" + uid) == 0);
            break;
        case TopSetup::ownOfOther:
            QVERIFY(::mkdir(top + "/.Trash-" + uid, 0700) == 0 && giveAway(top + "/.Trash-" + uid));
            break;
        }
        const QString path = image.mountPoint() + QStringLiteral("/Archives/2023/Archive-1");
        Fixture::writeFile(path + QStringLiteral("/data"), QByteArray("keep me"));

        const auto moved = trashNow(path);
        QCOMPARE(entriesOf(elsewhere), QList<QByteArray>());
        if (expectedTrash.isEmpty()) {
            QVERIFY(!moved.has_value());
            QVERIFY(exists(path + QStringLiteral("/data")));
            return;
        }
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(path));
        const QByteArray trash = top + '/' + bytesOf(expectedTrash);
        struct stat st{};
        QVERIFY(::lstat(trash.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid());
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(readBytes(trash + "/files/Archive-1/data"), QByteArray("keep me"));
        const TrashInfo info = readInfo(trash + "/info/Archive-1.trashinfo");
        QVERIFY(info.complete);
        QCOMPARE(info.path, QByteArray("Archives/2023/Archive-1"));
        if (const auto listed = trashList())
            QVERIFY2(listed->out.contains(QLatin1Char(' ') + path + QLatin1Char('\n')),
                     qPrintable(listed->out + listed->err));
    }

    // A trash folder is never moved, into itself or anywhere: not the trash
    // the item would go to, nor a folder holding it (the shared .Trash of a
    // mount, a folder above the home trash), nor a folder inside it. The
    // reason says which, nothing is written and nothing moves.
    void trashFolderIsNotMoved_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the home trash") << int(TrashItself::homeTrash) << "it is the trash folder \u201C";
        QTest::newRow("a folder holding the home trash")
            << int(TrashItself::holdsHomeTrash) << "it holds the trash folder \u201C";
        QTest::newRow("the home trash's files folder")
            << int(TrashItself::homeTrashFiles) << "it lies in the trash folder \u201C";
        QTest::newRow("a mount's trash folder") << int(TrashItself::topTrash) << "it is the trash folder \u201C";
        QTest::newRow("a mount's shared .Trash")
            << int(TrashItself::sharedTopTrash) << "it holds the trash folder \u201C";
    }
    void trashFolderIsNotMoved()
    {
        QFETCH(int, setup);
        QFETCH(QString, reason);
        const QByteArray uid = QByteArray::number(::geteuid());
        std::optional<TestMount> image;
        QByteArray top = bytesOf(m_root);
        QByteArray trash = bytesOf(homeTrash());
        if (TrashItself(setup) == TrashItself::topTrash || TrashItself(setup) == TrashItself::sharedTopTrash) {
            if (const QString whyNot = TestMount::mountExt2Image(image, m_root); !whyNot.isEmpty())
                QSKIP(qPrintable(whyNot));
            top = bytesOf(image->mountPoint());
            trash = top + "/.Trash-" + uid;
            if (TrashItself(setup) == TrashItself::sharedTopTrash) {
                QVERIFY(::mkdir(top + "/.Trash", 0777) == 0 && ::chmod(top + "/.Trash", 01777) == 0);
                trash = top + "/.Trash/" + uid;
            }
        }
        // A move before makes the trash folder as it is in use.
        QVERIFY(makeMarkedFolder(top + "/Dev/Build-1", "first"));
        const auto first = trashNow(PathCodec::decode(top + "/Dev/Build-1"));
        QVERIFY2(first.has_value(), first ? "" : qPrintable(first.error().fullDescription));
        QVERIFY(bytesOf(first->trashedPath).startsWith(trash + "/files/"));

        QByteArray path;
        switch (TrashItself(setup)) {
        case TrashItself::homeTrash:
        case TrashItself::topTrash:
            path = trash;
            break;
        case TrashItself::holdsHomeTrash:
            path = TrashText::folderOf(trash);
            break;
        case TrashItself::homeTrashFiles:
            path = trash + "/files";
            break;
        case TrashItself::sharedTopTrash:
            path = top + "/.Trash";
            break;
        }
        const QString within = PathCodec::decode(TrashText::folderOf(path));
        // Everything around: the item's folder, and the trash with what is in it.
        const QByteArray around = TrashText::folderOf(path);
        const QList<QByteArray> tree = treeOf(around);
        const QList<QByteArray> trashTree = treeOf(trash);
        const auto moved = moveToTrash(PathCodec::decode(path), identityOf(PathCodec::decode(path)).value(), within);
        QVERIFY(!moved.has_value());
        QVERIFY2(moved.error().description.contains(reason + PathCodec::decode(trash) + QStringLiteral("\u201D")),
                 qPrintable(moved.error().description));
        QVERIFY2(moved.error().fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=22 ")),
                 qPrintable(moved.error().fullDescription)); // EINVAL
        QCOMPARE(treeOf(around), tree);
        QCOMPARE(treeOf(trash), trashTree);
    }

    // The info file is written, then the move fails: the info file goes
    // again and the item stays, so no entry points at nothing.
    void failedMoveRemovesItsInfoFile_data()
    {
        QTest::addColumn<bool>("throughBindMount");
        QTest::newRow("folder the user cannot change") << false;
        QTest::newRow("another mount of the home file system") << true;
    }
    void failedMoveRemovesItsInfoFile()
    {
        QFETCH(bool, throughBindMount);
        if (throughBindMount) {
            if (::geteuid() != 0)
                QSKIP("a bind mount needs root");
            Fixture::writeFile(m_root + QStringLiteral("/real/Build-3/data"), QByteArray("keep me"));
            TestMount view(m_root, TestMount::Kind::bind, m_root + QStringLiteral("/real"));
            if (!view.isMounted())
                QSKIP("cannot bind-mount a folder here");
            const QString path = view.mountPoint() + QStringLiteral("/Build-3");
            const auto moved = trashNow(path);
            QVERIFY(!moved.has_value());
            QVERIFY2(moved.error().fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=18 ")),
                     qPrintable(moved.error().fullDescription)); // EXDEV
            QVERIFY(exists(path + QStringLiteral("/data")));
            QCOMPARE(entriesOf(bytesOf(homeTrash() + QStringLiteral("/info"))), QList<QByteArray>());
            QCOMPARE(entriesOf(bytesOf(homeTrash() + QStringLiteral("/files"))), QList<QByteArray>());
            return;
        }
        // A folder the mover may read but not change. As root, the move runs
        // as an unprivileged user in a child, with a data folder of its own.
        const bool asRoot = Fixture::canDropPrivileges();
        QTemporaryDir open;
        QVERIFY(open.isValid());
        const QByteArray base = bytesOf(open.path());
        QVERIFY(::chmod(base.constData(), 0755) == 0);
        const QByteArray data = base + "/data", locked = base + "/locked", item = locked + "/Build-3";
        QVERIFY(::mkdir(data.constData(), 0700) == 0);
        QVERIFY(makeMarkedFolder(item, "keep me"));
        QVERIFY(::chmod(locked.constData(), 0555) == 0);
        const auto unlock = qScopeGuard([&] { ::chmod(locked.constData(), 0755); });
        if (asRoot)
            QVERIFY(::chown(data.constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId) == 0);

        const auto attempt = [&] {
            qputenv("XDG_DATA_HOME", data);
            const auto moved = trashNow(PathCodec::decode(item));
            if (moved)
                return 1;
            if (!moved.error().fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=13 "))) // EACCES
                return 2;
            if (readBytes(item + "/marker") != "keep me")
                return 3;
            if (entriesOf(data + "/Trash/info") != QList<QByteArray>()
                || entriesOf(data + "/Trash/files") != QList<QByteArray>())
                return 4;
            return entriesOf(data + "/Trash") == QList<QByteArray>{"files", "info"} ? 0 : 5;
        };
        QCOMPARE(asRoot ? Fixture::runUnprivileged(attempt) : attempt(), 0);
    }

    // An item moved to the Trash and put back is where it was, byte for byte:
    // the same objects under the same names (one of them not UTF-8) with the
    // same contents, its Trash entry and info file gone; and the analysis is
    // as before the move, the item at its index (before an item of equal
    // size) and in its group.
    void putBackRestoresItemAndAnalysis()
    {
        const QByteArray developer = qgetenv("HOME") + "/putback-" + QByteArray::number(m_run) + "/Dev";
        const QByteArray derived = developer + "/Xcode/DerivedData";
        const QByteArray shop = derived + "/Shop-\xff";
        QVERIFY(QDir().mkpath(PathCodec::decode(derived)));
        for (const QByteArray &folder : {shop, shop + "/Build", shop + "/Build/Products"})
            QVERIFY(::mkdir(folder.constData(), 0755) == 0);
        QVERIFY(writeBytes(shop + "/Build/Products/caf\xe9.o", QByteArray(3000, 'o')));
        QVERIFY(writeBytes(shop + "/info.plist", "<plist/>"));
        QVERIFY(::symlink("Build/Products", (shop + "/Products").constData()) == 0);
        for (const char *name : {"/Big-0", "/Tiny-2", "/Other-3"})
            QVERIFY(makeMarkedFolder(derived + name, name));
        const QString dev = PathCodec::decode(developer);
        const auto found = [&](const char *name, quint64 size, const char *label) {
            return Items::onDisk(PathCodec::decode(derived + name), size, QString::fromLatin1(label), dev);
        };
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.setItemsCount(5);
        analysis.addItem(found("/Big-0", 30, "x"));
        analysis.addItem(found("/Shop-\xff", 20, "x"));
        analysis.addItem(found("/Tiny-2", 20, "y"));
        analysis.addItem(found("/Other-3", 10, "x"));
        analysis.countFailedItem();
        const Snapshot before(analysis);
        const AnalysisItem shopItem = analysis.items().at(1);
        QCOMPARE(shopItem.path, PathCodec::decode(shop));
        const QList<QByteArray> tree = treeOf(developer);

        TrashService service;
        const auto moved = service.moveItem(analysis, shopItem);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        const QByteArray trash = PathCodec::encode(homeTrash());
        QCOMPARE(entriesOf(trash + "/files"), QList<QByteArray>{"Shop-\xff"});
        QCOMPARE(entriesOf(trash + "/info"), QList<QByteArray>{"Shop-\xff.trashinfo"});
        QCOMPARE(Fixture::identityOf(PathCodec::decode(trash + "/files/Shop-\xff")), shopItem.identity);
        QVERIFY(!exists(shopItem.path));
        QVERIFY(readInfo(trash + "/info/Shop-\xff.trashinfo").complete);
        QCOMPARE(analysis.items().size(), 3);
        QCOMPARE(service.lastBatch(), QList<AnalysisItem>{shopItem});

        QSignalSpy changes(&analysis, &Analysis::changed);
        const auto restored = service.undoLastBatch();
        QVERIFY(restored && restored->size() == 1);
        const auto &result = restored->constFirst().result;
        QVERIFY2(result.has_value(), result ? "" : qPrintable(result.error().error.fullDescription));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(treeOf(developer), tree);
        QCOMPARE(entriesOf(trash + "/files"), QList<QByteArray>());
        QCOMPARE(entriesOf(trash + "/info"), QList<QByteArray>());
        QVERIFY(Snapshot(analysis) == before);

        // Back once: nothing is left to undo.
        QVERIFY(!service.canUndo());
        QVERIFY(!service.undoLastBatch().has_value());
        QCOMPARE(treeOf(developer), tree);
        QVERIFY(Snapshot(analysis) == before);
    }

    // A put-back that cannot be done as asked changes nothing: not the item
    // in the Trash nor its info file, not what stands at or around its
    // place, not the analysis; and it says why, with the kind of failure the
    // window acts on.
    void refusedPutBackChangesNothing_data()
    {
        QTest::addColumn<int>("obstacle");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        const int taken = int(RestoreError::Kind::taken), gone = int(RestoreError::Kind::gone),
                  other = int(RestoreError::Kind::other);
        QTest::newRow("path taken") << int(Obstacle::pathTaken) << taken << "something else now stands at its place";
        QTest::newRow("entry taken out of the Trash")
            << int(Obstacle::entryEmptied) << gone << "no longer in the Trash";
        QTest::newRow("entry replaced in the Trash")
            << int(Obstacle::entryReplaced) << gone << "another item has taken its place in the Trash";
        QTest::newRow("trash files folder made anew")
            << int(Obstacle::filesFolderReplaced) << gone << "is not the one it was moved into";
        QTest::newRow("trash folder removed") << int(Obstacle::trashRemoved) << gone << "files\u201D no longer exists";
        QTest::newRow("folder swapped for a link")
            << int(Obstacle::folderSwappedForLink) << other << "DerivedData\u201D, a link inside the developer folder";
        QTest::newRow("folder removed") << int(Obstacle::folderRemoved) << other
                                        << "DerivedData\u201D no longer exists";
    }
    void refusedPutBackChangesNothing()
    {
        QFETCH(int, obstacle);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        const QByteArray root = bytesOf(m_root);
        const QByteArray derived = root + "/Dev/Xcode/DerivedData";
        const QByteArray other = root + "/Other";
        QVERIFY(makeMarkedFolder(derived + "/Shop-1", "shop"));
        QVERIFY(makeMarkedFolder(derived + "/Tiny-2", "tiny"));
        QVERIFY(makeMarkedFolder(other + "/Elsewhere", "not yours"));
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.addItem(Items::onDisk(PathCodec::decode(derived + "/Shop-1"), 20, QStringLiteral("x"),
                                       m_root + QStringLiteral("/Dev")));
        analysis.addItem(Items::onDisk(PathCodec::decode(derived + "/Tiny-2"), 10, QStringLiteral("x"),
                                       m_root + QStringLiteral("/Dev")));
        const AnalysisItem shop = analysis.items().at(0);
        TrashService service;
        QVERIFY(service.moveItem(analysis, shop).has_value());
        const QByteArray trash = bytesOf(homeTrash());
        const QByteArray entry = trash + "/files/Shop-1";
        QVERIFY(exists(PathCodec::decode(entry)));

        switch (Obstacle(obstacle)) {
        case Obstacle::pathTaken:
            QVERIFY(makeMarkedFolder(bytesOf(shop.path), "new"));
            break;
        case Obstacle::entryEmptied:
            QVERIFY(::rename(entry.constData(), (root + "/emptied").constData()) == 0);
            break;
        case Obstacle::entryReplaced:
            QVERIFY(::rename(entry.constData(), (root + "/emptied").constData()) == 0);
            QVERIFY(makeMarkedFolder(entry, "stray"));
            break;
        case Obstacle::filesFolderReplaced:
            QVERIFY(::rename((trash + "/files").constData(), (trash + "/files.old").constData()) == 0);
            QVERIFY(::mkdir((trash + "/files").constData(), 0700) == 0);
            QVERIFY(::rename((trash + "/files.old/Shop-1").constData(), entry.constData()) == 0);
            break;
        case Obstacle::trashRemoved:
            QVERIFY(::rename(trash.constData(), (root + "/emptied").constData()) == 0);
            break;
        case Obstacle::folderSwappedForLink:
            QVERIFY(::rename(derived.constData(), (derived + ".before").constData()) == 0);
            QVERIFY(::symlink(other.constData(), derived.constData()) == 0);
            break;
        case Obstacle::folderRemoved:
            QVERIFY(::rename(derived.constData(), (root + "/removed").constData()) == 0);
            break;
        }
        const QList<QByteArray> trashTree = treeOf(trash);
        const QList<QByteArray> tree = treeOf(root);
        const Snapshot before(analysis);

        const auto undone = service.undoLastBatch();
        QVERIFY(undone && undone->size() == 1);
        const auto &restored = undone->constFirst().result;
        QVERIFY(!restored.has_value());
        const RestoreError &error = restored.error();
        QCOMPARE(int(error.kind), kind);
        QVERIFY2(
            error.error.description.startsWith(
                QStringLiteral("The item \u201C%1\u201D couldn\u2019t be put back from the Trash: ").arg(shop.path)),
            qPrintable(error.error.description));
        QVERIFY2(error.error.description.contains(reason), qPrintable(error.error.description));
        QVERIFY2(error.error.fullDescription.startsWith(QLatin1String("Error Domain=POSIX Code=")),
                 qPrintable(error.error.fullDescription));
        QVERIFY(error.error.fullDescription.contains(error.error.description));
        QCOMPARE(treeOf(trash), trashTree);
        QCOMPARE(treeOf(root), tree);
        QVERIFY(Snapshot(analysis) == before);
    }

    // Emptying the Trash by hand may leave files/ and make info/ anew: the
    // item is still in files/ and comes back. Nothing is written into the
    // new info/; only the item's own record there (a file of ours, not a
    // link, naming its path) goes, as the entry it described is back.
    void newInfoFolderDoesNotStopThePutBack_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("recordRemoved");
        QTest::newRow("info folder removed") << int(NewInfo::removed) << false;
        QTest::newRow("info folder made anew, empty") << int(NewInfo::empty) << false;
        QTest::newRow("its record moved into the new info folder") << int(NewInfo::ourRecord) << true;
        QTest::newRow("a record of another path under its name") << int(NewInfo::recordOfAnotherPath) << false;
        QTest::newRow("a link under its record's name") << int(NewInfo::recordIsLink) << false;
        QTest::newRow("its record, but someone else's file") << int(NewInfo::recordOfOther) << false;
    }
    void newInfoFolderDoesNotStopThePutBack()
    {
        QFETCH(int, setup);
        QFETCH(bool, recordRemoved);
        if (NewInfo(setup) == NewInfo::recordOfOther && ::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        const QByteArray root = bytesOf(m_root);
        const QByteArray path = root + "/Dev/DerivedData/Shop-1";
        QVERIFY(makeMarkedFolder(path, "shop"));
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.addItem(
            Items::onDisk(PathCodec::decode(path), 20, QStringLiteral("x"), m_root + QStringLiteral("/Dev")));
        const Snapshot before(analysis);
        const AnalysisItem shop = analysis.items().at(0);
        TrashService service;
        const auto moved = service.moveItem(analysis, shop);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));

        const QByteArray trash = bytesOf(homeTrash());
        const QByteArray info = trash + "/info", oldInfo = trash + "/info.old";
        const QByteArray recordName = "Shop-1.trashinfo";
        QCOMPARE(entriesOf(info), QList<QByteArray>{recordName});
        const QByteArray record = readBytes(info + '/' + recordName);
        QVERIFY(::rename(info.constData(), oldInfo.constData()) == 0);
        if (NewInfo(setup) != NewInfo::removed)
            QVERIFY(::mkdir(info.constData(), 0700) == 0);
        switch (NewInfo(setup)) {
        case NewInfo::removed:
        case NewInfo::empty:
            break;
        case NewInfo::ourRecord:
            QVERIFY(::rename((oldInfo + '/' + recordName).constData(), (info + '/' + recordName).constData()) == 0);
            break;
        case NewInfo::recordOfAnotherPath:
            QVERIFY(writeBytes(info + '/' + recordName,
                               "[Trash Info]\nPath=" + (root + "/Other/Shop-1").toPercentEncoding("/")
                                   + "\nDeletionDate=2020-01-01T00:00:00\n"));
            break;
        case NewInfo::recordIsLink:
            QVERIFY(::symlink(("../info.old/" + recordName).constData(), (info + '/' + recordName).constData()) == 0);
            break;
        case NewInfo::recordOfOther:
            QVERIFY(writeBytes(info + '/' + recordName, record));
            QVERIFY(::chown((info + '/' + recordName).constData(), Fixture::kUnprivilegedId, Fixture::kUnprivilegedId)
                    == 0);
            break;
        }
        const QList<QByteArray> infoTree = treeOf(info);
        const QList<QByteArray> oldInfoTree = treeOf(oldInfo);

        const auto undone = service.undoLastBatch();
        QVERIFY(undone && undone->size() == 1);
        const auto &restored = undone->constFirst().result;
        QVERIFY2(restored.has_value(), restored ? "" : qPrintable(restored.error().error.fullDescription));
        QCOMPARE(readBytes(path + "/marker"), QByteArray("shop"));
        QCOMPARE(Fixture::identityOf(shop.path), shop.identity);
        QVERIFY(Snapshot(analysis) == before);
        QCOMPARE(entriesOf(trash + "/files"), QList<QByteArray>());
        QCOMPARE(treeOf(oldInfo), oldInfoTree);
        if (recordRemoved)
            QCOMPARE(entriesOf(info), QList<QByteArray>());
        else
            QCOMPARE(treeOf(info), infoTree);
        QCOMPARE(exists(PathCodec::decode(info)), NewInfo(setup) != NewInfo::removed);
    }

    // A volume unplugged for a while, holding the item's folder and its
    // top-directory trash: Undo says it cannot be reached now and keeps the
    // move, also when a folder of the trash's name stands on the bare mount
    // point meanwhile. With the volume back (the same device), the same
    // Undo puts the item back and lists it again.
    void undoWaitsForAnUnmountedVolume()
    {
        Fixture::LoopVolume volume(m_root);
        if (!volume.whyNot().isEmpty())
            QSKIP(qPrintable(volume.whyNot()));
        const QString developer = volume.mountPoint() + QStringLiteral("/Dev");
        const QString path = developer + QStringLiteral("/DerivedData/Shop-1");
        Fixture::writeFile(path + QStringLiteral("/f"), QByteArray("shop"));
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.addItem(Items::onDisk(path, 20, QStringLiteral("x"), developer));
        const Snapshot before(analysis);
        const AnalysisItem shop = analysis.items().at(0);
        TrashService service;
        const auto moved = service.moveItem(analysis, shop);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        const QString trash = volume.mountPoint() + QStringLiteral("/.Trash-") + QString::number(::geteuid());
        QVERIFY(exists(trash + QStringLiteral("/files/Shop-1")));
        QSignalSpy changes(&service, &TrashService::changed);

        QVERIFY(volume.unmount());
        for (const bool strayTrash : {false, true}) {
            if (strayTrash) {
                Fixture::makeDir(trash + QStringLiteral("/files"));
                Fixture::makeDir(trash + QStringLiteral("/info"));
            }
            const QList<QByteArray> bare = treeOf(bytesOf(volume.mountPoint()));
            const auto away = service.undoLastBatch();
            QVERIFY(away && away->size() == 1 && !away->constFirst().result.has_value());
            const RestoreError &error = away->constFirst().result.error();
            QCOMPARE(error.kind, RestoreError::Kind::unreachable);
            QVERIFY2(error.error.description.contains(QLatin1String("cannot be reached now")),
                     qPrintable(error.error.description));
            QCOMPARE(treeOf(bytesOf(volume.mountPoint())), bare);
            QCOMPARE(changes.count(), 0);
            QCOMPARE(service.lastBatch(), QList<AnalysisItem>{shop});
            QVERIFY(analysis.items().isEmpty());
        }
        QVERIFY(QDir(trash).removeRecursively());

        QVERIFY(volume.mount());
        const auto back = service.undoLastBatch();
        QVERIFY(back && back->size() == 1);
        const auto &result = back->constFirst().result;
        QVERIFY2(result.has_value(), result ? "" : qPrintable(result.error().error.description));
        QCOMPARE(readBytes(bytesOf(path) + "/f"), QByteArray("shop"));
        QVERIFY(Snapshot(analysis) == before);
        QVERIFY(!service.canUndo());
        QCOMPARE(entriesOf(bytesOf(trash) + "/files"), QList<QByteArray>());
        QCOMPARE(entriesOf(bytesOf(trash) + "/info"), QList<QByteArray>());
    }

    // A move whose place is taken stays to be undone once the place is free;
    // one that can never come back (gone from the Trash, or its analysis
    // gone) is dropped, touching nothing on disk.
    void undoKeepsOnlyWhatMayComeBack_data()
    {
        QTest::addColumn<int>("obstacle"); // -1: the analysis is gone
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("path taken: kept") << int(Obstacle::pathTaken) << int(RestoreError::Kind::taken) << true;
        QTest::newRow("gone from the Trash: dropped")
            << int(Obstacle::entryEmptied) << int(RestoreError::Kind::gone) << false;
        QTest::newRow("analysis gone: dropped") << -1 << int(RestoreError::Kind::other) << false;
    }
    void undoKeepsOnlyWhatMayComeBack()
    {
        QFETCH(int, obstacle);
        QFETCH(int, kind);
        QFETCH(bool, kept);
        const QString developer = m_root + QStringLiteral("/Dev");
        const QString path = developer + QStringLiteral("/Shop-1");
        Fixture::writeFile(path + QStringLiteral("/f"), QByteArray("shop"));
        auto analysis = std::make_unique<Analysis>(AnalysisGroup::derivedData);
        analysis->addItem(Items::onDisk(path, 20, QStringLiteral("x"), developer));
        const AnalysisItem shop = analysis->items().at(0);
        TrashService service;
        QVERIFY(service.moveItem(*analysis, shop).has_value());
        switch (obstacle) {
        case int(Obstacle::pathTaken):
            Fixture::writeFile(path + QStringLiteral("/new"), QByteArray("new"));
            break;
        case int(Obstacle::entryEmptied):
            QVERIFY(QDir().rename(homeTrash() + QStringLiteral("/files/Shop-1"), m_root + QStringLiteral("/emptied")));
            break;
        default:
            analysis.reset();
            break;
        }
        const QList<QByteArray> trashTree = treeOf(bytesOf(homeTrash()));
        const QList<QByteArray> tree = treeOf(bytesOf(m_root));
        QSignalSpy changes(&service, &TrashService::changed);

        const auto undone = service.undoLastBatch();
        QVERIFY(undone && undone->size() == 1);
        QCOMPARE(undone->constFirst().item, shop);
        const auto &result = undone->constFirst().result;
        QVERIFY(!result.has_value());
        QCOMPARE(int(result.error().kind), kind);
        QCOMPARE(treeOf(bytesOf(homeTrash())), trashTree);
        QCOMPARE(treeOf(bytesOf(m_root)), tree);
        QCOMPARE(service.canUndo(), kept);
        QCOMPARE(changes.count(), kept ? 0 : 1);
        if (!kept)
            return;
        QCOMPARE(service.lastBatch(), QList<AnalysisItem>{shop});
        QVERIFY(analysis->items().isEmpty());

        // The place freed, the same Undo now works.
        QVERIFY(QDir(path).removeRecursively());
        const auto retried = service.undoLastBatch();
        QVERIFY(retried && retried->size() == 1 && retried->constFirst().result.has_value());
        QCOMPARE(readBytes(bytesOf(path) + "/f"), QByteArray("shop"));
        QCOMPARE(analysis->items(), QList<AnalysisItem>{shop});
        QVERIFY(!service.canUndo());
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
    int m_run = 0;
};

int main(int argc, char *argv[])
{
    // Child mode: move one item and report, with the home the parent chose.
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        const auto moved = trashNow(QString::fromLocal8Bit(argv[2]));
        if (!moved) {
            Console::writeLine(moved.error().description);
            Console::writeLine(moved.error().fullDescription);
            return 1;
        }
        return 0;
    }
    // The user's real Trash is never touched.
    const TemporaryHome home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    TestTrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trash.moc"
