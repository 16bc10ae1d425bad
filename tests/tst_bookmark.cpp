#include "platform/bookmark.h"
#include "platform/localized.h"
#include "platform/pathcodec.h"

#include <QCborMap>
#include <QCborValue>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// mkdir with the path's exact bytes (Qt would re-encode a name that is not UTF-8).
void makeFolder(const QString &path)
{
    if (::mkdir(PathCodec::encode(path).constData(), 0755) != 0)
        qFatal("cannot create %s", PathCodec::encode(path).constData());
}

// Puts a different folder at `path`: the new one exists before the old one
// goes, so the two cannot share an inode.
void replaceFolder(const QString &path)
{
    const QString fresh = path + QStringLiteral(".new");
    makeFolder(fresh);
    if (::rmdir(PathCodec::encode(path).constData()) != 0
        || ::rename(PathCodec::encode(fresh).constData(), PathCodec::encode(path).constData()) != 0)
        qFatal("cannot replace %s", PathCodec::encode(path).constData());
}

// Why a bookmark operation failed, for a test's message; empty when it did
// not. Qt builds a message even when the check holds, and error() of a
// result that holds a value is undefined.
template <typename Result>
QByteArray failureOf(const Result &result)
{
    return result.has_value() ? QByteArray() : result.error().description.toUtf8();
}

} // namespace

class TestBookmark : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    const Bookmarks &m_bookmarks = Bookmarks::system();

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A bookmark brings back exactly the path it was made for, whatever bytes
    // its name holds.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("Developer");
        QTest::newRow("spaces and quotes") << QByteArray("My “Dev” folder ü");
        QTest::newRow("not UTF-8") << QByteArray("Dev\xff\xfe");
        QTest::newRow("trailing newline") << QByteArray("Dev\n");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, name);
        const QString path = m_dir.path() + QLatin1Char('/') + PathCodec::decode(name);
        makeFolder(path);
        const auto token = m_bookmarks.create(path);
        QVERIFY(token.has_value());
        const auto resolved = m_bookmarks.resolve(*token);
        QVERIFY2(resolved.has_value(), failureOf(resolved).constData());
        QCOMPARE(PathCodec::encode(resolved->path), PathCodec::encode(path));
        QVERIFY(!resolved->isStale);
        QVERIFY(m_bookmarks.startAccess(resolved->path));
        // QTemporaryDir cannot remove a name that is not UTF-8.
        QCOMPARE(::rmdir(PathCodec::encode(path).constData()), 0);
    }

    // The reason names the folder, in the window's language: a folder gone,
    // or one that cannot be reached (a link loop above it), where the
    // system's reason is in that language too.
    void goneFolderFailsReadably_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("loopAbove");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("no table") << QLocale::c() << false << ENOENT
                                  << QStringLiteral("The folder \u201C%1\u201D no longer exists.");
        QTest::newRow("English") << english << false << ENOENT
                                 << QStringLiteral("The folder \u201C%1\u201D no longer exists.");
        QTest::newRow("German") << german << false << ENOENT
                                << QStringLiteral("Der Ordner \u201E%1\u201C existiert nicht mehr.");
        QTest::newRow("unreachable, English")
            << english << true << ELOOP
            << QStringLiteral("The folder \u201C%1\u201D cannot be reached: Too many levels of symbolic links.");
        QTest::newRow("unreachable, German")
            << german << true << ELOOP
            << QStringLiteral("Der Ordner \u201E%1\u201C ist nicht erreichbar: Zu viele Ebenen symbolischer Links.");
    }
    void goneFolderFailsReadably()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, loopAbove);
        QFETCH(int, code);
        QFETCH(QString, text);
        if (locale != QLocale::c())
            QVERIFY(!installTranslations(locale).isEmpty());
        const auto restore = qScopeGuard([] { installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)); });
        const QString above = m_dir.filePath(QStringLiteral("above %1"));
        const QString path = loopAbove ? above + QStringLiteral("/inner") : m_dir.filePath(QStringLiteral("gone %1"));
        if (loopAbove)
            makeFolder(above);
        makeFolder(path);
        const auto token = m_bookmarks.create(path);
        QVERIFY(token.has_value());
        QVERIFY(::rmdir(PathCodec::encode(path).constData()) == 0);
        const auto removeLoop = qScopeGuard([&] {
            if (loopAbove)
                ::unlink(PathCodec::encode(above).constData());
        });
        if (loopAbove) {
            // The folder above becomes a link to itself: the path no longer resolves.
            QVERIFY(::rmdir(PathCodec::encode(above).constData()) == 0);
            QVERIFY(::symlink("above %1", PathCodec::encode(above).constData()) == 0);
        }

        const auto resolved = m_bookmarks.resolve(*token);
        QVERIFY(!resolved.has_value());
        QCOMPARE(resolved.error().code, code);
        QCOMPARE(resolved.error().path, path);
        QCOMPARE(resolved.error().description, text.arg(path));
    }

    void anotherFolderAtThePathIsStale()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced"));
        makeFolder(path);
        const auto old = m_bookmarks.create(path);
        QVERIFY(old.has_value());
        replaceFolder(path);

        const auto resolved = m_bookmarks.resolve(*old);
        QVERIFY(resolved.has_value());
        QCOMPARE(resolved->path, path);
        QVERIFY(resolved->isStale);

        // A bookmark made again for the new folder is current.
        const auto renewed = m_bookmarks.create(resolved->path);
        QVERIFY(renewed.has_value());
        QVERIFY(*renewed != *old);
        const auto again = m_bookmarks.resolve(*renewed);
        QVERIFY(again.has_value());
        QVERIFY(!again->isStale);
    }

    void missingItemHasNoBookmark()
    {
        const QString path = m_dir.filePath(QStringLiteral("never-made"));
        const auto token = m_bookmarks.create(path);
        QVERIFY(!token.has_value());
        QCOMPARE(token.error().code, ENOENT);
        QVERIFY2(token.error().description.contains(path), qPrintable(token.error().description));
    }

    // Data that is no bookmark of this version is refused with a reason, not
    // misread as some folder.
    void foreignDataIsRefused_data()
    {
        const QString path = m_dir.filePath(QStringLiteral("foreign"));
        makeFolder(path);
        const auto token = m_bookmarks.create(path);
        QVERIFY(token.has_value());
        const QCborMap current = QCborValue::fromCbor(*token).toMap();
        // The token must carry its version, or a later format could not be told apart.
        QVERIFY(current.contains(QStringLiteral("brushwick-bookmark")));

        auto edited = [&](const QString &key, const QCborValue &value) {
            QCborMap map = current;
            if (value.isUndefined())
                map.remove(key);
            else
                map.insert(key, value);
            return map.toCborValue().toCbor();
        };

        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "not a bookmark";
        QTest::newRow("garbage") << QByteArray("\x00\xffjunk", 6) << "not a bookmark";
        QTest::newRow("a CBOR text") << QCborValue(QStringLiteral("/tmp")).toCbor() << "not a bookmark";
        QTest::newRow("no version") << edited(QStringLiteral("brushwick-bookmark"), QCborValue()) << "not a bookmark";
        QTest::newRow("a later version") << edited(QStringLiteral("brushwick-bookmark"), 2) << "another version";
        QTest::newRow("no path") << edited(QStringLiteral("path"), QCborValue()) << "incomplete";
        QTest::newRow("path as text") << edited(QStringLiteral("path"), path) << "incomplete";
        QTest::newRow("no inode") << edited(QStringLiteral("ino"), QCborValue()) << "incomplete";
    }
    void foreignDataIsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        const auto resolved = m_bookmarks.resolve(data);
        QVERIFY(!resolved.has_value());
        QCOMPARE(resolved.error().code, EINVAL);
        QVERIFY2(resolved.error().description.contains(reason), qPrintable(resolved.error().description));
    }
};

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
