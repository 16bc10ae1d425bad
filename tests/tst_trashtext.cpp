// The Trash's work on bytes alone: the .trashinfo text for any path bytes,
// the names items get in files/ at the length limit, and how item paths
// are taken apart. No file system is touched.

#include "platform/trashtext.h"

#include <QTest>

#include <optional>

namespace {

// Needed for multi-byte characters, since QByteArray(n, ch) repeats a single byte. A count of zero
// or less gives an empty array.
QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Takes the numbers as a calendar shows them and shifts them to what std::tm counts from: years
// from 1900 and months from 0, so 2024 and 2 become 124 and 1. The weekday, the day of the year
// and the daylight saving flag stay zero, so an expected date can rest on the six given fields
// alone.
std::tm localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

} // namespace

// Qt Test calls a slot's _data partner first, then the slot once per row. The name and type in a
// QFETCH must match an addColumn of that partner, so a renamed column has to change in both
// places.
class TestTrashText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every byte that is not unreserved or "/" is escaped, so a trash tool
    // reads the exact bytes back whatever the name holds.
    void infoTextEncodesThePathBytes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QByteArray("/home/u/Build-1") << QByteArray("/home/u/Build-1");
        QTest::newRow("unreserved kept") << QByteArray("/a-b.c_d~e") << QByteArray("/a-b.c_d~e");
        QTest::newRow("spaces") << QByteArray("/My Disk/Shop abc") << QByteArray("/My%20Disk/Shop%20abc");
        // The percent sign itself becomes %25. Were "%41" in a name left alone, reading the record
        // back would turn it into "A" and point at another file.
        QTest::newRow("percent") << QByteArray("/100%/%41") << QByteArray("/100%25/%2541");
        // A raw line break would end the Path line and let the rest of the name pass for a line of
        // its own. The "=" is escaped as well, while the slash before "etc" stays.
        QTest::newRow("line breaks") << QByteArray("/a\nPath=/etc\r") << QByteArray("/a%0APath%3D/etc%0D");
        QTest::newRow("URL syntax") << QByteArray("/a?b#c[d]&e;f+g,h:i@j")
                                    << QByteArray("/a%3Fb%23c%5Bd%5D%26e%3Bf%2Bg%2Ch%3Ai%40j");
        QTest::newRow("UTF-8") << QByteArray("/caf\xc3\xa9") << QByteArray("/caf%C3%A9");
        // The escapes work byte by byte with no decoding first: 0xE9 alone is no UTF-8 character,
        // yet it comes out as %E9 and can be read back unchanged.
        QTest::newRow("not UTF-8") << QByteArray("/caf\xe9-\xff\x80") << QByteArray("/caf%E9-%FF%80");
        QTest::newRow("control bytes") << QByteArray("/\x01\x7f", 3) << QByteArray("/%01%7F");
        QTest::newRow("relative, from a top directory")
            << QByteArray("Archives/2023/A b") << QByteArray("Archives/2023/A%20b");
    }
    void infoTextEncodesThePathBytes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, encoded);
        const QByteArray text = TrashText::infoText(path, "2024-02-29T13:05:09");
        // The whole text is compared, so the order of the two keys and the line break after the
        // last one are part of what is promised.
        QCOMPARE(text, "[Trash Info]\nPath=" + encoded + "\nDeletionDate=2024-02-29T13:05:09\n");
        // Checks the table itself against Qt's own decoder, so a slip in an expected value shows
        // here and is not taken for the right encoding. The next line then takes the text back
        // through recordedPath.
        QCOMPARE(QByteArray::fromPercentEncoding(encoded), path);
        QCOMPARE(TrashText::recordedPath(text), std::optional<QByteArray>(path));
    }

    // The path a record holds, as this program and other Trash tools write
    // records; a record that does not name one path plainly names none.
    void recordedPathIsReadPlainly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("path"); // null: none
        const QByteArray date = "DeletionDate=2024-02-29T13:05:09\n";
        QTest::newRow("as written here") << "[Trash Info]\nPath=/a%20b\n" + date << QByteArray("/a b");
        QTest::newRow("relative") << "[Trash Info]\nPath=Archives/x\n" + date << QByteArray("Archives/x");
        // The date may come before the path, and the last line needs no line break: the end of the
        // text ends it too.
        QTest::newRow("date first") << "[Trash Info]\n" + date + "Path=/x" << QByteArray("/x");
        QTest::newRow("spaces around the equals sign") << QByteArray("[Trash Info]\nPath = /a\n") << QByteArray("/a");
        QTest::newRow("CR LF") << QByteArray("[Trash Info]\r\nPath=/a\r\n") << QByteArray("/a");
        QTest::newRow("comments and blank lines")
            << QByteArray("# made by hand\n\n[Trash Info]\n# the path\nPath=/a\n") << QByteArray("/a");
        QTest::newRow("lower-case escapes")
            << QByteArray("[Trash Info]\nPath=/caf%c3%a9\n") << QByteArray("/caf\xc3\xa9");
        QTest::newRow("raw UTF-8") << QByteArray("[Trash Info]\nPath=/caf\xc3\xa9\n") << QByteArray("/caf\xc3\xa9");
        // Lines are told apart before escapes are decoded. The %0A becomes a line break inside the
        // path, and the "Path=/b" behind it does not count as a second key.
        QTest::newRow("escaped line break")
            << QByteArray("[Trash Info]\nPath=/a%0APath=/b\n") << QByteArray("/a\nPath=/b");
        QTest::newRow("a later group is skipped")
            << QByteArray("[Trash Info]\nPath=/a\n[Other]\nPath=/b\n") << QByteArray("/a");
        QTest::newRow("localised key is another key")
            << QByteArray("[Trash Info]\nPath[de]=/b\nPath=/a\n") << QByteArray("/a");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("no group") << QByteArray("Path=/a\n") << QByteArray();
        // The wanted group has to be the first one. A record that opens with another group names
        // no path, even though a good [Trash Info] group follows.
        QTest::newRow("another group first") << QByteArray("[Other]\nPath=/b\n[Trash Info]\nPath=/a\n") << QByteArray();
        QTest::newRow("path only in another group") << "[Trash Info]\n" + date + "[Other]\nPath=/b\n" << QByteArray();
        // Two Path lines are refused even when they agree; no choice is made between them.
        QTest::newRow("path twice") << QByteArray("[Trash Info]\nPath=/a\nPath=/a\n") << QByteArray();
        QTest::newRow("group twice") << QByteArray("[Trash Info]\nPath=/a\n[Trash Info]\n") << QByteArray();
        QTest::newRow("no path") << "[Trash Info]\n" + date << QByteArray();
        QTest::newRow("empty path") << QByteArray("[Trash Info]\nPath=\n") << QByteArray();
        QTest::newRow("escape cut short") << QByteArray("[Trash Info]\nPath=/a%4") << QByteArray();
        QTest::newRow("escape not hex") << QByteArray("[Trash Info]\nPath=/a%zz\n") << QByteArray();
        QTest::newRow("escaped NUL") << QByteArray("[Trash Info]\nPath=/a%00b\n") << QByteArray();
        // The length is given because the array would otherwise end at the NUL and leave a record
        // with the good path "/a". It counts 12 bytes for the group line, 1 for its break, 7 for
        // "Path=/a", and 3 for the NUL, the "b" and the last break: 23.
        QTest::newRow("raw NUL") << QByteArray("[Trash Info]\nPath=/a\0b\n", 23) << QByteArray();
    }
    void recordedPathIsReadPlainly()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, path);
        const auto read = TrashText::recordedPath(text);
        // Null, not empty, marks the rows without a path. A row that gives QByteArray() expects no
        // value at all, so an empty path returned for "Path=" would fail here.
        QCOMPARE(read.has_value(), !path.isNull());
        if (read)
            QCOMPARE(*read, path);
    }

    void deletionDateIsLocalTimeToTheSecond_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QByteArray>("date");
        // One-digit fields must be padded: month 2, minute 5 and second 9 come out as "02", "05"
        // and "09".
        QTest::newRow("leap day") << 2024 << 2 << 29 << 13 << 5 << 9 << QByteArray("2024-02-29T13:05:09");
        QTest::newRow("midnight") << 2000 << 1 << 1 << 0 << 0 << 0 << QByteArray("2000-01-01T00:00:00");
        QTest::newRow("last second of a year")
            << 1999 << 12 << 31 << 23 << 59 << 59 << QByteArray("1999-12-31T23:59:59");
    }
    void deletionDateIsLocalTimeToTheSecond()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QByteArray, date);
        QCOMPARE(TrashText::deletionDate(localTime(year, month, day, hour, minute, second)), date);
    }

    // The name in files/: the item's own while it fits, then ".2", ".3"…
    // before the extension; too long, it is cut between characters (bytes
    // that are not UTF-8 anywhere), keeping the extension and the number.
    void trashNameFitsTheLimit_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray e = "\xc3\xa9";              // é, two bytes
        const QByteArray dash = "\xe2\x80\x94";       // —, three bytes
        const QByteArray smile = "\xf0\x9f\x98\x80";  // four bytes
        // Attempt 1 adds no number. Numbers start with attempt 2, which gives ".2", so there is no
        // ".1".
        QTest::newRow("own name") << QByteArray("Build") << 1 << 245 << QByteArray("Build");
        QTest::newRow("second try") << QByteArray("Build") << 2 << 245 << QByteArray("Build.2");
        QTest::newRow("number before the extension")
            << QByteArray("log.tar.gz") << 3 << 245 << QByteArray("log.3.tar.gz");
        // The leading dot of a hidden name does not start an extension; otherwise the number would
        // land before ".cache" and give ".2.cache".
        QTest::newRow("hidden name has no extension") << QByteArray(".cache") << 2 << 245 << QByteArray(".cache.2");
        QTest::newRow("exactly at the limit") << QByteArray(245, 'a') << 1 << 245 << QByteArray(245, 'a');
        QTest::newRow("one over the limit") << QByteArray(246, 'b') << 1 << 245 << QByteArray(245, 'b');
        // The number is paid for out of the stem: ".10" takes 3 bytes, which leaves 242 of the
        // 245.
        QTest::newRow("long, with a number") << QByteArray(250, 'b') << 10 << 245 << QByteArray(242, 'b') + ".10";
        // 127 letters are 254 bytes. 122 of them fill 244, and one more would make 246, so the
        // result stays a byte short of the limit and no letter is split.
        QTest::newRow("two-byte letters, cut between them") << repeated(e, 127) << 1 << 245 << repeated(e, 122);
        QTest::newRow("three-byte letters") << repeated(dash, 85) << 1 << 245 << repeated(dash, 81);
        QTest::newRow("four-byte letters") << repeated(smile, 63) << 1 << 245 << repeated(smile, 61);
        // ".2" leaves 243 bytes for the stem. 60 letters take 240 and 61 would take 244, so one
        // letter fewer fits than in the row above.
        QTest::newRow("four-byte letters and a number")
            << repeated(smile, 63) << 2 << 245 << repeated(smile, 60) + ".2";
        QTest::newRow("extension kept") << QByteArray(248, 'c') + ".tar.gz" << 1 << 245
                                        << QByteArray(238, 'c') + ".tar.gz";
        // ".7" and ".tar.gz" take 2 and 7 bytes, so 245 - 9 = 236 bytes of the stem remain.
        QTest::newRow("extension and number kept")
            << QByteArray(248, 'c') + ".tar.gz" << 7 << 245 << QByteArray(236, 'c') + ".7.tar.gz";
        // A quarter of 40 is 10 bytes and ".xxx…" has 21, so it is not treated as an extension.
        // The number goes to the very end, and the 24 bytes that result need no cut.
        QTest::newRow("extension over a quarter is part of the stem")
            << "a." + QByteArray(20, 'x') << 2 << 40 << "a." + QByteArray(20, 'x') + ".2";
        QTest::newRow("long extension cut with the stem")
            << "a." + QByteArray(60, 'x') << 1 << 40 << "a." + QByteArray(38, 'x');
        QTest::newRow("not UTF-8, cut anywhere") << QByteArray(250, '\xff') << 1 << 245 << QByteArray(245, '\xff');
        // Going back from the cut to look for the start of a character would find none in this
        // name. It is cut at 245 all the same, not emptied.
        QTest::newRow("lone continuation bytes, cut anywhere")
            << QByteArray(250, '\x80') << 1 << 245 << QByteArray(245, '\x80');
        // The 245th byte is the first half of "é", whose second half falls beyond the limit. Half
        // a letter is not kept, so the name ends after the 244 plain bytes.
        QTest::newRow("a lead byte at the cut is dropped")
            << QByteArray(244, 'a') + e + "zz" << 1 << 245 << QByteArray(244, 'a');
    }
    void trashNameFitsTheLimit()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, attempt);
        QFETCH(int, limit);
        QFETCH(QByteArray, expected);
        const QByteArray made = TrashText::trashName(name, attempt, limit);
        QCOMPARE(made, expected);
        // Holds the limit apart from the table, so a row whose expected name is itself too long
        // cannot pass.
        QVERIFY(made.size() <= limit);
    }

    void splitItemPath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder"); // null when refused
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("plain") << QByteArray("/a/b") << QByteArray("/a") << QByteArray("b") << QString();
        QTest::newRow("in the root") << QByteArray("/b") << QByteArray("/") << QByteArray("b") << QString();
        // Empty and "." parts drop out, and so does the slash at the end: the parts left are "a"
        // and "b", giving the folder "/a" and the name "b".
        QTest::newRow("repeated slashes and dots")
            << QByteArray("//a//./b/") << QByteArray("/a") << QByteArray("b") << QString();
        QTest::newRow("not UTF-8") << QByteArray("/a\xff/b\xe9") << QByteArray("/a\xff") << QByteArray("b\xe9")
                                   << QString();
        QTest::newRow("relative") << QByteArray("a/b") << QByteArray() << QByteArray() << "not absolute";
        // ".." is refused, not worked out: "/a/../b" is not read as "/b".
        QTest::newRow("up a folder") << QByteArray("/a/../b") << QByteArray() << QByteArray() << "goes up a folder";
        QTest::newRow("the root") << QByteArray("/") << QByteArray() << QByteArray() << "root folder";
        QTest::newRow("only dots") << QByteArray("/./.") << QByteArray() << QByteArray() << "root folder";
        QTest::newRow("NUL") << QByteArray("/a\0b", 4) << QByteArray() << QByteArray() << "NUL";
    }
    void splitItemPath()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
        const auto split = TrashText::splitItemPath(path);
        // A null folder marks the rows that must be refused. For these the error is looked at, and
        // the checks below, which need a split, are not reached.
        if (folder.isNull()) {
            QVERIFY(!split);
            QVERIFY2(split.error().contains(reason), qPrintable(split.error()));
            return;
        }
        QVERIFY(split);
        QCOMPARE(split->folder, folder);
        QCOMPARE(split->name, name);
    }

    // A path recorded at a move is split exactly as it was joined.
    void splitRecordedPath_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder"); // null: none
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("entry") << QByteArray("/t/files/x y") << QByteArray("/t/files") << QByteArray("x y");
        QTest::newRow("in the root") << QByteArray("/x") << QByteArray("/") << QByteArray("x");
        QTest::newRow("relative") << QByteArray("t/x") << QByteArray() << QByteArray();
        // Here a slash at the end means there is no name, so nothing is returned. splitItemPath
        // drops such a slash and takes the part before it.
        QTest::newRow("no name") << QByteArray("/t/files/") << QByteArray() << QByteArray();
        QTest::newRow("NUL") << QByteArray("/t/x\0y", 6) << QByteArray() << QByteArray();
    }
    void splitRecordedPath()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        const auto split = TrashText::splitRecordedPath(path);
        // A refusal carries no reason here, unlike in splitItemPath: there is a split or there is
        // none.
        QCOMPARE(split.has_value(), !folder.isNull());
        if (!split)
            return;
        QCOMPARE(split->folder, folder);
        QCOMPARE(split->name, name);
    }
};

// Runs under a QCoreApplication, with no display needed, as these tests work on bytes alone.
QTEST_GUILESS_MAIN(TestTrashText)

#include "tst_trashtext.moc"
