// Pins: the paths the user keeps, as given, as stored in the user defaults,
// and as every selection honours them.

#include "model/appdata.h"
#include "model/pins.h"
#include "model/selection.h"
#include "platform/defaults.h"
#include "platform/pathcodec.h"
#include "platform/queues.h"

#include "support/developerfolder.h"
#include "support/fixture.h"
#include "support/items.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

// What Pins::pin and Pins::unpin say when all went well.
const std::expected<bool, QString> kChanged(true);
const std::expected<bool, QString> kUnchanged(false);

// A path of bytes as the program holds it.
QString path(const QByteArray &bytes)
{
    return PathCodec::decode(bytes);
}

QByteArray fileContent(const QString &filePath)
{
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPins : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString storePath() const
    {
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1String(".json"));
    }

private Q_SLOTS:
    // A path the user gives, absolute or relative to the developer folder
    // (never to the working folder), and the pin it makes or why it makes none.
    void normalize_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("pin");     // empty when refused
        QTest::addColumn<int>("refusal");     // -1 when accepted
        const QString dev = QStringLiteral("/home/u/Dev");
        const int ok = -1;
        QTest::newRow("relative") << "Xcode/DerivedData/App-1" << dev << "Xcode/DerivedData/App-1" << ok;
        QTest::newRow("relative, repeated and trailing slashes")
            << "Xcode//DerivedData/App-1/" << dev << "Xcode/DerivedData/App-1" << ok;
        QTest::newRow("absolute inside") << "/home/u/Dev/Xcode/Archives/A" << dev << "Xcode/Archives/A" << ok;
        QTest::newRow("absolute, the folder with a trailing slash")
            << "/home/u/Dev/Xcode/Archives/A" << dev + "/" << "Xcode/Archives/A" << ok;
        QTest::newRow("absolute, repeated slashes in both")
            << "//home///u/Dev//Xcode/Archives/A/" << "/home//u/Dev//" << "Xcode/Archives/A" << ok;
        QTest::newRow("the root as developer folder") << "/Xcode/Archives/A" << "/" << "Xcode/Archives/A" << ok;
        QTest::newRow("bytes that are not UTF-8")
            << path("Xcode/DerivedData/App-\xff\xc3") << dev << path("Xcode/DerivedData/App-\xff\xc3") << ok;
        QTest::newRow("a newline in a name")
            << "/home/u/Dev/Xcode/DerivedData/two\nlines" << dev << "Xcode/DerivedData/two\nlines" << ok;
        QTest::newRow("a dot inside a name")
            << "Xcode/DerivedData/..App.-1" << dev << "Xcode/DerivedData/..App.-1" << ok;

        QTest::newRow("the folder itself") << dev << dev << QString() << int(Pins::Refusal::isDeveloperFolder);
        QTest::newRow("the folder itself, trailing slashes")
            << dev + "//" << dev << QString() << int(Pins::Refusal::isDeveloperFolder);
        QTest::newRow("outside") << "/home/u/Other/Xcode/A" << dev << QString()
                                 << int(Pins::Refusal::outsideDeveloperFolder);
        QTest::newRow("a sibling sharing the folder's name as a prefix")
            << "/home/u/Developer/Xcode/A" << dev << QString() << int(Pins::Refusal::outsideDeveloperFolder);
        QTest::newRow("a folder above") << "/home/u" << dev << QString() << int(Pins::Refusal::outsideDeveloperFolder);
        QTest::newRow("\"..\" leaving the folder")
            << "/home/u/Dev/../Other/A" << dev << QString() << int(Pins::Refusal::dotComponent);
        QTest::newRow("\"..\" relative") << "../Dev/Xcode/A" << dev << QString() << int(Pins::Refusal::dotComponent);
        QTest::newRow("\".\" relative") << "./Xcode/A" << dev << QString() << int(Pins::Refusal::dotComponent);
        QTest::newRow("empty") << "" << dev << QString() << int(Pins::Refusal::empty);
        QTest::newRow("a NUL") << QStringLiteral("Xcode/A") + QChar(0) + QStringLiteral("B") << dev << QString()
                               << int(Pins::Refusal::holdsNul);
    }
    void normalize()
    {
        QFETCH(QString, given);
        QFETCH(QString, folder);
        QFETCH(QString, pin);
        QFETCH(int, refusal);
        const auto normalized = Pins::normalize(given, folder);
        if (refusal < 0) {
            QVERIFY2(normalized, qPrintable(normalized ? QString() : Pins::describe(normalized.error())));
            QCOMPARE(*normalized, pin);
            QCOMPARE(PathCodec::encode(*normalized), PathCodec::encode(pin));
        } else {
            QVERIFY(!normalized);
            QCOMPARE(int(normalized.error()), refusal);
        }
    }

    // An item's path relative to its run's developer folder, written with or
    // without a trailing "/", and whether a pin keeps it.
    void relativePath_data()
    {
        QTest::addColumn<QString>("itemPath");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative"); // empty: none
        QTest::newRow("folder without a slash") << "/d/Dev/Xcode/DerivedData/A" << "/d/Dev" << "Xcode/DerivedData/A";
        QTest::newRow("folder with a slash") << "/d/Dev/Xcode/DerivedData/A" << "/d/Dev/" << "Xcode/DerivedData/A";
        QTest::newRow("folder with repeated slashes")
            << "/d//Dev//Xcode/DerivedData/A" << "/d//Dev//" << "Xcode/DerivedData/A";
        QTest::newRow("a sibling sharing a prefix") << "/d/Developer/Xcode/A" << "/d/Dev" << QString();
        QTest::newRow("another folder") << "/e/Dev/Xcode/A" << "/d/Dev" << QString();
        QTest::newRow("no folder") << "/d/Dev/Xcode/A" << QString() << QString();
    }
    void relativePath()
    {
        QFETCH(QString, itemPath);
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        AnalysisItem item = Items::make(QStringLiteral("A"), 1);
        item.path = itemPath;
        item.developerFolder = folder;
        const auto computed = Pins::relativePath(item);
        QCOMPARE(computed.value_or(QString()), relative);
        QCOMPARE(Pins::isPinned({QStringLiteral("Xcode/DerivedData/A")}, item), relative == "Xcode/DerivedData/A");
    }

    // Each path's bytes, then a NUL: whatever the bytes, the same pins come back.
    void storageRoundTrip()
    {
        const QStringList pins = {
            path("Xcode/DerivedData/two\nlines"),
            path("Xcode/DerivedData/bad-\xff-\xc3"),
            path("Xcode/DerivedData/\x01\x1b[31m\x7f"),
            QStringLiteral("Xcode/DerivedData/back\\slash, \"quotes\", {braces}"),
            QStringLiteral("Xcode/Archives/ leading and trailing space "),
            // The same name in NFC and in NFD: two pins, byte for byte.
            QStringLiteral("Xcode/Archives/caf\u00e9"),
            QStringLiteral("Xcode/Archives/cafe\u0301"),
        };
        QCOMPARE(Pins::encode({"a", "b/c"}), QByteArray("a\0b/c\0", 6));
        {
            Defaults defaults(storePath());
            defaults.setBytes(Pins::kDefaultsKey, Pins::encode(pins));
            QVERIFY(defaults.error().isEmpty());
        }
        const Pins::Decoded read = Pins::read(Defaults(storePath(), Defaults::Mode::ReadOnly));
        QVERIFY(!read.damaged);
        QCOMPARE(read.pins, pins);
        for (qsizetype i = 0; i < pins.size(); ++i)
            QCOMPARE(PathCodec::encode(read.pins[i]), PathCodec::encode(pins[i]));
    }

    // A damaged value never crashes and never pins what was not meant: only
    // whole entries in the stored form count.
    void damagedValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("empty") << QByteArray() << QStringList() << false;
        QTest::newRow("the same pin twice") << QByteArray("Xcode/A\0Xcode/A\0", 16) << QStringList{"Xcode/A"} << false;
        // Cut short, "Xcode/DerivedData/App" could be another item than the one pinned.
        QTest::newRow("no final NUL") << QByteArray("Xcode/A\0Xcode/DerivedData/App", 29) << QStringList{"Xcode/A"}
                                      << true;
        QTest::newRow("empty entries") << QByteArray("\0Xcode/A\0\0", 10) << QStringList{"Xcode/A"} << true;
        QTest::newRow("only NULs") << QByteArray("\0\0\0", 3) << QStringList() << true;
        QTest::newRow("an absolute entry") << QByteArray("/etc\0Xcode/A\0", 13) << QStringList{"Xcode/A"} << true;
        QTest::newRow("a \"..\" entry") << QByteArray("Xcode/../..\0", 12) << QStringList() << true;
        QTest::newRow("a trailing slash") << QByteArray("Xcode/A/\0", 9) << QStringList() << true;
        QTest::newRow("a repeated slash") << QByteArray("Xcode//A\0", 9) << QStringList() << true;
    }
    void damagedValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, pins);
        QFETCH(bool, damaged);
        const Pins::Decoded decoded = Pins::decode(value);
        QCOMPARE(decoded.pins, pins);
        QCOMPARE(decoded.damaged, damaged);
    }

    // A value of another type holds no pins, and changing the pins leaves it
    // as it is rather than guess what it held.
    void valueOfAnotherTypeIsLeftAlone()
    {
        Defaults defaults(storePath());
        defaults.setString(Pins::kDefaultsKey, QStringLiteral("Xcode/A"));
        const Pins::Decoded read = Pins::read(defaults);
        QVERIFY(read.damaged);
        QVERIFY(read.pins.isEmpty());
        const QByteArray before = fileContent(storePath());
        const auto pinned = Pins::pin(defaults, QStringLiteral("Xcode/B"));
        QVERIFY(!pinned);
        QVERIFY2(pinned.error().contains("damaged"), qPrintable(pinned.error()));
        QCOMPARE(fileContent(storePath()), before);
    }

    // Pinning twice or unpinning what is not pinned changes nothing; each
    // change starts from the file as it is, so pins another process set
    // meanwhile stay.
    void pinAndUnpin()
    {
        Defaults window(storePath());
        Defaults report(storePath());
        QCOMPARE(Pins::pin(report, "Xcode/A"), kChanged);
        QCOMPARE(Pins::pin(report, "Xcode/A"), kUnchanged);
        // The window loaded its store before that pin.
        QVERIFY(Pins::read(window).pins.isEmpty());
        QCOMPARE(Pins::current(window).pins, QStringList{"Xcode/A"});
        QCOMPARE(Pins::pin(report, "Xcode/B"), kChanged);
        QCOMPARE(Pins::unpin(window, "Xcode/A"), kChanged);
        QCOMPARE(Pins::unpin(window, "Xcode/A"), kUnchanged);
        QCOMPARE(Pins::read(Defaults(storePath(), Defaults::Mode::ReadOnly)).pins, QStringList{"Xcode/B"});

        Defaults readOnly(storePath(), Defaults::Mode::ReadOnly);
        QVERIFY(!Pins::pin(readOnly, "Xcode/C"));
        QCOMPARE(Pins::current(readOnly).pins, QStringList{"Xcode/B"});
    }

    // A pin names an item as every name is matched: "Café" typed composed
    // keeps the folder stored decomposed (as the other platform writes
    // names), and the other way round; pinning the other spelling finds the
    // pin there, and unpinning it takes it away.
    void pinsMatchAsNamesDo_data()
    {
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<bool>("kept");
        const QString composed = QStringLiteral("Xcode/Archives/Caf\u00e9");
        const QString decomposed = QStringLiteral("Xcode/Archives/Cafe\u0301");
        QTest::newRow("composed pin, decomposed name") << composed << decomposed << true;
        QTest::newRow("decomposed pin, composed name") << decomposed << composed << true;
        QTest::newRow("the same bytes") << decomposed << decomposed << true;
        QTest::newRow("another name") << composed << QStringLiteral("Xcode/Archives/Cafe") << false;
    }
    void pinsMatchAsNamesDo()
    {
        QFETCH(QString, pinned);
        QFETCH(QString, onDisk);
        QFETCH(bool, kept);
        const QString developer = QStringLiteral("/home/u/Library/Developer");
        const AnalysisItem item = Items::onDisk(developer + QLatin1Char('/') + onDisk, 10, {}, developer);
        QCOMPARE(Pins::isPinned(Pins::matchSet({pinned}), item), kept);

        Defaults store(storePath());
        QCOMPARE(Pins::pin(store, pinned), kChanged);
        QCOMPARE(Pins::pin(store, onDisk), kept ? kUnchanged : kChanged);
        QCOMPARE(Pins::unpin(store, onDisk), kChanged);
        QCOMPARE(Pins::current(store).pins, kept ? QStringList() : QStringList{pinned});
    }

    // The window and the report share the pins: a selection made in the
    // window's process, after the report pinned an item in the same defaults
    // file, passes that item by and none other. The developer folder as the
    // window stores it, with or without a trailing "/".
    void selectionInTheWindowSeesTheReportsPins_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("folder without a slash") << QString();
        QTest::newRow("folder with a slash") << QStringLiteral("/");
    }
    void selectionInTheWindowSeesTheReportsPins()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString developer = dir.filePath("Developer");
        DeveloperFolder::build(developer);
        const QString store = dir.filePath("defaults.json");
        QThreadPool pool;
        Defaults window(store);
        AppData data(window, pool);
        QSignalSpy ended(&data, &AppData::analysisEnded);
        data.setDeveloperPath(developer + suffix);
        QVERIFY(ended.wait(20000));
        QVERIFY(waitForBackground(pool, 20000));

        Selection::Filter filter;
        filter.categories = {AnalysisGroup::derivedData};
        const auto selectedNames = [&] {
            QStringList names;
            for (const auto &entry : Selection::select(data, filter, QDateTime::currentDateTimeUtc()))
                names << entry.item.path.section(QLatin1Char('/'), -1);
            return names;
        };
        QCOMPARE(selectedNames(), (QStringList{"Shop-abc", "Tiny-def"}));

        {
            Defaults report(store);
            const auto pin = Pins::normalize(developer + "/Xcode/DerivedData/Shop-abc", developer);
            QVERIFY(pin);
            QCOMPARE(Pins::pin(report, *pin), kChanged);
        }
        const Pins::Decoded pins = Pins::current(window);
        filter.pins = Pins::matchSet(pins.pins);
        QCOMPARE(selectedNames(), QStringList{"Tiny-def"});
        // The analysis itself still lists the pinned item.
        QCOMPARE(data.derivedData()->items().size(), 2);
        // Pins only narrow: they are no rule that picks items.
        Selection::Filter onlyPins;
        onlyPins.pins = filter.pins;
        QVERIFY(onlyPins.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPins)
#include "tst_pins.moc"
