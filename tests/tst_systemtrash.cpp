// What the platform's Trash promises on every system, whichever code keeps
// it (the freedesktop Trash here, QFile::moveToTrash on macOS and in the
// portable flavour): the very item moves, comes back as it was, and a move
// or put-back that cannot be done as asked changes nothing. Needs no window,
// so the macOS build and the portable flavour run it too. The freedesktop
// Trash's own layout is tst_trash's.

#include "platform/filetime.h"
#include "platform/pathcodec.h"
#include "platform/trash.h"
#include "support/fixture.h"
#include "support/temporaryhome.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Fixture::bytesOf;
using Fixture::identityOf;
using Fixture::readBytes;
using Fixture::treeOf;

bool exists(const QByteArray &path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0;
}

// The entry's own modification time as a plan records it.
std::optional<qint64> modifiedOf(const QString &path)
{
    struct stat st{};
    if (::lstat(bytesOf(path).constData(), &st) != 0)
        return std::nullopt;
    return FileTime::modifyMSecsOf(st);
}

// What a test row puts at the item's place.
enum class Kind { file, folder, link };

void make(Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::file:
        Fixture::writeFile(path, QByteArray("a file's bytes"));
        break;
    case Kind::folder:
        Fixture::writeFile(path + QStringLiteral("/Build/Products/app.o"), QByteArray("object"));
        Fixture::writeFile(path + QStringLiteral("/info.plist"), QByteArray("<plist/>"));
        break;
    case Kind::link:
        QVERIFY(::symlink("Elsewhere", bytesOf(path).constData()) == 0);
        break;
    }
}

// What happens between a move and its put-back.
enum class Obstacle {
    placeTaken,    // a new item made at its path
    entryEmptied,  // its entry taken out of the Trash
    entryReplaced, // another item under its entry's name in the Trash
};

} // namespace

class TestSystemTrash : public QObject
{
    Q_OBJECT

    QString m_developer;
    int m_run = 0;

private Q_SLOTS:
    // Each row a developer folder of its own in the home (the Trash is on
    // that file system), holding a folder the links point to.
    void init()
    {
        m_developer = qEnvironmentVariable("HOME") + QStringLiteral("/Developer-%1").arg(++m_run);
        Fixture::writeFile(m_developer + QStringLiteral("/Elsewhere/kept"), QByteArray("kept"));
    }

    void moveAndPutBack_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << Kind::file << QStringLiteral("build.log");
        QTest::newRow("folder with contents") << Kind::folder << QStringLiteral("Shop-abc");
        QTest::newRow("link, not what it points to") << Kind::link << QStringLiteral("Link");
        QTest::newRow("spaces, markup and letters beyond ASCII")
            << Kind::folder << QStringLiteral("<b>Caf\u00e9 & co \u2014 build");
    }
    void moveAndPutBack()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        const QString path = m_developer + QLatin1Char('/') + name;
        make(kind, path);
        const auto identity = identityOf(path);
        QVERIFY(identity);
        const QList<QByteArray> item = treeOf(bytesOf(path));
        const QList<QByteArray> elsewhere = treeOf(bytesOf(m_developer + QStringLiteral("/Elsewhere")));
        // Checked against its modification time as well: the same time moves.
        const auto modified = modifiedOf(path);
        QVERIFY(modified);

        const auto moved = moveToTrash(path, *identity, m_developer, modified);
        QVERIFY2(moved, moved ? "" : qPrintable(moved.error().fullDescription));
        QVERIFY(!exists(bytesOf(path)));
        QCOMPARE(moved->originalPath, path);
        QCOMPARE(moved->within, m_developer);
        QCOMPARE(moved->identity, *identity);
        QVERIFY(!moved->trashedPath.startsWith(m_developer + QLatin1Char('/')));
        QCOMPARE(treeOf(bytesOf(moved->trashedPath)), item);
        QCOMPARE(treeOf(bytesOf(m_developer + QStringLiteral("/Elsewhere"))), elsewhere);

        const auto restored = restoreFromTrash(*moved);
        QVERIFY2(restored, restored ? "" : qPrintable(restored.error().error.fullDescription));
        QCOMPARE(treeOf(bytesOf(path)), item);
        QVERIFY(!exists(bytesOf(moved->trashedPath)));

        // Back once: a second put-back finds nothing and changes nothing.
        const auto again = restoreFromTrash(*moved);
        QVERIFY(!again);
        QCOMPARE(again.error().kind, RestoreError::Kind::gone);
        QCOMPARE(treeOf(bytesOf(path)), item);
    }

    // The checks before the system is asked: only the object that was
    // measured moves, and only from within the developer folder, reached
    // without a link below it. A refused move leaves everything in place.
    void refusedMoveChangesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("replaced since measured") << QStringLiteral("replaced") << QStringLiteral("changed since");
        QTest::newRow("modified since planned")
            << QStringLiteral("modified") << QStringLiteral("modified since it was planned");
        QTest::newRow("outside the developer folder")
            << QStringLiteral("outside") << QStringLiteral("does not lie in the developer folder");
        QTest::newRow("behind a link inside the developer folder")
            << QStringLiteral("behind link") << QStringLiteral("a link inside the developer folder");
    }
    void refusedMoveChangesNothing()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QString path = m_developer + QStringLiteral("/DerivedData/Shop-1");
        make(Kind::folder, path);
        auto identity = identityOf(path);
        QVERIFY(identity);
        QString within = m_developer;
        std::optional<qint64> modified;
        if (change == QLatin1String("modified")) {
            // The same object, its own time a millisecond later than planned.
            modified = modifiedOf(path);
            QVERIFY(modified);
            const qint64 touched = *modified + 1;
            const struct timespec times[2] = {{0, UTIME_OMIT},
                                              {time_t(touched / 1000), long(touched % 1000) * 1000000}};
            QVERIFY(::utimensat(AT_FDCWD, bytesOf(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        } else if (change == QLatin1String("replaced")) {
            const QByteArray bytes = bytesOf(path);
            QVERIFY(::rename(bytes.constData(), (bytes + ".old").constData()) == 0);
            make(Kind::folder, path);
        } else if (change == QLatin1String("outside")) {
            within = m_developer + QStringLiteral("/Elsewhere");
        } else {
            QVERIFY(::symlink("DerivedData", bytesOf(m_developer + QStringLiteral("/Linked")).constData()) == 0);
            path = m_developer + QStringLiteral("/Linked/Shop-1");
        }
        const QList<QByteArray> before = treeOf(bytesOf(m_developer));

        const auto moved = moveToTrash(path, *identity, within, modified);
        QVERIFY(!moved);
        QVERIFY2(moved.error().description.startsWith(
                     QStringLiteral("The item \u201C%1\u201D couldn\u2019t be moved to the Trash: ").arg(path)),
                 qPrintable(moved.error().description));
        QVERIFY2(moved.error().description.contains(reason), qPrintable(moved.error().description));
        QCOMPARE(treeOf(bytesOf(m_developer)), before);
    }

    // A put-back that cannot be done as asked leaves the item in the Trash
    // and what stands at its place as they are, and says why.
    void refusedPutBackChangesNothing_data()
    {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<RestoreError::Kind>("kind");
        QTest::newRow("place taken") << Obstacle::placeTaken << RestoreError::Kind::taken;
        QTest::newRow("entry taken out of the Trash") << Obstacle::entryEmptied << RestoreError::Kind::gone;
        QTest::newRow("entry replaced in the Trash") << Obstacle::entryReplaced << RestoreError::Kind::gone;
    }
    void refusedPutBackChangesNothing()
    {
        QFETCH(Obstacle, obstacle);
        QFETCH(RestoreError::Kind, kind);
        const QString path = m_developer + QStringLiteral("/Shop-1");
        make(Kind::folder, path);
        const auto identity = identityOf(path);
        QVERIFY(identity);
        const auto moved = moveToTrash(path, *identity, m_developer);
        QVERIFY2(moved, moved ? "" : qPrintable(moved.error().fullDescription));
        const QByteArray entry = bytesOf(moved->trashedPath);
        switch (obstacle) {
        case Obstacle::placeTaken:
            make(Kind::file, path);
            break;
        case Obstacle::entryEmptied:
            QVERIFY(::rename(entry.constData(), bytesOf(m_developer + QStringLiteral("/Emptied")).constData()) == 0);
            break;
        case Obstacle::entryReplaced:
            QVERIFY(::rename(entry.constData(), bytesOf(m_developer + QStringLiteral("/Emptied")).constData()) == 0);
            make(Kind::folder, moved->trashedPath);
            break;
        }
        const QList<QByteArray> developer = treeOf(bytesOf(m_developer));
        const QList<QByteArray> trashed = treeOf(entry);

        const auto restored = restoreFromTrash(*moved);
        QVERIFY(!restored);
        QCOMPARE(restored.error().kind, kind);
        QVERIFY2(restored.error().error.description.startsWith(
                     QStringLiteral("The item \u201C%1\u201D couldn\u2019t be put back from the Trash: ").arg(path)),
                 qPrintable(restored.error().error.description));
        QCOMPARE(treeOf(bytesOf(m_developer)), developer);
        QCOMPARE(treeOf(entry), trashed);
    }
};

int main(int argc, char *argv[])
{
    // The user's real Trash is never touched here.
    const TemporaryHome home(TemporaryHome::Data::withDataFolder);
    if (!home.isValid())
        return 2;
    QCoreApplication app(argc, argv);
    TestSystemTrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemtrash.moc"
