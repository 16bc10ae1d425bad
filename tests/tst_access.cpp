// The developer-folder access flow with recorded dialogs in place of the real
// ones: bookmarks found or not, the folder chooser, every failure on the way,
// and the console lines on the real standard output.

#include "files/filehelper.h"
#include "model/appdata.h"
#include "model/developerfolderaccess.h"
#include "platform/bookmark.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/pathcodec.h"
#include "support/fakedialogs.h"
#include "support/fixture.h"
#include "ui/qtalertpresenter.h"
#include "ui/qtfolderchooser.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Captures what the process writes to one of its standard streams (the real
// file descriptor, so nothing that writes there is missed) until finish().
class StreamCapture
{
public:
    explicit StreamCapture(int fd) : m_fd(fd)
    {
        flushAll();
        m_file = std::tmpfile();
        m_saved = ::dup(m_fd);
        if (!m_file || m_saved < 0 || ::dup2(::fileno(m_file), m_fd) < 0)
            qFatal("cannot capture descriptor %d", m_fd);
    }
    ~StreamCapture() { (void)finish(); }

    // Restores the stream and returns what was written, line by line.
    QList<QByteArray> finish()
    {
        if (!m_file)
            return m_lines;
        flushAll();
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        QByteArray all;
        std::rewind(m_file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            all.append(buffer, qsizetype(n));
        std::fclose(m_file);
        m_file = nullptr;
        if (!all.isEmpty() && !all.endsWith('\n'))
            all.append("<no line break at the end>\n");
        m_lines = all.split('\n');
        m_lines.removeLast();
        return m_lines;
    }

private:
    static void flushAll()
    {
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int m_fd;
    int m_saved = -1;
    std::FILE *m_file = nullptr;
    QList<QByteArray> m_lines;
};

// The system's bookmarks, with the failures this platform never produces
// available on request.
class ScriptedBookmarks : public Bookmarks
{
public:
    // create() fails from its call number `failCreateFrom` on (1 is the first; 0: never).
    int failCreateFrom = 0;
    bool forceStale = false;
    bool refuseAccess = false;
    mutable int createCalls = 0;
    mutable QStringList accessStarted;

    std::expected<QByteArray, BookmarkError> create(const QString &path) const override
    {
        ++createCalls;
        if (failCreateFrom > 0 && createCalls >= failCreateFrom)
            return std::unexpected(BookmarkError{EIO, path, QStringLiteral("No bookmark for “%1” today.").arg(path)});
        return Bookmarks::create(path);
    }
    std::expected<ResolvedBookmark, BookmarkError> resolve(const QByteArray &data) const override
    {
        auto resolved = Bookmarks::resolve(data);
        if (resolved && forceStale)
            resolved->isStale = true;
        return resolved;
    }
    bool startAccess(const QString &path) const override
    {
        accessStarted.append(path);
        return !refuseAccess;
    }
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void makeFolder(const QString &path)
{
    if (::mkdir(PathCodec::encode(path).constData(), 0755) != 0 && errno != EEXIST)
        qFatal("cannot create %s", PathCodec::encode(path).constData());
}

// Puts a different folder at `path`; the new one exists before the old one
// goes, so the two cannot share an inode.
void replaceFolder(const QString &path)
{
    const QString fresh = path + QStringLiteral(".new");
    makeFolder(fresh);
    makeFolder(fresh + QStringLiteral("/Xcode"));
    const QByteArray target = PathCodec::encode(path);
    if (::rmdir((target + "/Xcode").constData()) != 0 || ::rmdir(target.constData()) != 0
        || ::rename(PathCodec::encode(fresh).constData(), target.constData()) != 0)
        qFatal("cannot replace %s", target.constData());
}

// The file URL a console line shows for a folder: the path's bytes with
// everything but unreserved characters, "/" and the characters a URL path may
// hold as they are (sub-delimiters, ":" and "@") percent-encoded.
QByteArray folderUrl(const QString &path)
{
    return "file://" + PathCodec::encode(path).toPercentEncoding("/!$&'()*+,;=:@") + "/";
}

// Removes a folder by its exact bytes, with the "Xcode" folder inside it.
void removeDeveloperFolder(const QString &path)
{
    const QByteArray bytes = PathCodec::encode(path);
    ::rmdir((bytes + "/Xcode").constData());
    ::rmdir(bytes.constData());
}

using Lines = QList<QByteArray>;

} // namespace

class TestAccess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeFolderChooser *m_chooser = nullptr;
    FakeAlertPresenter *m_alerts = nullptr;
    ScriptedBookmarks *m_bookmarks = nullptr;
    QString m_English;

    // The flow for `data`, through the recorded dialogs and the scripted bookmarks.
    DeveloperFolderAccess accessFor(AppData &data)
    {
        return DeveloperFolderAccess(data, *m_chooser, *m_alerts, *m_bookmarks);
    }

    // A fresh folder for the current test (and data row).
    QString scratch()
    {
        QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            name += QLatin1Char('-')
                    + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString path = m_dir.filePath(name);
        Fixture::makeDir(path);
        return path;
    }
    // The defaults file of the current test (and data row).
    QString storePath() { return scratch() + QStringLiteral(".json"); }
    // A developer folder: it holds a folder "Xcode" and no categories.
    static QString developerFolder(const QString &parent, const QString &name = QStringLiteral("Developer"))
    {
        const QString path = parent + QLatin1Char('/') + name;
        makeFolder(path);
        makeFolder(path + QStringLiteral("/Xcode"));
        return path;
    }
    static void waitForRunEnd(AppData &data) { QTRY_VERIFY(!data.isAnalyzing()); }

    // The one alert the flow may show.
    void verifyAlert(const AlertPresenter::Alert &alert, const QString &message)
    {
        QCOMPARE(alert.messageText, QStringLiteral("Alert"));
        QCOMPARE(alert.informativeText, message);
        QCOMPARE(alert.style, AlertPresenter::Style::Warning);
        QCOMPARE(alert.buttonTitles, QStringList{QStringLiteral("OK")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("en"));
        m_English = localized(QStringLiteral("developer_auth_title")) + QLatin1Char('\n')
                    + localized(QStringLiteral("developer_auth_tip"));
    }

    void init()
    {
        m_chooser = new FakeFolderChooser;
        m_alerts = new FakeAlertPresenter;
        m_bookmarks = new ScriptedBookmarks;
    }

    void cleanup()
    {
        delete m_chooser;
        delete m_alerts;
        delete m_bookmarks;
    }

    void defaultDeveloperFolder_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain home") << "/Users/u" << "/Users/u/Library/Developer/";
        QTest::newRow("sandbox container")
            << "/Users/u/Library/Containers/some.app.id/Data" << "/Users/u/Library/Developer/";
        QTest::newRow("container twice") << "/Users/u/Library/Containers/a/Data/Library/Containers/b/Data"
                                         << "/Users/u/Library/Developer/";
        QTest::newRow("no slash after Containers")
            << "/Users/u/Library/Containers" << "/Users/u/Library/Containers/Library/Developer/";
        QTest::newRow("Linux home") << "/home/x" << "/home/x/Library/Developer/";
        // A home whose name is not UTF-8 keeps its bytes.
        QTest::newRow("home not UTF-8") << PathCodec::decode(QByteArray("/home/J\xF6rg"))
                                        << PathCodec::decode(QByteArray("/home/J\xF6rg/Library/Developer/"));
        QTest::newRow("trailing slash") << "/home/x/" << "/home/x//Library/Developer/";
    }
    void defaultDeveloperFolder()
    {
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(FileHelper::defaultDeveloperFolder(home), expected);
        // The process's own home folder is the one used.
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", PathCodec::encode(home));
        const QString fromProcess = FileHelper::defaultDeveloperFolder();
        qputenv("HOME", savedHome);
        // The process's home is taken without trailing slashes.
        QCOMPARE(fromProcess, FileHelper::defaultDeveloperFolder(home.endsWith(u'/') ? home.chopped(1) : home));
    }

    // The first analysis asks with the panel and stores the chosen folder's
    // bookmark; the next one with the same path uses it without a panel.
    void panelThenBookmark_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("Developer");
        QTest::newRow("space, umlaut, markup") << QByteArray("Dev <b>ü & #1?");
        QTest::newRow("not UTF-8") << QByteArray("Dev\xff");
    }
    void panelThenBookmark()
    {
        QFETCH(QByteArray, name);
        const QString dev = developerFolder(scratch(), PathCodec::decode(name));
        Defaults defaults(storePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        const QString requested = dev + QLatin1Char('/'); // as the default folder is spelled

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(requested);
        // No bookmark under the requested spelling: the panel is open, and
        // nothing else has happened yet.
        QVERIFY(m_chooser->isOpen());
        QCOMPARE(m_chooser->beginCount(), 1);
        const FolderChooser::Options &options = m_chooser->lastOptions();
        QCOMPARE(options.allowsMultipleSelection, false);
        QCOMPARE(options.canChooseDirectories, true);
        QCOMPARE(options.canCreateDirectories, false);
        QCOMPARE(options.canChooseFiles, false);
        QCOMPARE(options.message, m_English);
        QCOMPARE(options.showsHiddenFiles, true);
        QVERIFY(!data.selectedDeveloperPath());

        // The panel reports the folder with a trailing "/"; the path goes on without it.
        QVERIFY(m_chooser->complete({requested}));
        QCOMPARE(out.finish(), (Lines{"selected url " + folderUrl(dev) + ' ' + PathCodec::encode(dev),
                                      "resolved url " + folderUrl(dev), "Started accessing"}));
        QVERIFY(m_alerts->alerts().isEmpty());
        QVERIFY(defaults.bytes(FileHelper::bookmarkKey(dev)).has_value());
        QVERIFY(!defaults.contains(FileHelper::bookmarkKey(requested)));
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev));
        QCOMPARE(defaults.string(QStringLiteral("selectedDeveloperPath")), std::optional<QString>(dev));
        QCOMPARE(m_bookmarks->accessStarted, QStringList{dev});
        waitForRunEnd(data);

        // A later run of the program: same store, the stored path.
        Defaults reopened(defaults.filePath());
        AppData later(reopened);
        DeveloperFolderAccess laterAccess = accessFor(later);
        QCOMPARE(later.selectedDeveloperPath(), std::optional<QString>(dev));
        const quint64 generation = later.runGeneration();
        StreamCapture again(STDOUT_FILENO);
        laterAccess.requestDeveloperFolder(*later.selectedDeveloperPath());
        QCOMPARE(again.finish(), (Lines{"resolved url " + folderUrl(dev), "Started accessing"}));
        QCOMPARE(m_chooser->beginCount(), 1);
        QVERIFY(later.runGeneration() > generation);
        QVERIFY(m_alerts->alerts().isEmpty());
        waitForRunEnd(later);
        // QTemporaryDir cannot remove a name that is not UTF-8.
        removeDeveloperFolder(dev);
    }

    // A bookmark is found only under the very spelling of the path it was
    // stored for.
    void bookmarkKeyIsExact_data()
    {
        QTest::addColumn<QString>("storedSuffix");
        QTest::addColumn<QString>("requestedSuffix");
        QTest::addColumn<bool>("found");
        QTest::newRow("same spelling") << "" << "" << true;
        QTest::newRow("stored with a trailing slash") << "/" << "" << false;
        QTest::newRow("requested with a trailing slash") << "" << "/" << false;
        QTest::newRow("requested with a doubled slash") << "" << "//" << false;
    }
    void bookmarkKeyIsExact()
    {
        QFETCH(QString, storedSuffix);
        QFETCH(QString, requestedSuffix);
        QFETCH(bool, found);
        const QString dev = developerFolder(scratch());
        QCOMPARE(FileHelper::bookmarkKey(dev + storedSuffix), QStringLiteral("bm2:") + dev + storedSuffix);
        Defaults defaults(storePath());
        const auto token = Bookmarks::system().create(dev);
        QVERIFY(token.has_value());
        defaults.setBytes(FileHelper::bookmarkKey(dev + storedSuffix), *token);
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(dev + requestedSuffix);
        const Lines lines = out.finish();
        QCOMPARE(m_chooser->isOpen(), !found);
        QCOMPARE(lines.isEmpty(), !found);
        if (found) {
            QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev + requestedSuffix));
            waitForRunEnd(data);
        } else {
            QVERIFY(!data.selectedDeveloperPath());
        }
    }

    // The change-location action passes no path: the panel opens even when a
    // bookmark would be at hand.
    void noPathAlwaysAsks()
    {
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        const auto token = Bookmarks::system().create(dev);
        QVERIFY(token.has_value());
        defaults.setBytes(FileHelper::bookmarkKey(dev), *token);
        defaults.setString(QStringLiteral("selectedDeveloperPath"), dev);
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(std::nullopt);
        QVERIFY(m_chooser->isOpen());
        QVERIFY(out.finish().isEmpty());
        QVERIFY(m_bookmarks->accessStarted.isEmpty());
    }

    // The chooser opens where the user chose last (kept in the defaults),
    // else at the usual developer folder when there is one, else at home;
    // never in the process's working folder.
    void chooserStartsWhereTheUserChoseLast_data()
    {
        QTest::addColumn<bool>("usualFolderExists");
        QTest::addColumn<QString>("lastChosen"); // relative to the scratch folder; "" for none
        QTest::addColumn<QString>("expected");   // "last", "usual" or "home"
        QTest::newRow("first time, usual folder") << true << "" << "usual";
        QTest::newRow("first time, no usual folder") << false << "" << "home";
        QTest::newRow("chosen before") << true << "Elsewhere" << "last";
        QTest::newRow("chosen before, since removed") << false << "Removed" << "home";
    }
    void chooserStartsWhereTheUserChoseLast()
    {
        QFETCH(bool, usualFolderExists);
        QFETCH(QString, lastChosen);
        QFETCH(QString, expected);
        const QString base = scratch();
        const QString home = base + QStringLiteral("/home");
        makeFolder(home);
        if (usualFolderExists) {
            makeFolder(home + QStringLiteral("/Library"));
            developerFolder(home + QStringLiteral("/Library"));
        }
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", PathCodec::encode(home));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });

        Defaults defaults(storePath());
        if (!lastChosen.isEmpty()) {
            if (lastChosen != QLatin1String("Removed"))
                makeFolder(base + QLatin1Char('/') + lastChosen);
            defaults.setString(FileHelper::lastChosenFolderKey(), base + QLatin1Char('/') + lastChosen);
        }
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        access.requestDeveloperFolder(std::nullopt);
        QVERIFY(m_chooser->isOpen());
        const QString shown = m_chooser->lastOptions().directory;
        if (expected == QLatin1String("last"))
            QCOMPARE(shown, base + QLatin1Char('/') + lastChosen);
        else if (expected == QLatin1String("usual"))
            QCOMPARE(shown, home + QStringLiteral("/Library/Developer/"));
        else
            QCOMPARE(shown, home);

        // Whatever is chosen is where it opens next time, a folder that is
        // no developer folder too.
        const QString chosen = base + QStringLiteral("/Chosen");
        makeFolder(chosen);
        QVERIFY(m_chooser->complete({chosen}));
        waitForRunEnd(data);
        QCOMPARE(defaults.string(FileHelper::lastChosenFolderKey()), std::optional<QString>(chosen));
        m_alerts->clear();
        access.requestDeveloperFolder(std::nullopt);
        QCOMPARE(m_chooser->lastOptions().directory, chosen);
        QVERIFY(m_chooser->cancel());
    }

    // A stale bookmark is renewed under the key of the folder it resolves to
    // (here not the requested spelling, which keeps its old entry), and the
    // given path goes on.
    void staleBookmarkIsRenewed()
    {
        const QString dev = developerFolder(scratch());
        const QString requested = dev + QLatin1Char('/');
        Defaults defaults(storePath());
        const auto old = Bookmarks::system().create(dev);
        QVERIFY(old.has_value());
        defaults.setBytes(FileHelper::bookmarkKey(requested), *old);
        replaceFolder(dev);
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(requested);
        QCOMPARE(out.finish(), (Lines{"resolved url " + folderUrl(dev), "renew bookmark data", "Started accessing"}));
        QVERIFY(!m_chooser->isOpen());
        QVERIFY(m_alerts->alerts().isEmpty());
        QCOMPARE(defaults.bytes(FileHelper::bookmarkKey(requested)), std::optional<QByteArray>(*old));
        const auto renewed = defaults.bytes(FileHelper::bookmarkKey(dev));
        QVERIFY(renewed.has_value());
        const auto resolved = Bookmarks::system().resolve(*renewed);
        QVERIFY(resolved.has_value());
        QVERIFY(!resolved->isStale);
        // The persisted store has it too.
        QVERIFY(Defaults(defaults.filePath()).bytes(FileHelper::bookmarkKey(dev)) == renewed);
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(requested));
        waitForRunEnd(data);
    }

    // A bookmark that cannot be resolved: an alert with the reason, then the panel.
    void unresolvableBookmark_data()
    {
        QTest::addColumn<bool>("folderGone");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("folder gone") << true << QByteArray();
        QTest::newRow("not a bookmark") << false << QByteArray("\x01\x02junk");
        QTest::newRow("empty bytes") << false << QByteArray("");
    }
    void unresolvableBookmark()
    {
        QFETCH(bool, folderGone);
        QFETCH(QByteArray, stored);
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        if (folderGone) {
            const auto token = Bookmarks::system().create(dev);
            QVERIFY(token.has_value());
            stored = *token;
            QVERIFY(QDir(dev).removeRecursively());
        }
        defaults.setBytes(FileHelper::bookmarkKey(dev), stored);
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        QSignalSpy changes(&data, &AppData::changed);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(dev);
        QVERIFY(out.finish().isEmpty());
        QCOMPARE(m_alerts->alerts().size(), 1);
        verifyAlert(m_alerts->alerts().first(), Bookmarks::system().resolve(stored).error().description);
        if (folderGone)
            QVERIFY(m_alerts->alerts().first().informativeText.contains(dev));
        QVERIFY(m_chooser->isOpen());
        QCOMPARE(changes.count(), 0);
        // The stored entry is left for what it is.
        QCOMPARE(defaults.bytes(FileHelper::bookmarkKey(dev)), std::optional<QByteArray>(stored));
        QVERIFY(m_bookmarks->accessStarted.isEmpty());
    }

    // A stale bookmark that cannot be renewed: an alert, access is not
    // started, and the panel opens.
    void staleBookmarkCannotBeRenewed()
    {
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        const auto old = Bookmarks::system().create(dev);
        QVERIFY(old.has_value());
        defaults.setBytes(FileHelper::bookmarkKey(dev), *old);
        replaceFolder(dev);
        m_bookmarks->failCreateFrom = 1;
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(dev);
        QCOMPARE(out.finish(), (Lines{"resolved url " + folderUrl(dev), "renew bookmark data"}));
        QCOMPARE(m_alerts->alerts().size(), 1);
        verifyAlert(m_alerts->alerts().first(), QStringLiteral("No bookmark for “%1” today.").arg(dev));
        QVERIFY(m_bookmarks->accessStarted.isEmpty());
        QVERIFY(m_chooser->isOpen());
        QCOMPARE(defaults.bytes(FileHelper::bookmarkKey(dev)), std::optional<QByteArray>(*old));
        QVERIFY(!data.selectedDeveloperPath());
    }

    // After a panel choice, a failure inside the access step is shown and the
    // chosen folder is used all the same.
    void panelChoiceGoesOnAfterAccessFailures_data()
    {
        QTest::addColumn<bool>("failRenewal");
        QTest::addColumn<Lines>("tail");
        QTest::addColumn<QString>("message");
        QTest::newRow("stale, renewal fails") << true << Lines{"renew bookmark data"} << "No bookmark for “%1” today.";
        QTest::newRow("access refused") << false << Lines{"Started accessing"} << "Failed to access sandbox files";
    }
    void panelChoiceGoesOnAfterAccessFailures()
    {
        QFETCH(bool, failRenewal);
        QFETCH(Lines, tail);
        QFETCH(QString, message);
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        if (failRenewal) {
            m_bookmarks->forceStale = true;
            m_bookmarks->failCreateFrom = 2; // the chosen folder's bookmark is made, its renewal fails
        } else {
            m_bookmarks->refuseAccess = true;
        }

        access.requestDeveloperFolder(std::nullopt);
        StreamCapture out(STDOUT_FILENO);
        QVERIFY(m_chooser->complete({dev}));
        const Lines lines = out.finish();
        QCOMPARE(lines, (Lines{"selected url " + folderUrl(dev) + ' ' + PathCodec::encode(dev),
                               "resolved url " + folderUrl(dev)}
                         + tail));
        QCOMPARE(m_alerts->alerts().size(), 1);
        verifyAlert(m_alerts->alerts().first(), message.contains(QLatin1String("%1")) ? message.arg(dev) : message);
        QVERIFY(defaults.bytes(FileHelper::bookmarkKey(dev)).has_value());
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev));
        waitForRunEnd(data);
    }

    // Access refused for a stored bookmark: the alert, then the flow goes on
    // as if access had started.
    void accessRefusedGoesOn()
    {
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        const auto token = Bookmarks::system().create(dev);
        QVERIFY(token.has_value());
        defaults.setBytes(FileHelper::bookmarkKey(dev), *token);
        m_bookmarks->refuseAccess = true;
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(dev);
        QCOMPARE(out.finish(), (Lines{"resolved url " + folderUrl(dev), "Started accessing"}));
        QCOMPARE(m_alerts->alerts().size(), 1);
        verifyAlert(m_alerts->alerts().first(), QStringLiteral("Failed to access sandbox files"));
        QCOMPARE(m_chooser->beginCount(), 0);
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev));
        waitForRunEnd(data);
    }

    // Closing the panel without a choice changes nothing anywhere.
    void panelCancelledChangesNothing()
    {
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        defaults.setString(QStringLiteral("selectedDeveloperPath"), dev);
        const QByteArray before = fileBytes(defaults.filePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        QSignalSpy changes(&data, &AppData::changed);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(dev + QStringLiteral("/elsewhere"));
        QVERIFY(m_chooser->cancel());
        QVERIFY(out.finish().isEmpty());
        QVERIFY(m_alerts->alerts().isEmpty());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(fileBytes(defaults.filePath()), before);
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev));
        QVERIFY(!data.lastError());
        QVERIFY(!data.isAnalyzing());
        QCOMPARE(m_bookmarks->createCalls, 0);
    }

    // The flow goes with its window, which may close while the panel is
    // open: a choice that comes after that is dropped, nothing stored or set.
    void flowGoneWhilePanelOpen()
    {
        const QString dev = developerFolder(scratch());
        Defaults defaults(storePath());
        defaults.setString(QStringLiteral("probe"), QStringLiteral("x"));
        const QByteArray before = fileBytes(defaults.filePath());
        AppData data(defaults);
        QSignalSpy changes(&data, &AppData::changed);
        {
            DeveloperFolderAccess access = accessFor(data);
            access.requestDeveloperFolder(std::nullopt);
            QVERIFY(m_chooser->isOpen());
        }

        StreamCapture out(STDOUT_FILENO);
        QVERIFY(m_chooser->complete({dev}));
        QVERIFY(out.finish().isEmpty());
        QCOMPARE(m_bookmarks->createCalls, 0);
        QCOMPARE(fileBytes(defaults.filePath()), before);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!data.selectedDeveloperPath());
    }

    // No bookmark can be made for the chosen folder: an alert naming it;
    // nothing is stored and no folder is set.
    void noBookmarkForTheChoice()
    {
        const QString gone = scratch() + QStringLiteral("/vanished");
        Defaults defaults(storePath());
        defaults.setString(QStringLiteral("probe"), QStringLiteral("x"));
        const QByteArray before = fileBytes(defaults.filePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        QSignalSpy changes(&data, &AppData::changed);

        access.requestDeveloperFolder(std::nullopt);
        StreamCapture out(STDOUT_FILENO);
        QVERIFY(m_chooser->complete({gone}));
        QCOMPARE(out.finish(),
                 (Lines{"selected url file://" + PathCodec::encode(gone) + ' ' + PathCodec::encode(gone)}));
        QCOMPARE(m_alerts->alerts().size(), 1);
        verifyAlert(m_alerts->alerts().first(), Bookmarks::system().create(gone).error().description);
        QVERIFY(m_alerts->alerts().first().informativeText.contains(gone));
        QCOMPARE(fileBytes(defaults.filePath()), before);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!data.selectedDeveloperPath());
        QVERIFY(!data.lastError());
    }

    // A chosen folder without "Xcode" is refused by the model; its bookmark stays.
    void choiceWithoutXcode()
    {
        const QString plain = scratch() + QStringLiteral("/Documents");
        makeFolder(plain);
        Defaults defaults(storePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        access.requestDeveloperFolder(std::nullopt);
        StreamCapture out(STDOUT_FILENO);
        QVERIFY(m_chooser->complete({plain}));
        QCOMPARE(out.finish(), (Lines{"selected url " + folderUrl(plain) + ' ' + PathCodec::encode(plain),
                                      "resolved url " + folderUrl(plain), "Started accessing"}));
        QCOMPARE(data.lastError(), std::optional<AppError>(AppError::invalidDeveloperPath()));
        QVERIFY(Defaults(defaults.filePath()).bytes(FileHelper::bookmarkKey(plain)).has_value());
        QVERIFY(!data.selectedDeveloperPath());
        QVERIFY(!defaults.contains(QStringLiteral("selectedDeveloperPath")));
        QVERIFY(!data.isAnalyzing());
        QVERIFY(m_alerts->alerts().isEmpty());
    }

    // The panel's message is made once, on first use: a table switched later
    // does not change it.
    void panelMessageIsMadeOnce()
    {
        Defaults defaults(storePath());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);
        access.requestDeveloperFolder(std::nullopt);
        QCOMPARE(m_chooser->lastOptions().message, m_English);
        QVERIFY(m_chooser->cancel());

        QCOMPARE(installTranslations(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("de"));
        const QString german = localized(QStringLiteral("developer_auth_title"));
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(!m_English.startsWith(german));

        installTranslations(QLocale(QLocale::German, QLocale::Germany));
        access.requestDeveloperFolder(std::nullopt);
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(m_chooser->lastOptions().message, m_English);
        QCOMPARE(m_English.count(QLatin1Char('\n')), 1);
        QVERIFY(m_chooser->cancel());
    }

    // A damaged defaults file is reported and left alone; the access flow
    // still works for the session.
    void corruptDefaultsAreReportedNotReplaced()
    {
        const QString dev = developerFolder(scratch());
        const QString file = m_dir.filePath(QStringLiteral("corrupt.json"));
        const QByteArray damaged("{\"selectedDeveloperPath\": \"/x\", ");
        Fixture::writeFile(file, damaged);

        StreamCapture err(STDERR_FILENO);
        Defaults defaults(file);
        const Lines reported = err.finish();
        QVERIFY(!defaults.error().isEmpty());
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported.first().contains(file.toUtf8()), reported.first().constData());
        AppData data(defaults);
        DeveloperFolderAccess access = accessFor(data);

        StreamCapture out(STDOUT_FILENO);
        access.requestDeveloperFolder(std::nullopt);
        QVERIFY(m_chooser->complete({dev}));
        QCOMPARE(data.selectedDeveloperPath(), std::optional<QString>(dev));
        waitForRunEnd(data);
        // Within the session the bookmark is found again without a panel.
        access.requestDeveloperFolder(dev);
        QCOMPARE(m_chooser->beginCount(), 1);
        QCOMPARE(out.finish().size(), 5);
        waitForRunEnd(data);
        QCOMPARE(fileBytes(file), damaged);
    }

    // The Qt alert: warning, one "OK" button, modal, texts never read as
    // markup; a bold headline over details that run a sentence per line.
    void qtAlertIsPlainAndModal()
    {
        QtAlertPresenter presenter;
        AlertPresenter::Alert alert;
        alert.messageText = QStringLiteral("Alert <i>now</i>");
        alert.informativeText = QStringLiteral("The folder “/tmp/<b>x</b> & y” no longer exists here. "
                                               "Choose the folder again, or choose another one. "
                                               "Nothing in the folder or below it was changed.");
        alert.buttonTitles = {QStringLiteral("OK")};

        // Read while the alert runs; the box is closed whatever is found, so a
        // fault fails the test instead of leaving it waiting.
        struct Seen {
            bool found = false, modal = false;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            Qt::TextFormat headlineFormat = Qt::AutoText, detailsFormat = Qt::AutoText;
            bool headlineBold = false;
            int detailLines = 0;
            QString headline, details;
            QStringList buttons;
        } seen;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.found = true;
            seen.modal = box->isModal();
            seen.icon = box->icon();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                seen.headlineFormat = label->textFormat();
                seen.headlineBold = label->font().bold();
                seen.headline = label->text();
            }
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
                seen.detailsFormat = label->textFormat();
                seen.details = label->text();
                const QFontMetrics metrics = label->fontMetrics();
                seen.detailLines = metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text()).height()
                                   / metrics.lineSpacing();
            }
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
            else
                box->reject();
        });
        const int pressed = presenter.runModal(alert);
        QVERIFY(seen.found);
        QVERIFY(seen.modal);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.headlineFormat, Qt::PlainText);
        QCOMPARE(seen.detailsFormat, Qt::PlainText);
        QCOMPARE(seen.headline, alert.messageText);
        QVERIFY(seen.headlineBold);
        QCOMPARE(seen.details, alert.informativeText);
        // Three short sentences take no more than three lines.
        QVERIFY2(seen.detailLines <= 3, qPrintable(QString::number(seen.detailLines)));
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
        QCOMPARE(pressed, 0);
    }

    // The Qt folder chooser: non-blocking, folders only, hidden files shown,
    // nothing created, the message as plain text; it reports back once closed.
    void qtFolderChooser()
    {
        const QString dev = developerFolder(scratch());
        QtFolderChooser chooser;
        FolderChooser::Options options;
        options.canChooseDirectories = true;
        options.message = QStringLiteral("Grant <b>access</b>\nsecond line");
        options.showsHiddenFiles = true;
        options.directory = QFileInfo(dev).path();

        QList<std::pair<FolderChooser::Response, QStringList>> answers;
        auto record = [&](FolderChooser::Response response, const QStringList &paths) {
            answers.append({response, paths});
        };
        auto openDialog = [&]() -> QFileDialog * {
            chooser.begin(options, record);
            // begin() returned with the dialog still open.
            QFileDialog *found = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                    found = dialog;
            }
            return found;
        };

        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(answers.isEmpty());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(dialog->testOption(QFileDialog::ShowDirsOnly));
        QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
        QVERIFY(dialog->filter().testFlag(QDir::Hidden));
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("brushwick_chooser_message"));
        QVERIFY(message);
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), options.message);
        QCOMPARE(dialog->directory().absolutePath(), options.directory);
        // Only folders can be chosen: no file-type row, and no column that
        // says "Folder" on every line or cuts the dates short.
        for (const char *name : {"fileTypeLabel", "fileTypeCombo"}) {
            auto *widget = dialog->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(widget && !widget->isVisible(), name);
        }
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(tree);
        QVERIFY(tree->header()->isSectionHidden(2));
        QCOMPARE(tree->header()->sectionResizeMode(3), QHeaderView::ResizeToContents);
        dialog->reject();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first, FolderChooser::Response::Cancel);

        dialog = openDialog();
        QVERIFY(dialog);
        dialog->setDirectory(QFileInfo(dev).path());
        dialog->selectFile(dev);
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.last().first, FolderChooser::Response::OK);
        QCOMPARE(answers.last().second, QStringList{dev});
    }
};

QTEST_MAIN(TestAccess)
#include "tst_access.moc"
