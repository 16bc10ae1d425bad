#include "platform/defaults.h"

#include "platform/basedirs.h"
#include "support/fixture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveReopening()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config/defaults.json");
        {
            Defaults d(path);
            d.setString("selectedDeveloperPath", "/home/u/Library/Developer");
            d.setBytes("bm2:/a", QByteArray("\x00\x01\xffzz", 5));
            QVERIFY(d.error().isEmpty());
        }
        Defaults d(path);
        QCOMPARE(d.string("selectedDeveloperPath"), std::optional<QString>("/home/u/Library/Developer"));
        QCOMPARE(d.bytes("bm2:/a"), std::optional<QByteArray>(QByteArray("\x00\x01\xffzz", 5)));
        // A value is either a string or bytes, never read as the other.
        QVERIFY(!d.bytes("selectedDeveloperPath"));
        QVERIFY(!d.string("bm2:/a"));
        QVERIFY(!d.string("missing"));
    }

    void keysAreExact()
    {
        // Slashes are data: these are three different keys.
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        {
            Defaults d(path);
            d.setBytes("bm2:/a/b", "1");
            d.setBytes("bm2:/a/b/", "2");
            d.setBytes("bm2://a/b", "3");
        }
        Defaults d(path);
        QCOMPARE(d.bytes("bm2:/a/b"), std::optional<QByteArray>("1"));
        QCOMPARE(d.bytes("bm2:/a/b/"), std::optional<QByteArray>("2"));
        QCOMPARE(d.bytes("bm2://a/b"), std::optional<QByteArray>("3"));
        QVERIFY(!d.bytes("bm2:a/b"));
    }

    void damagedFileIsReportedAndLeftInPlace_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"selectedDeveloperPath\": ");
        QTest::newRow("array") << QByteArray("[1, 2]");
    }

    void damagedFileIsReportedAndLeftInPlace()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        Fixture::writeFile(path, content);

        Defaults d(path);
        QVERIFY(!d.error().isEmpty());
        QVERIFY(d.error().contains(path));
        QVERIFY(!d.isPersistent());
        // Changes still work for the session but never replace the file.
        d.setString("selectedDeveloperPath", "/x");
        QCOMPARE(d.string("selectedDeveloperPath"), std::optional<QString>("/x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    // The window keeps its store loaded for its whole life while the report
    // writes the same file: each change lands on what the file holds then,
    // so neither drops a key the other set meanwhile.
    void concurrentWritersKeepEachOthersKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        Defaults window(path);
        Defaults report(path);
        window.setString("selectedDeveloperPath", "/dev");
        report.setBytes("pinnedItems", QByteArray("a\0", 2));
        // Not read yet: the window still holds what it loaded.
        QVERIFY(!window.contains("pinnedItems"));
        window.setString("frame", "1 2 3 4");
        report.setBytes("pinnedItems", QByteArray("b\0", 2));
        QVERIFY(report.reload());
        QCOMPARE(report.string("frame"), std::optional<QString>("1 2 3 4"));

        const Defaults fresh(path);
        QCOMPARE(fresh.string("selectedDeveloperPath"), std::optional<QString>("/dev"));
        QCOMPARE(fresh.string("frame"), std::optional<QString>("1 2 3 4"));
        QCOMPARE(fresh.bytes("pinnedItems"), std::optional<QByteArray>(QByteArray("b\0", 2)));
        // Reading again shows the window the pins the report wrote.
        QVERIFY(window.reload());
        QCOMPARE(window.bytes("pinnedItems"), std::optional<QByteArray>(QByteArray("b\0", 2)));
        QVERIFY(!QFile::exists(path + ".lock"));
    }

    // A file damaged after it was loaded is still never overwritten; what
    // was held stays.
    void fileDamagedMeanwhileIsLeftInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        Defaults d(path);
        d.setString("k", "v");
        const QByteArray damaged("{\"k\": ");
        Fixture::writeFile(path, damaged);
        QVERIFY(!d.reload());
        QVERIFY(d.error().contains("damaged"));
        QCOMPARE(d.string("k"), std::optional<QString>("v"));
        d.setString("other", "x");
        QVERIFY(d.isDamaged());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), damaged);
    }

    void readOnlyStoreNeverWrites()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        {
            Defaults d(path);
            d.setString("k", "v");
        }
        Defaults readOnly(path, Defaults::Mode::ReadOnly);
        QCOMPARE(readOnly.string("k"), std::optional<QString>("v"));
        readOnly.setString("k", "changed");
        QCOMPARE(readOnly.string("k"), std::optional<QString>("changed"));
        QCOMPARE(Defaults(path).string("k"), std::optional<QString>("v"));
    }

    // As root the store is written by the unprivileged user into a folder it
    // does not own; otherwise into the owner's folder made read-only.
    void unwritableFolderIsReported()
    {
        Fixture::SharedTempDir dir;
        if (!dir.isValid())
            QSKIP(qPrintable(dir.errorString()));
        const QString path = dir.filePath("defaults.json");
        const auto write = [&] {
            Defaults d(path);
            d.setString("k", "v");
            return d.error().isEmpty() ? 1 : 0;
        };
        int result = -1;
        if (Fixture::canDropPrivileges()) {
            result = Fixture::runUnprivileged(write);
        } else {
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            if (::access(QFile::encodeName(dir.path()).constData(), W_OK) == 0)
                QSKIP("folder permissions do not hold for this user");
            result = write();
        }
        QCOMPARE(result, 0);
        QVERIFY(!QFile::exists(path));
    }

    // Every base folder is found one way: an absolute XDG_* value, else
    // below the home; a relative value counts as unset (never below the
    // working folder), and a relative HOME as no HOME. The settings file
    // lies below the configuration folder so found.
    void baseFoldersFollowTheRules_data()
    {
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("configHome"); // null: unset
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("state"); // with XDG_STATE_HOME relative
        QTest::newRow("home only") << QByteArray("/h/u") << QByteArray() << QByteArray("/h/u/.config")
                                   << QByteArray("/h/u/.local/state");
        QTest::newRow("home with a trailing slash")
            << QByteArray("/h/u/") << QByteArray() << QByteArray("/h/u/.config") << QByteArray("/h/u/.local/state");
        QTest::newRow("absolute XDG_CONFIG_HOME")
            << QByteArray("/h/u") << QByteArray("/c") << QByteArray("/c") << QByteArray("/h/u/.local/state");
        QTest::newRow("relative XDG_CONFIG_HOME")
            << QByteArray("/h/u") << QByteArray("rel") << QByteArray("/h/u/.config") << QByteArray("/h/u/.local/state");
        QTest::newRow("empty XDG_CONFIG_HOME")
            << QByteArray("/h/u") << QByteArray("") << QByteArray("/h/u/.config") << QByteArray("/h/u/.local/state");
        QTest::newRow("root's home") << QByteArray("/") << QByteArray() << QByteArray("/.config")
                                     << QByteArray("/.local/state");
    }
    void baseFoldersFollowTheRules()
    {
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, state);
        const QByteArray savedHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("XDG_STATE_HOME");
        });
        qputenv("HOME", home);
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        qputenv("XDG_STATE_HOME", "state");
        QCOMPARE(BaseDirs::configHome(), config);
        QCOMPARE(Defaults::standardFilePath(), QString::fromUtf8(config + "/Brushwick/defaults.json"));
        QCOMPARE(BaseDirs::stateHome(), state);
    }

    // A HOME that is no absolute path is no home: the user database's is
    // taken instead, never the working folder.
    void relativeHomeIsNoHome()
    {
        const QByteArray savedHome = qgetenv("HOME");
        const auto restore = qScopeGuard([&] { qputenv("HOME", savedHome); });
        qputenv("HOME", "rel");
        const QByteArray home = BaseDirs::home();
        QVERIFY2(home.isEmpty() || home.startsWith('/'), home.constData());
        QVERIFY(!BaseDirs::dataHome().startsWith("rel"));
    }

    // With no place for the settings, nothing pretends they are empty: the
    // store is damaged (so nothing is moved by pins it cannot read), says
    // why, and keeps changes in memory only.
    void noPlaceForTheSettings()
    {
        Defaults none{QString()};
        QVERIFY(none.isDamaged());
        QVERIFY(!none.isPersistent());
        QVERIFY2(none.error().startsWith(QStringLiteral("the settings cannot be found: no home folder is known")),
                 qPrintable(none.error()));
        none.setString("k", "v");
        QCOMPARE(none.string("k"), std::optional<QString>("v"));
    }
};

QTEST_GUILESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
