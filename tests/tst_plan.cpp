// The plan file on its own: what is written reads back to the same items,
// byte for byte, and anything that is not a plan made for the folder at hand
// is refused with its reason. No file system is touched.

#include "model/plan.h"
#include "platform/pathcodec.h"

#include <QTest>

#include <limits>

using namespace std::chrono_literals;

namespace {

// The trailing slash matters: entriesOfItems() appends a relative path straight to this string,
// and applicable() checks that plans match with or without it.
const QString kFolder = QStringLiteral("/home/u/Library/Developer/");
const QDateTime kCreated = QDateTime::fromMSecsSinceEpoch(1'797'555'723'456, Qt::UTC); // 2026-12-18T01:02:03.456Z

// Takes the path as bytes, so that a test can hand in names that are not UTF-8. The fixed date is
// 2023-11-14T22:13:20.123Z, which writesTheDocumentedForm() expects in the text; its odd
// milliseconds would show a loss of precision.
Plan::Entry entry(const QByteArray &pathBytes, FileIdentity identity, quint64 size = 4096)
{
    return Plan::Entry{PathCodec::decode(pathBytes), AnalysisGroup::derivedData, size,
                       QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), identity};
}

// A valid plan of two items, as text to spoil one way or another.
QByteArray validText()
{
    // The items differ in name and inode alone: {1, 2} is device 1, inode 2. "App-a", "App-b" and
    // the inode "3" therefore each occur once, and a replacement can hit one item without touching
    // the other.
    return Plan::write(Plan::Document{kFolder,
                                      kCreated,
                                      {entry("/home/u/Library/Developer/Xcode/DerivedData/App-a", {1, 2}),
                                       entry("/home/u/Library/Developer/Xcode/DerivedData/App-b", {1, 3})}});
}

// Replaces every occurrence of `before`, so a caller picks text that is found just where it means
// to change the plan.
QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after)
{
    // Without this stop, a change in the written form would leave the plan unspoilt, and the row
    // would test something other than its name says.
    if (!text.contains(before))
        qFatal("not in the plan: %s", before.constData());
    return text.replace(before, after);
}

// The valid plan with the second item's text replaced by `item`.
QByteArray withSecondItem(const QByteArray &item)
{
    QByteArray text = validText();
    // Relies on the written form: "path" comes first in an item, with one space after its colon.
    const qsizetype start = text.indexOf("{\"path\": \"/home/u/Library/Developer/Xcode/DerivedData/App-b\"");
    // The first closing brace after the start ends the item, because a written item holds no
    // nested object. What follows it, the end of the list and of the document, stays in place.
    const qsizetype end = text.indexOf('}', start) + 1;
    return text.replace(start, end - start, item);
}

QByteArray itemText(const QByteArray &path, const QByteArray &rest = {})
{
    return "{\"path\": \"" + path
           + "\", \"category\": \"derivedData\", \"size\": \"11\", \"date\": "
             "\"2026-12-17T00:00:00.000Z\", \"device\": \"22\", \"inode\": \"33\""
           + rest + "}";
}

} // namespace

// The tests build a document or spoil the text of a valid one, then pass it to the plan functions.
// Refusals are matched by how their message begins, so the order in which the reader makes its
// checks is tested too: a text with several faults must be refused for the one its row names.
class TestPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Any byte but NUL in a path, identities beyond what a JSON number holds
    // exactly, dates at the edges of what is written: the same document and
    // the same path bytes come back, and writing it again gives the same text.
    void roundTripKeepsEveryByte()
    {
        // Bytes that are not UTF-8, a space, quotes and a backslash in the folder itself, so that
        // both the codec and the JSON escaping apply to "developerFolder" as well as to the items.
        const QByteArray folder = "/home/\xff\xfe u/\"Library\"\\Developer";
        // Each path lies where its category is listed, or reading would refuse it: the first under
        // Archives, the last under the dyld caches, the rest under DerivedData. The literal before
        // "bom" is split because \xbf would otherwise take the "b" as a further hex digit.
        const QList<QByteArray> paths = {
            folder + "/Xcode/Archives/caf\xe9-\x80\xc3",              // not UTF-8
            folder + "/Xcode/DerivedData/caf\xc3\xa9 \xf0\x9f\x98\x80", // UTF-8, four-byte sequence
            folder + "/Xcode/DerivedData/line\nbreak\r\ttab\x01\x7f",
            folder + "/Xcode/DerivedData/quote\"back\\slash\\u00e9",
            folder
                + "/Xcode/DerivedData/\xef\xbb\xbf"
                  "bom",
            folder + "/Xcode/DerivedData/\xed\xb2\x80-encoded-surrogate",
            folder + "/CoreSimulator/Caches/dyld/21A328/com.apple.CoreSimulator.SimRuntime.iOS-17-0.21A328",
        };
        Plan::Document plan{PathCodec::decode(folder), kCreated, {}};
        const quint64 max = std::numeric_limits<quint64>::max();
        // 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold. A reader
        // that went through a JSON number would give back 9007199254740992.
        const quint64 above53 = (quint64(1) << 53) + 1;
        // Counting up in the device and down in the inode gives each item its own identity; two
        // alike would be refused as a duplicate.
        for (qsizetype i = 0; i < paths.size(); ++i)
            plan.entries.append(entry(paths.at(i), {above53 + quint64(i), max - quint64(i)}, max / 2 + quint64(i)));
        // The category must follow the path, which for the first item lies under Xcode/Archives.
        // The helper gave derivedData to all of them.
        plan.entries.front().category = AnalysisGroup::archives;
        plan.entries.front().size = 0;
        // This is 0001-01-01T00:00:00.000Z, the earliest moment with a four-digit year from 0001
        // on; the last item gets 9999-12-31T23:59:59.999Z, the latest.
        plan.entries.front().modifyDate = QDateTime::fromMSecsSinceEpoch(-62'135'596'800'000, Qt::UTC);
        plan.entries.back().category = AnalysisGroup::coreSimulatorCaches;
        plan.entries.back().modifyDate = QDateTime::fromMSecsSinceEpoch(253'402'300'799'999, Qt::UTC);
        // Zero is a value like others here: it has to come back as device 0 and inode 0 and not be
        // taken for a missing identity.
        plan.entries.back().identity = {0, 0};

        const QByteArray text = Plan::write(plan);
        const auto read = Plan::read(text);
        QVERIFY2(read, read ? "" : qPrintable(read.error()));
        QCOMPARE(*read, plan);
        // The strings were already compared as part of the document; encoding them again checks
        // the bytes a file operation would use.
        QCOMPARE(PathCodec::encode(read->developerFolder), folder);
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(PathCodec::encode(read->entries.at(i).path), paths.at(i));
        QCOMPARE(Plan::write(*read), text);
        // The first item's numbers as text, 2^53 + 1 and 2^64 - 1. They stand in quotes so that
        // other JSON readers do not round them either.
        QVERIFY(text.contains("\"device\": \"9007199254740993\", \"inode\": \"18446744073709551615\""));
    }

    // The form the manual page shows; a change here breaks plans already written.
    void writesTheDocumentedForm()
    {
        // The whole text is compared, so spacing, field order and the final newline count. With no
        // items the list closes on its own line, as [].
        QCOMPARE(Plan::write(Plan::Document{kFolder, kCreated, {}}),
                 QByteArray("{\n  \"format\": \"brushwick-plan\",\n  \"version\": 1,\n  \"created\": "
                            "\"2026-12-18T01:02:03.456Z\",\n  \"developerFolder\": \"/home/u/Library/Developer/\",\n"
                            "  \"items\": []\n}\n"));
        // With items, each takes one line. "version" is a bare number, while size, device and
        // inode are strings.
        QCOMPARE(validText(),
                 QByteArray("{\n  \"format\": \"brushwick-plan\",\n  \"version\": 1,\n  \"created\": "
                            "\"2026-12-18T01:02:03.456Z\",\n  \"developerFolder\": \"/home/u/Library/Developer/\",\n"
                            "  \"items\": [\n"
                            "    {\"path\": \"/home/u/Library/Developer/Xcode/DerivedData/App-a\", \"category\": "
                            "\"derivedData\", \"size\": \"4096\", \"date\": \"2023-11-14T22:13:20.123Z\", \"device\": "
                            "\"1\", \"inode\": \"2\"},\n"
                            "    {\"path\": \"/home/u/Library/Developer/Xcode/DerivedData/App-b\", \"category\": "
                            "\"derivedData\", \"size\": \"4096\", \"date\": \"2023-11-14T22:13:20.123Z\", \"device\": "
                            "\"1\", \"inode\": \"3\"}\n"
                            "  ]\n}\n"));
    }

    // What a later minor version may add, and spellings that mean the same.
    void acceptsWhatMeansTheSame_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Additions at both levels: a nested object beside "version" and a null inside the second
        // item. Neither may disturb the known fields around it.
        QTest::newRow("unknown fields ignored")
            << replaced(replaced(validText(), "\"version\": 1,", "\"version\": 1, \"tool\": {\"x\": [1]},"),
                        "\"inode\": \"3\"", "\"inode\": \"3\", \"note\": null");
        QTest::newRow("fields in another order, compact")
            << QByteArray("{\"items\":[{\"inode\":\"2\",\"device\":\"1\",\"date\":\"2023-11-14T22:13:20.123Z\","
                          "\"size\":\"4096\",\"category\":\"derivedData\","
                          "\"path\":\"/home/u/Library/Developer/Xcode/DerivedData/App-a\"},{\"inode\":\"3\","
                          "\"device\":\"1\",\"date\":\"2023-11-14T22:13:20.123Z\",\"size\":\"4096\",\"category\":"
                          "\"derivedData\",\"path\":\"\\/home\\/u\\/Library\\/Developer\\/Xcode\\/DerivedData\\/"
                          "App-\\u0062\"}],\"developerFolder\":\"/home/u/Library/Developer/\",\"created\":"
                          "\"2026-12-18T01:02:03.456Z\",\"version\":1,\"format\":\"brushwick-plan\"}");
    }
    void acceptsWhatMeansTheSame()
    {
        QFETCH(QByteArray, text);
        const auto read = Plan::read(text);
        QVERIFY2(read, read ? "" : qPrintable(read.error()));
        // Writing the result again brings both rows to one form: unknown fields are gone, and
        // order and spacing are the program's own.
        QCOMPARE(Plan::write(*read), validText());
    }

    // A plan names only entries where an analysis lists its category's
    // items: a hand-written plan for a folder above them (the home's
    // Documents, the whole Xcode folder) or of the wrong category is refused
    // as a whole, the first such item named.
    void itemsOnlyWhereTheirCategoryIsListed_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("accepted");
        // Paths are relative to the developer folder. The depth depends on the category: an
        // archive item is one level below Xcode/Archives, while a dyld cache is two below its
        // folder, so 21A328 alone is refused and 21A328/com.apple.x accepted. Platform names are
        // matched with their case.
        const QList<std::tuple<const char *, const char *, QByteArray, bool>> rows = {
            {"build folder", "derivedData", "Xcode/DerivedData/App-b", true},
            {"archive folder of a day", "archives", "Xcode/Archives/2026-12-17", true},
            {"device support of each platform", "deviceSupport", "Xcode/iOS DeviceSupport/17.0 (21A328)", true},
            {"device support, macOS", "deviceSupport", "Xcode/macOS DeviceSupport/14.0", true},
            {"simulator device", "simulators", "CoreSimulator/Devices/6F1E-AB", true},
            {"preview device", "previews", "Xcode/UserData/Previews/Simulator Devices/A1", true},
            {"dyld cache", "coreSimulatorCaches", "CoreSimulator/Caches/dyld/21A328/com.apple.x", true},
            {"the home's Documents", "derivedData", "Documents", false},
            {"the whole Xcode folder", "archives", "Xcode", false},
            {"a category folder itself", "derivedData", "Xcode/DerivedData", false},
            {"an entry inside an item", "archives", "Xcode/Archives/2026-12-17/App.xcarchive", false},
            {"an item of another category", "archives", "Xcode/DerivedData/App-b", false},
            {"a platform folder itself", "deviceSupport", "Xcode/iOS DeviceSupport", false},
            {"a platform no run lists", "deviceSupport", "Xcode/visionOS DeviceSupport/1.0", false},
            {"a platform in another case", "deviceSupport", "Xcode/ios DeviceSupport/17.0", false},
            {"a dyld cache folder one level up", "coreSimulatorCaches", "CoreSimulator/Caches/dyld/21A328", false},
            {"a category never analysed", "iosDeviceSupport", "Xcode/iOS DeviceSupport/17.0", false},
        };
        for (const auto &[name, category, relative, accepted] : rows)
            QTest::newRow(name) << QString::fromLatin1(category) << relative << accepted;
    }
    void itemsOnlyWhereTheirCategoryIsListed()
    {
        QFETCH(QString, category);
        QFETCH(QByteArray, relative);
        QFETCH(bool, accepted);
        const QByteArray path = "/home/u/Library/Developer/" + relative;
        QByteArray item = itemText(path);
        // The quotes in the search text keep the replacement to the category's value; the path has
        // DerivedData in it without quotes around it.
        item.replace("\"derivedData\"", "\"" + category.toLatin1() + '"');
        const auto read = Plan::read(withSecondItem(item));
        QCOMPARE(bool(read), accepted);
        if (!accepted) {
            // Items are counted from 1, and the first one is valid, so the message must name item
            // 2. The row for iosDeviceSupport gets this same reason: its name is known as a
            // category, but no place is listed for it.
            QVERIFY2(
                read.error().startsWith(QStringLiteral("item 2 (%1) is not where an analysis lists the items of \"%2\"")
                                            .arg(QString::fromUtf8(path), category)),
                qPrintable(read.error()));
        }
    }

    // The caps of reading and writing agree: a plan too large to write is
    // refused when written (so --plan never leaves a file --apply refuses),
    // and a compact file whose plan would be written back over the cap is
    // no plan either, though the file itself is within it.
    void readingAndWritingCapsAgree()
    {
        const qsizetype count = Plan::kMaxEntries;
        // Makes a full plan whose names all have `nameLength` characters, so its size can be
        // steered by that one number.
        const auto document = [&](qsizetype nameLength) {
            Plan::Document plan{kFolder, kCreated, {}};
            plan.entries.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                QByteArray name = QByteArray::number(i);
                // For i = 7 and a length of 10 the name is "7nnnnnnnnn". The leading digits keep
                // names distinct, and the length must be at least that of the largest number.
                name += QByteArray(nameLength - name.size(), 'n');
                plan.entries.append(entry("/home/u/Library/Developer/Xcode/DerivedData/" + name, {1, quint64(i) + 1}));
            }
            return plan;
        };
        // Each character more in every name adds `count` bytes.
        const qsizetype base = Plan::write(document(10)).size();
        // The division gives how many more characters per name still fit, and the + 1 takes the
        // plan just past the cap, by at most `count` bytes. That small excess is what lets the
        // compact text below fit again.
        const Plan::Document plan = document(10 + (Plan::kMaxBytes - base) / count + 1);
        // Plan::write() applies no cap and gives the oversized text; Plan::encode() is the call
        // that refuses it.
        const QByteArray written = Plan::write(plan);
        QVERIFY(written.size() > Plan::kMaxBytes);

        const auto encoded = Plan::encode(plan);
        QVERIFY(!encoded);
        QVERIFY2(encoded.error().startsWith(
                     QStringLiteral("it would take %1 bytes, more than the 16 MiB").arg(written.size())),
                 qPrintable(encoded.error()));

        QByteArray compact = written;
        // Each item loses 16 bytes: 5 from the line break and indent, 6 after its colons and 5
        // between its fields. That is more than the excess of at most one byte per item, so the
        // result is within the cap.
        compact.replace("\n    ", "").replace("\": ", "\":").replace("\", \"", "\",\"");
        QVERIFY(compact.size() <= Plan::kMaxBytes);
        const auto read = Plan::read(compact);
        QVERIFY(!read);
        // The size named is that of the plan written out, not of the compact text given, so the
        // reader measures what Plan::write() would make of it.
        QVERIFY2(read.error().startsWith(QStringLiteral("written out it takes %1 bytes").arg(written.size())),
                 qPrintable(read.error()));
    }

    // Each refused, with its reason, and nothing of it given back.
    void refusesWhatIsNoPlan_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The start of the expected message; several rows give just enough of it to tell one
        // refusal from another.
        QTest::addColumn<QString>("reason");
        const QByteArray valid = validText();
        // The start of the second item up to the end of its path, for the rows that replace the
        // "path" field and leave the rest of the item alone.
        const QByteArray item = "{\"path\": \"/home/u/Library/Developer/Xcode/DerivedData/App-b\"";

        QTest::newRow("empty") << QByteArray() << "it is not JSON";
        QTest::newRow("truncated") << valid.left(valid.size() / 2) << "it is not JSON";
        // Two bytes go, the final newline and the closing brace. Without the newline alone the
        // text would still be whole JSON.
        QTest::newRow("truncated by one byte") << valid.chopped(2) << "it is not JSON";
        QTest::newRow("text after the object") << valid + "{}" << "it is not JSON";
        // A raw \xff is refused even inside a string; a path with such a byte has to be written
        // with escapes.
        QTest::newRow("not UTF-8 outside escapes") << replaced(valid, "App-a", "App-\xff") << "it is not JSON";
        QTest::newRow("a list") << QByteArray("[]") << "it is not a JSON object";
        QTest::newRow("another format") << replaced(valid, "brushwick-plan", "brushwick-report")
                                        << "its \"format\" is not \"brushwick-plan\"";
        QTest::newRow("no format") << replaced(valid, "\"format\"", "\"formats\"")
                                   << "its \"format\" is not \"brushwick-plan\"";
        // Newer and older versions have separate reasons, and neither is read as far as it happens
        // to be understood.
        QTest::newRow("edited to a newer version")
            << replaced(valid, "\"version\": 1", "\"version\": 2") << "it is of version 2, written by a newer program";
        QTest::newRow("edited to an older version") << replaced(valid, "\"version\": 1", "\"version\": 0")
                                                    << "it is of version 0, which this program no longer reads";
        QTest::newRow("version as a string")
            << replaced(valid, "\"version\": 1", "\"version\": \"1\"") << "its \"version\" is not a whole number";
        // A reader that cut 1.5 down to 1 would take this for the current version.
        QTest::newRow("fractional version")
            << replaced(valid, "\"version\": 1", "\"version\": 1.5") << "its \"version\" is not a whole number";
        // This time of day stands in "created" alone; the items are dated 22:13:20, so they stay
        // valid.
        QTest::newRow("created without milliseconds")
            << replaced(valid, "01:02:03.456Z", "01:02:03Z") << "its \"created\" is not a UTC date";
        QTest::newRow("created in another time zone")
            << replaced(valid, "01:02:03.456Z", "01:02:03.456+01:00") << "its \"created\" is not a UTC date";
        // Of the length written, but not as written: read with a lenient
        // reader they could mean the same moment, or another.
        QTest::newRow("created at 24:00") << replaced(valid, "2026-12-18T01:02:03.456Z", "2026-12-17T24:00:00.000Z")
                                          << "its \"created\" is not a UTC date";
        QTest::newRow("created with a space for T")
            << replaced(valid, "2026-12-18T01:02:03.456Z", "2026-12-18 01:02:03.456Z")
            << "its \"created\" is not a UTC date";
        QTest::newRow("created with a comma for the point")
            << replaced(valid, "2026-12-18T01:02:03.456Z", "2026-12-18T01:02:03,456Z")
            << "its \"created\" is not a UTC date";
        // The number is the very moment of kCreated in milliseconds, and is refused all the same
        // because of its type.
        QTest::newRow("created as a number")
            << replaced(valid, "\"2026-12-18T01:02:03.456Z\"", "1797555723456") << "its \"created\" is not a UTC date";
        QTest::newRow("relative developer folder")
            << replaced(valid, "\"developerFolder\": \"/home", "\"developerFolder\": \"home")
            << "its \"developerFolder\" is not an absolute path";
        // The escape is valid JSON and decodes to a NUL, so the refusal has to come from the check
        // of the path and not from the JSON reader.
        QTest::newRow("NUL in the developer folder")
            << replaced(valid, "\"developerFolder\": \"/home", "\"developerFolder\": \"/\\u0000/home")
            << "its \"developerFolder\" is not an absolute path";
        // Cuts from the start of the list to the end of the text, then puts in an empty object and
        // the document's closing brace.
        QTest::newRow("items an object") << QByteArray(valid).replace(valid.indexOf("[\n    {"), valid.size(), "{}}")
                                         << "its \"items\" is not a list";
        QTest::newRow("item not an object") << withSecondItem("[1]") << "item 2 is not a JSON object";

        // The text begins with the developer folder, so comparing the start of the path would let
        // it through; the check of each component catches it.
        QTest::newRow("path escaping with ..")
            << withSecondItem(itemText("/home/u/Library/Developer/Xcode/../../../../etc")) << "item 2 has an empty";
        QTest::newRow("path ending in ..")
            << withSecondItem(itemText("/home/u/Library/Developer/Xcode/DerivedData/..")) << "item 2 has an empty";
        QTest::newRow("path with a . component")
            << withSecondItem(itemText("/home/u/Library/Developer/./Xcode")) << "item 2 has an empty";
        QTest::newRow("path with an empty component")
            << withSecondItem(itemText("/home/u/Library/Developer/Xcode//DerivedData")) << "item 2 has an empty";
        // After the last slash comes an empty component, so this has the same reason as a double
        // slash.
        QTest::newRow("path with a trailing slash")
            << withSecondItem(itemText("/home/u/Library/Developer/Xcode/DerivedData/")) << "item 2 has an empty";
        QTest::newRow("absolute path elsewhere")
            << withSecondItem(itemText("/etc/passwd")) << "item 2 lies outside the developer folder";
        QTest::newRow("relative path") << withSecondItem(itemText("Xcode/DerivedData/App-b"))
                                       << "item 2 lies outside the developer folder";
        QTest::newRow("a sibling the folder's name starts")
            << withSecondItem(itemText("/home/u/Library/Developer-old/Xcode"))
            << "item 2 lies outside the developer folder";
        // With no slash at the end of the folder, DeveloperX begins with its whole name, so the
        // match must end at a component boundary. Item 1 still passes, as the reason names item 2.
        QTest::newRow("a sibling, folder written without its slash")
            << replaced(withSecondItem(itemText("/home/u/Library/DeveloperX/a")),
                        "\"developerFolder\": \"/home/u/Library/Developer/\"",
                        "\"developerFolder\": \"/home/u/Library/Developer\"")
            << "item 2 lies outside the developer folder";
        // The trailing slash does not lead to the reason for an empty component here: the folder
        // itself is recognised first, with or without it.
        QTest::newRow("the folder itself")
            << withSecondItem(itemText("/home/u/Library/Developer/")) << "item 2 is the developer folder itself";
        QTest::newRow("the folder itself, without its slash")
            << withSecondItem(itemText("/home/u/Library/Developer")) << "item 2 is the developer folder itself";
        QTest::newRow("NUL in a path") << withSecondItem(itemText("/home/u/Library/Developer/a\\u0000b"))
                                       << "item 2's \"path\" is not a path";
        // A lone high surrogate stands for no byte, so the string could not be turned back into a
        // file name.
        QTest::newRow("surrogate no byte gives")
            << withSecondItem(itemText("/home/u/Library/Developer/\\ud800")) << "item 2's \"path\" is not a path";
        // These bytes are "é" in UTF-8: as a path string it would be a second
        // spelling of another item's bytes.
        QTest::newRow("surrogates of valid UTF-8")
            << withSecondItem(itemText("/home/u/Library/Developer/\\udcc3\\udca9"))
            << "item 2's \"path\" is not a path";
        QTest::newRow("path as a list") << replaced(valid, item, "{\"path\": [\"/home\"]")
                                        << "item 2's \"path\" is not a path";
        // A missing field gets the same reason as one of the wrong type; the misspelt "paths"
        // counts as an unknown field.
        QTest::newRow("no path") << replaced(valid, item, "{\"paths\": \"/home/u/Library/Developer/App-b\"")
                                 << "item 2's \"path\" is not a path";

        // The identities still differ, inode 2 and inode 3, so the path alone has to reveal the
        // duplicate.
        QTest::newRow("duplicate path") << replaced(valid, "App-b", "App-a") << "item 2 has the path of an item";
        // The reverse case: two paths, but both items now say device 1 and inode 2.
        QTest::newRow("duplicate identity")
            << replaced(valid, "\"inode\": \"3\"", "\"inode\": \"2\"") << "item 2 has the device and inode of an item";
        QTest::newRow("category of another case") << withSecondItem(
            replaced(itemText("/home/u/Library/Developer/Xcode/DerivedData/a"), "\"derivedData\"", "\"DerivedData\""))
                                                  << "item 2's \"category\" is not a known category";
        QTest::newRow("category as a number") << withSecondItem(
            replaced(itemText("/home/u/Library/Developer/Xcode/DerivedData/a"), "\"derivedData\"", "5"))
                                              << "item 2's \"category\" is not a known category";
        QTest::newRow("date without milliseconds") << withSecondItem(
            replaced(itemText("/home/u/Library/Developer/Xcode/DerivedData/a"), "00:00:00.000Z", "00:00:00Z"))
                                                   << "item 2's \"date\" is not a UTC date with milliseconds";
        // The 64-bit numbers: decimal digits in a string, nothing else.
        const QList<std::pair<QByteArray, QByteArray>> numbers = {{"size", "11"}, {"device", "22"}, {"inode", "33"}};
        // The values are raw JSON, quotes included: the first is a bare number, the others but
        // null are strings. 18446744073709551616 is 2^64, one more than fits, and the fullwidth
        // digit is a 7 that a test for Unicode digits would accept.
        const QList<std::pair<const char *, QByteArray>> spoilt = {
            {"as a number", "7"},
            {"negative", "\"-7\""},
            {"fractional", "\"7.5\""},
            {"with an exponent", "\"7e3\""},
            {"beyond 64 bits", "\"18446744073709551616\""},
            {"with a sign", "\"+7\""},
            {"with a space", "\" 7\""},
            {"in fullwidth digits", "\"\xef\xbc\x97\""},
            {"empty", "\"\""},
            {"null", "null"},
        };
        // Three fields with ten bad values each, and one row per field without it, make 33 rows.
        for (const auto &[field, value] : numbers) {
            const QByteArray written = "\"" + field + "\": \"" + value + "\"";
            const QString reason = QStringLiteral("item 2's \"%1\" is not a decimal string").arg(field);
            for (const auto &[what, bad] : spoilt) {
                QTest::addRow("%s %s", field.constData(), what) << withSecondItem(replaced(
                    itemText("/home/u/Library/Developer/Xcode/DerivedData/a"), written, "\"" + field + "\": " + bad))
                                                                << reason;
            }
            // Renaming the key to "other" makes it an unknown field, which is ignored, so the one
            // wanted is missing.
            QTest::addRow("no %s", field.constData()) << withSecondItem(
                replaced(itemText("/home/u/Library/Developer/Xcode/DerivedData/a"), written, "\"other\": " + value))
                                                      << reason;
        }

        // Spaces alone are not JSON either. That the reason is the size shows that the length is
        // checked before the text is parsed.
        QTest::newRow("too large") << QByteArray(Plan::kMaxBytes + 1, ' ') << "it is larger than 16 MiB";
        // kMaxEntries - 1 empty objects and the two valid items make one too many. The empty
        // objects are no valid items themselves, so the count has to be checked before the items
        // are.
        QTest::newRow("too many items") << replaced(valid, "\"items\": [",
                                                    "\"items\": [" + QByteArray("{},").repeated(Plan::kMaxEntries - 1))
                                        << "it has more than 100000 items";
        // Small numbers by the million, within the size cap: refused before
        // the JSON reader makes a value of each.
        QTest::newRow("values by the million") << replaced(
            valid, "\"items\": [", "\"padding\": [" + QByteArray("0,").repeated(3'000'000) + "0], \"items\": [")
                                               << "it holds far more values than a plan of 100000 items";
    }
    void refusesWhatIsNoPlan()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const auto read = Plan::read(text);
        // Checked before error() is called, which a result holding a plan does not have.
        QVERIFY2(!read, "read as a plan");
        QVERIFY2(read.error().startsWith(reason), qPrintable(read.error()));
    }

    // An item of a plan is only what a move needs, and only an item that can
    // be moved at all goes into one.
    void entriesOfItems()
    {
        AnalysisItem item =
            AnalysisItem::make(kFolder + "Xcode/DerivedData/App-a", QStringLiteral("App"), 77,
                               QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC), QStringLiteral("group"));
        item.identity = FileIdentity{5, 6};
        item.developerFolder = kFolder;
        // The category is taken as given: the path lies under DerivedData, yet previews is
        // accepted. Whether place and category agree is checked when a plan is read.
        const auto made = Plan::entryFor(AnalysisGroup::previews, item);
        QVERIFY(made);
        QCOMPARE(*made, (Plan::Entry{item.path, AnalysisGroup::previews, 77, item.modifyDate, {5, 6}}));

        // An entry does not carry the developer folder, so it is passed in beside it.
        const AnalysisItem back = Plan::itemFor(*made, kFolder);
        QCOMPARE(back.path, item.path);
        // The display name "App" is not part of an entry; the item made from it is named after the
        // last component of its path.
        QCOMPARE(back.displayName, QStringLiteral("App-a"));
        QCOMPARE(back.totalSize, quint64(77));
        QCOMPARE(back.modifyDate, item.modifyDate);
        QCOMPARE(back.identity, item.identity);
        QCOMPARE(back.developerFolder, kFolder);
        // An entry always has a size and a date, because entryFor() refuses items that lack them,
        // so both count as known.
        QVERIFY(back.sizeKnown && back.modifyDateKnown);

        // Three copies, each with one thing taken away, so that each refusal has a single cause.
        // The size stays 77 in the second: the flag decides, not the value.
        AnalysisItem unidentified = item;
        unidentified.identity.reset();
        QVERIFY(!Plan::entryFor(AnalysisGroup::previews, unidentified));
        AnalysisItem unmeasured = item;
        unmeasured.sizeKnown = false;
        QVERIFY(!Plan::entryFor(AnalysisGroup::previews, unmeasured));
        AnalysisItem undated = item;
        undated.modifyDateKnown = false;
        QVERIFY(!Plan::entryFor(AnalysisGroup::previews, undated));
    }

    void applicable_data()
    {
        // How long after its creation the plan is checked; a negative age puts the creation in the
        // future.
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("refusal"); // empty: applicable
        const QString ok;
        QTest::newRow("just made") << qint64(0) << kFolder << ok;
        // 3,600,000 ms is exactly the hour allowed, and the limit itself still passes; the next
        // row is one millisecond over.
        QTest::newRow("just within the age") << qint64(3600'000) << kFolder << ok;
        QTest::newRow("too old by a millisecond")
            << qint64(3600'001) << kFolder << "it was made at 2026-12-18T01:02:03.456Z, more than 1 hour ago";
        QTest::newRow("too old by a second") << qint64(3601'000) << kFolder << "it was made at";
        // A creation date up to one minute ahead is tolerated, the full 60,000 ms included.
        QTest::newRow("in the future within the tolerance") << qint64(-60'000) << kFolder << ok;
        QTest::newRow("in the future") << qint64(-60'001) << kFolder
                                       << "it is dated 2026-12-18T01:02:03.456Z, in the future";
        QTest::newRow("folder without its trailing slash")
            << qint64(0) << QStringLiteral("/home/u/Library/Developer") << ok;
        QTest::newRow("folder with two trailing slashes")
            << qint64(0) << QStringLiteral("/home/u/Library/Developer//") << ok;
        // The folders differ in one component, /home/v for /home/u, so an equal last part is not
        // enough.
        QTest::newRow("another folder") << qint64(0) << QStringLiteral("/home/v/Library/Developer/")
                                        << "it was made for another developer folder";
        QTest::newRow("a folder the plan's name starts")
            << qint64(0) << QStringLiteral("/home/u/Library/Developer-old/") << "it was made for another developer";
        // A folder within the plan's own is refused as well: the two must be the same, not one
        // inside the other.
        QTest::newRow("a folder inside") << qint64(0) << QStringLiteral("/home/u/Library/Developer/Xcode/")
                                         << "it was made for another developer";
        // Compared as written, not resolved: "." could be a link's way elsewhere.
        QTest::newRow("the same folder spelled otherwise")
            << qint64(0) << QStringLiteral("/home/u/./Library/Developer/") << "it was made for another developer";
    }
    void applicable()
    {
        QFETCH(qint64, ageMs);
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        const Plan::Document plan{kFolder, kCreated, {}};
        // The present time is an argument, worked out from the creation date, so the rows do not
        // depend on the clock. The plan needs no items, as age and folder are what is checked.
        const auto result = Plan::checkApplicable(plan, kCreated.addMSecs(ageMs), 1h, folder);
        if (refusal.isEmpty()) {
            QVERIFY2(result, result ? "" : qPrintable(result.error()));
        } else {
            QVERIFY(!result);
            QVERIFY2(result.error().startsWith(refusal), qPrintable(result.error()));
        }
    }
};

// Runs the test with a core application, without a graphical one, so no display is needed.
QTEST_GUILESS_MAIN(TestPlan)

#include "tst_plan.moc"
