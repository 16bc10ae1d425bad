// Moving items to the Trash, against a real freedesktop Trash in a home of
// the test's own, and what the results list then removes from the analysis.

#include "model/analysis.h"
#include "model/appdata.h"
#include "platform/console.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"
#include "platform/trash.h"
#include "support/fixture.h"
#include "support/temporaryhome.h"
#include "ui/resultsmodel.h"
#include "ui/resultstableview.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kChildFlag[] = "--trash-one";

AnalysisItem item(const QString &path, quint64 size, std::optional<QString> label = std::nullopt)
{
    return AnalysisItem::make(path, QFileInfo(path).fileName(), size, QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
                              std::move(label));
}

QStringList names(const QList<AnalysisItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.displayName;
    return out;
}

// Each group as "label total: names".
QStringList describeGroups(const Analysis &a)
{
    QStringList out;
    for (const auto &g : a.groupedItems())
        out << QStringLiteral("%1 %2: %3").arg(g.group).arg(g.totalSize).arg(names(g.items).join(','));
    return out;
}

QString homeTrash()
{
    return qEnvironmentVariable("HOME") + QStringLiteral("/.local/share/Trash");
}

// The trashed copy of an item named `name` in `trash`, or an empty string.
// Name clashes get a suffix, so any entry starting with the name counts.
QString trashedEntry(const QString &trash, const QString &name)
{
    const QDir files(trash + QStringLiteral("/files"));
    for (const QString &entry : files.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry == name || entry.startsWith(name + QLatin1Char('.')) || entry.startsWith(name + QLatin1Char(' ')))
            return files.filePath(entry);
    }
    return {};
}

bool exists(const QString &path)
{
    struct stat st {};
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

// Everything the list may change, to compare before and after.
struct Snapshot {
    QList<AnalysisItem> items;
    QList<AnalysisItemGroup> groups;
    quint64 totalSize;
    qint64 itemsCount;
    qint64 analyzedCount;

    explicit Snapshot(const Analysis &a)
        : items(a.items()), groups(a.groupedItems()), totalSize(a.totalSize()), itemsCount(a.itemsCount()),
          analyzedCount(a.analyzedCount())
    {
    }
    bool operator==(const Snapshot &) const = default;
};

// A small ext2 file system in an image file on a loop device, mounted
// below `folder` while the object lives. Needs root, mke2fs and loop devices.
class MountedImage
{
public:
    explicit MountedImage(const QString &folder)
        : m_image(folder + QStringLiteral("/fs.img")), m_mountPoint(folder + QStringLiteral("/mnt"))
    {
        Fixture::makeDir(m_mountPoint);
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(4 << 20))
            return;
        image.close();
        if (run(QStringLiteral("mke2fs"), {QStringLiteral("-q"), QStringLiteral("-F"), m_image}))
            m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mountPoint});
    }
    ~MountedImage()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), {m_mountPoint});
    }
    MountedImage(const MountedImage &) = delete;
    MountedImage &operator=(const MountedImage &) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    [[nodiscard]] const QString &mountPoint() const { return m_mountPoint; }

private:
    static bool run(const QString &program, const QStringList &arguments)
    {
        QString executable = QStandardPaths::findExecutable(program);
        if (executable.isEmpty())
            executable = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (executable.isEmpty())
            return false;
        QProcess process;
        process.start(executable, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/") + QString::fromLatin1(QTest::currentTestFunction());
        Fixture::makeDir(m_root);
    }

    // A home that has never had a Trash (no ~/.local/share, or an
    // XDG_DATA_HOME not made yet): the folders are created and the item lands
    // there with its .trashinfo, restorable, and nothing appears in the
    // working folder. Run in a child process: GLib reads the home once.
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
        const QString dataHome = withXdgDataHome ? home + QStringLiteral("/xdg-data") : home + QStringLiteral("/.local/share");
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

    // Names are bytes: a name that is not UTF-8, or one with spaces and
    // markup, reaches the Trash as it is.
    void moveToTrashKeepsExactNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("Tiny-def");
        QTest::newRow("spaces and markup") << QByteArray("<b>Shop & co");
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9-\xff");
    }
    void moveToTrashKeepsExactNames()
    {
        QFETCH(QByteArray, name);
        const QByteArray parent = PathCodec::encode(m_root);
        const QByteArray itemBytes = parent + '/' + name;
        QVERIFY(::mkdir(itemBytes.constData(), 0755) == 0);
        const QString path = PathCodec::decode(itemBytes);

        const auto moved = moveToTrash(path);
        QVERIFY2(moved.has_value(), moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(path));
        const QByteArray trashedBytes = PathCodec::encode(homeTrash()) + "/files/" + name;
        struct stat st {};
        QVERIFY2(::lstat(trashedBytes.constData(), &st) == 0 && S_ISDIR(st.st_mode), trashedBytes.constData());
    }

    // A link is trashed as a link: what it points to stays where it is.
    void linkItemMovesOnlyTheLink()
    {
        const QString target = m_root + QStringLiteral("/Real");
        const QString link = m_root + QStringLiteral("/Link-to-real");
        Fixture::writeFile(target + QStringLiteral("/data"), QByteArray("precious"));
        QVERIFY(QFile::link(target, link));

        const auto moved = moveToTrash(link);
        QVERIFY(moved.has_value());
        QVERIFY(!exists(link));
        const QString trashed = trashedEntry(homeTrash(), QStringLiteral("Link-to-real"));
        QVERIFY(QFileInfo(trashed).isSymLink());
        QFile data(target + QStringLiteral("/data"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readAll(), QByteArray("precious"));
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
        analysis.addItem(item(a, 3, QStringLiteral("x")));
        analysis.addItem(item(c, 7, QStringLiteral("y")));
        analysis.addItem(item(b, 6, QStringLiteral("x")));
        analysis.addItem(item(d, 1));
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

        // The list follows on the next turn: the emptied group keeps its header.
        QTRY_VERIFY(!view.model()->isRefreshPending());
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
        const AnalysisItem first = item(p, 5, QStringLiteral("x"));
        AnalysisItem second = item(p, 4, QStringLiteral("x"));
        second.displayName = QStringLiteral("p2");
        const AnalysisItem other = item(m_root + QStringLiteral("/q"), 2, QStringLiteral("x"));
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
        analysis.addItem(item(decomposed, 8, QStringLiteral("Caf\u00e9")));
        analysis.addItem(item(m_root + QStringLiteral("/other"), 1));
        ResultsTableView view(analysis);

        view.trashItem(composed);
        QCOMPARE(names(analysis.items()), QStringList{"other"});
        QCOMPARE(analysis.totalSize(), 1u);
        QCOMPARE(describeGroups(analysis), QStringList{QStringLiteral("Caf\u00e9 0: ")});

        const QString stray = m_root + QStringLiteral("/stray");
        Fixture::makeDir(stray);
        const Snapshot before(analysis);
        view.trashItem(stray);
        QVERIFY(!QFileInfo::exists(stray));
        QVERIFY(Snapshot(analysis) == before);
    }

    // An item gone before its button is pressed: two lines on standard
    // output, no change, the row stays, and the next press tries again.
    void vanishedItemFailsCleanlyAndCanBeRetried()
    {
        const QString path = m_root + QStringLiteral("/Gone-123");
        Analysis analysis(AnalysisGroup::derivedData);
        analysis.setItemsCount(2);
        analysis.addItem(item(path, 40, QStringLiteral("x")));
        analysis.addItem(item(m_root + QStringLiteral("/kept"), 2, QStringLiteral("x")));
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

        Fixture::makeDir(path);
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

    // An item on another file system goes to that file system's own
    // top-directory trash (an ext2 image on a loop device, root only), or
    // the move fails and nothing moves or changes (GIO refuses system mounts
    // such as the tmpfs at /dev/shm). Never "moved" with the item nowhere.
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
        std::optional<MountedImage> image;
        QString folder;
        if (onImage) {
            if (::geteuid() != 0)
                QSKIP("mounting a file system image needs root");
            image.emplace(m_root);
            if (!image->isMounted())
                QSKIP("cannot mount an ext2 image on a loop device here (mke2fs, loop devices)");
            top = folder = image->mountPoint();
        } else {
            top = QStringLiteral("/dev/shm");
            struct stat shmStat {}, homeStat {};
            if (::stat("/dev/shm", &shmStat) != 0 || ::stat(QFile::encodeName(QDir::homePath()).constData(), &homeStat) != 0)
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
        analysis.addItem(item(path, 7, QStringLiteral("2023-05-01")));
        ResultsTableView view(analysis);
        const Snapshot before(analysis);

        ConsoleCapture console;
        view.trashItem(path);
        qInfo("outcome: %s", QFileInfo::exists(path) ? qPrintable(console.lines.value(1)) : "moved");
        if (QFileInfo::exists(path)) {
            QVERIFY2(!onImage, qPrintable(console.lines.value(1)));
            // Refused: two lines, the item whole and in the list.
            QCOMPARE(console.lines.size(), 2);
            QVERIFY(console.lines[1].startsWith(QLatin1String("Error Domain=")));
            QFile data(path + QStringLiteral("/data"));
            QVERIFY(data.open(QIODevice::ReadOnly));
            QCOMPARE(data.readAll(), QByteArray("keep me"));
            QVERIFY(Snapshot(analysis) == before);
            return;
        }
        QCOMPARE(console.lines, QStringList());
        const QString topTrash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        QString trashed = trashedEntry(topTrash, QStringLiteral("Archive-1"));
        if (!onImage && trashed.isEmpty())
            trashed = trashedEntry(homeTrash(), QStringLiteral("Archive-1"));
        QVERIFY2(!trashed.isEmpty(), "reported moved, but the item is not in the trash");
        QFile data(trashed + QStringLiteral("/data"));
        QVERIFY(data.open(QIODevice::ReadOnly));
        QCOMPARE(data.readAll(), QByteArray("keep me"));
        QVERIFY(analysis.items().isEmpty());
        QCOMPARE(analysis.totalSize(), 0u);
        if (onImage)
            QVERIFY(QFileInfo::exists(topTrash + QStringLiteral("/info/") + QFileInfo(trashed).fileName() +
                                      QStringLiteral(".trashinfo")));
        else
            QDir(trashed).removeRecursively();
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

int main(int argc, char *argv[])
{
    // Child mode: move one item and report, with the home the parent chose.
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        const auto moved = moveToTrash(QString::fromLocal8Bit(argv[2]));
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
