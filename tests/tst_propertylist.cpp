#include "platform/propertylist.h"
#include "platform/propertylistscan.h"

#include "support/developerfolder.h"
#include "support/fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <clocale>

#include <functional>
#include <optional>

using PropertyListScan::Verdict;

Q_DECLARE_METATYPE(PropertyListScan::Verdict)

namespace {

// Secondary threads on the other platform get 512 KiB; so do ours.
constexpr uint kWorkerStack = 512 * 1024;

// A binary property list written by hand, so that tests can build what no
// writer produces: cycles, shared objects, bad offsets, and nesting deeper
// than libplist's own (recursive) writer survives.
class BinaryList
{
public:
    quint64 string(const QByteArray &text) { return add({0x50, text, {}}); }
    quint64 utf16(const QString &text)
    {
        QByteArray units;
        for (const QChar ch : text)
            units.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
        return add({0x60, units, {}});
    }
    quint64 array(QList<quint64> items) { return add({0xA0, {}, std::move(items)}); }
    // Keys and values in one list: keys first, as the format stores them.
    quint64 dict(const QList<std::pair<quint64, quint64>> &entries)
    {
        QList<quint64> refs;
        for (const auto &entry : entries)
            refs.append(entry.first);
        for (const auto &entry : entries)
            refs.append(entry.second);
        return add({0xD0, {}, refs});
    }
    // Changes an object's references after the fact, for cycles.
    void setRefs(quint64 object, QList<quint64> refs) { m_objects[qsizetype(object)].refs = std::move(refs); }

    [[nodiscard]] qsizetype count() const { return m_objects.size(); }

    [[nodiscard]] QByteArray write(quint64 top, int refSize = 0, int offsetSize = 4) const
    {
        if (refSize == 0)
            refSize = m_objects.size() < 0x100 ? 1 : m_objects.size() < 0x10000 ? 2 : 4;
        QByteArray out("bplist00");
        QList<quint64> offsets;
        for (const Object &object : m_objects) {
            offsets.append(quint64(out.size()));
            const qsizetype length = object.marker == 0x50   ? object.text.size()
                                     : object.marker == 0x60 ? object.text.size() / 2
                                     : object.marker == 0xD0 ? object.refs.size() / 2
                                                             : object.refs.size();
            if (length < 15) {
                out.append(char(object.marker | length));
            } else {
                out.append(char(object.marker | 0x0F));
                out.append(char(0x12));
                appendUInt(out, quint64(length), 4);
            }
            out.append(object.text);
            for (const quint64 ref : object.refs)
                appendUInt(out, ref, refSize);
        }
        const quint64 table = quint64(out.size());
        for (const quint64 offset : offsets)
            appendUInt(out, offset, offsetSize);
        out.append(6, '\0');
        out.append(char(offsetSize));
        out.append(char(refSize));
        appendUInt(out, quint64(m_objects.size()), 8);
        appendUInt(out, top, 8);
        appendUInt(out, table, 8);
        return out;
    }

private:
    struct Object {
        unsigned char marker;
        QByteArray text;
        QList<quint64> refs;
    };

    quint64 add(Object object)
    {
        m_objects.append(std::move(object));
        return quint64(m_objects.size() - 1);
    }

    static void appendUInt(QByteArray &out, quint64 value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            out.append(char(value >> (8 * i)));
    }

    QList<Object> m_objects;
};

// A dictionary {"child": ...} whose value nests arrays down to a string, so
// that the string sits at level `levels` (the dictionary is level 1).
QByteArray nestedBinary(int levels)
{
    BinaryList list;
    const quint64 top = list.dict({});
    const quint64 key = list.string("child");
    quint64 inner = list.string("leaf");
    for (int level = levels - 1; level >= 2; --level)
        inner = list.array({inner});
    list.setRefs(top, {key, inner});
    return list.write(top);
}

QByteArray nestedXml(int levels)
{
    QByteArray out("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>child</key>");
    const int arrays = levels - 2;
    out.reserve(out.size() + 15 * arrays + 64);
    for (int i = 0; i < arrays; ++i)
        out.append("<array>");
    out.append("<string>leaf</string>");
    for (int i = 0; i < arrays; ++i)
        out.append("</array>");
    out.append("</dict>\n</plist>\n");
    return out;
}

QByteArray xmlList(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Vendor//DTD PLIST 1.0//EN\" \"PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + body + "\n</plist>\n";
}

// Runs `fn` on a thread with a worker's stack: recursion that a deep input
// drives would overflow it and end the test process.
void onWorkerStack(const std::function<void()> &fn)
{
    std::unique_ptr<QThread> thread(QThread::create(fn));
    thread->setStackSize(kWorkerStack);
    thread->start();
    QVERIFY(thread->wait());
}

QVariantMap deviceMap(const char *name, const char *runtime)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("runtime"), QString::fromUtf8(runtime)}};
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDictionaries_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("depth");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap phone = deviceMap("Phone Twelve", "sim.runtime.iOS-16-4");
        QTest::newRow("XML") << DeveloperFolder::plist({{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}},
                                                       false)
                             << 2 << phone;
        QTest::newRow("binary") << DeveloperFolder::plist(
            {{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}}, true) << 2 << phone;
        QTest::newRow("XML after a byte-order mark and blank lines")
            << "\xEF\xBB\xBF\n\n" + DeveloperFolder::plist({{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}}, false)
            << 2 << phone;
        // Markup inside comments, CDATA and quoted attributes is not structure.
        QTest::newRow("XML comments, CDATA, attributes")
            << xmlList("<!-- <dict><dict><dict> --><dict comment=\"<array>\">"
                       "<key>name</key><string><![CDATA[<b>Phone</b> & <dict>]]></string>"
                       "<key>runtime</key><string>r<!-- </string> -->.iOS &amp; 1</string></dict>")
            << 2 << deviceMap("<b>Phone</b> & <dict>", "r.iOS & 1");
        QTest::newRow("XML value types")
            << xmlList("<dict><key>count</key><integer>42</integer><key>ratio</key><real>1.5</real>"
                       "<key>on</key><true/><key>nested</key><dict><key>a</key><string>b</string></dict>"
                       "<key>list</key><array/></dict>")
            << 3 << QVariantMap{{"count", QVariant::fromValue<quint64>(42)},
                           {"ratio", 1.5},
                           {"on", true},
                           {"nested", QVariant()},
                           {"list", QVariant()}};
        {
            // A name of 15 bytes and more takes the extended length form.
            BinaryList list;
            const QByteArray name(40, 'P');
            const quint64 top = list.dict({{list.string("name"), list.string(name)},
                                           {list.string("runtime"), list.string("r.iOS-17-0")}});
            QTest::newRow("binary, long string") << list.write(top) << 2 << deviceMap(name.constData(), "r.iOS-17-0");
        }
        {
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.utf16(QStringLiteral("Pad \u00e9 \U0001F600"))},
                                           {list.string("runtime"), list.string("r.iOS-17-0")}});
            QTest::newRow("binary, UTF-16 string") << list.write(top) << 2 << deviceMap("Pad \u00e9 \U0001F600", "r.iOS-17-0");
        }
    }

    void readsDictionaries()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, depth);
        QFETCH(QVariantMap, expected);
        const auto scanned = PropertyListScan::scan(data);
        QCOMPARE(scanned.verdict, Verdict::ok);
        QCOMPARE(scanned.depth, depth);
        const auto result = PropertyList::parseDictionary(data);
        QVERIFY(result);
        QCOMPARE(*result, expected);
    }

    // The program runs in the user's locale (Qt sets it), and a German one
    // writes numbers with a decimal comma; a property list never does.
    void realsReadTheSameInAnyLocale()
    {
        const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not installed (script/bootstrap makes it)");
        const auto result = PropertyList::parseDictionary(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>ratio</key><real>1.5</real></dict></plist>");
        std::setlocale(LC_NUMERIC, previous.constData());
        QVERIFY(result);
        QCOMPARE(result->value("ratio"), QVariant(1.5));
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<Verdict>("verdict");

        const QByteArray binary = DeveloperFolder::plist({{"name", "P"}, {"runtime", "r.iOS-1"}}, true);
        QTest::newRow("empty") << QByteArray() << Verdict::notPropertyList;
        QTest::newRow("text") << QByteArray("name = Phone\n") << Verdict::notPropertyList;
        QTest::newRow("JSON") << QByteArray("{\"name\": \"Phone\", \"runtime\": \"r.iOS-1\"}")
                              << Verdict::notPropertyList;
        QTest::newRow("OpenStep text") << QByteArray("{ name = Phone; runtime = \"r.iOS-1\"; }")
                                       << Verdict::notPropertyList;
        QTest::newRow("newer binary version") << QByteArray("bplist15").append(binary.mid(8))
                                              << Verdict::notPropertyList;

        QTest::newRow("binary magic only") << QByteArray("bplist00") << Verdict::malformed;
        QTest::newRow("truncated binary") << binary.first(binary.size() - 9) << Verdict::malformed;
        {
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.string("P")}});
            const QByteArray good = list.write(top);
            auto patched = [&](qsizetype fromEnd, QByteArray bytes) {
                QByteArray data = good;
                data.replace(data.size() - fromEnd, bytes.size(), bytes);
                return data;
            };
            // Trailer fields, counted from the end: offset table at 8, top
            // object at 16, object count at 24, reference size at 25.
            QTest::newRow("offset table past the trailer")
                << patched(8, QByteArray::fromHex("00000000000000ff")) << Verdict::malformed;
            QTest::newRow("offset table in the header")
                << patched(8, QByteArray::fromHex("0000000000000002")) << Verdict::malformed;
            QTest::newRow("top object out of range")
                << patched(16, QByteArray::fromHex("0000000000000003")) << Verdict::malformed;
            QTest::newRow("more objects than the table holds")
                << patched(24, QByteArray::fromHex("0000000000000009")) << Verdict::malformed;
            QTest::newRow("object count that overflows")
                << patched(24, QByteArray::fromHex("4000000000000001")) << Verdict::malformed;
            QTest::newRow("zero reference size") << patched(25, QByteArray(1, '\0')) << Verdict::malformed;
            // The first entry of the offset table (just before the trailer)
            // pointed past the table.
            QTest::newRow("object offset past the table")
                << patched(32 + 3 * 4, QByteArray::fromHex("0000ffff")) << Verdict::malformed;
        }
        {
            BinaryList list;
            const quint64 top = list.array({});
            list.setRefs(top, {list.string("a"), 7});
            QTest::newRow("reference out of range") << list.write(top) << Verdict::malformed;
        }
        {
            BinaryList list;
            const quint64 top = list.array({});
            list.setRefs(top, {list.string("a"), top});
            QTest::newRow("array that holds itself") << list.write(top) << Verdict::cycle;
        }
        {
            BinaryList list;
            const quint64 top = list.dict({});
            const quint64 key = list.string("self");
            const quint64 middle = list.array({top});
            list.setRefs(top, {key, middle});
            QTest::newRow("dictionary that holds itself through an array") << list.write(top) << Verdict::cycle;
        }
        {
            // Each array holds the next one twice: 2^20 nodes once expanded,
            // as libplist would, from a file of a hundred bytes.
            BinaryList list;
            quint64 inner = list.string("x");
            for (int i = 0; i < 20; ++i)
                inner = list.array({inner, inner});
            QTest::newRow("shared subtrees") << list.write(inner) << Verdict::tooLarge;
        }
        {
            // One 16 KiB string, copied for each of 100 references.
            BinaryList list;
            const quint64 big = list.string(QByteArray(16 * 1024, 's'));
            QList<quint64> refs(100, big);
            QTest::newRow("string copied too often") << list.write(list.array(refs)) << Verdict::tooLarge;
        }

        {
            // libplist asserts that a string has no NUL in it, aborting the
            // whole process; neither encoding may hand it one.
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.utf16(QStringLiteral("Pa\0d"))}});
            QTest::newRow("binary string holding U+0000") << list.write(top) << Verdict::malformed;
            BinaryList keys;
            const quint64 keyTop = keys.dict({{keys.utf16(QStringLiteral("na\0me")), keys.string("P")}});
            QTest::newRow("binary key holding U+0000") << keys.write(keyTop) << Verdict::malformed;
        }
        QTest::newRow("XML string holding NUL")
            << xmlList(QByteArray("<dict><key>name</key><string><![CDATA[Pa\0d]]></string></dict>", 61))
            << Verdict::malformed;
        QTest::newRow("XML not closed") << QByteArray("<plist><dict><key>a</key><string>b</string>")
                                        << Verdict::malformed;
        QTest::newRow("XML wrong closing tag") << QByteArray("<plist><dict><array></dict></array></plist>")
                                               << Verdict::malformed;
        QTest::newRow("XML unknown element") << xmlList("<dict><key>a</key><blob/></dict>") << Verdict::malformed;
        QTest::newRow("XML markup inside a string") << xmlList("<dict><key>a</key><string><b>x</b></string></dict>")
                                                    << Verdict::malformed;
        QTest::newRow("XML comment not closed") << QByteArray("<plist><!-- <dict>") << Verdict::malformed;
        {
            // libplist skips quoted runs inside a tag; a scan that did not
            // would close every level here and see no depth at all.
            QByteArray body;
            for (int i = 0; i < 40; ++i)
                body.append("<array x=\"</array>\">");
            for (int i = 0; i < 40; ++i)
                body.append("</array>");
            QTest::newRow("XML closing tags in quotes") << xmlList(body) << Verdict::tooDeep;
        }
        {
            QByteArray body("<dict><key>name</key><string>");
            body.append(QByteArray("&amp;").repeated(20000));
            body.append("</string></dict>");
            QTest::newRow("XML entities") << xmlList(body) << Verdict::tooLarge;
        }
        QTest::newRow("XML too many values")
            << xmlList("<array>" + QByteArray("<true/>").repeated(PropertyListScan::kMaxNodes) + "</array>")
            << Verdict::tooLarge;

        // Property lists, but not dictionaries.
        QTest::newRow("XML array") << xmlList("<array><string>a</string></array>") << Verdict::ok;
        QTest::newRow("XML lone string") << xmlList("<string>a</string>") << Verdict::ok;
        {
            BinaryList list;
            QTest::newRow("binary string") << list.write(list.string("a")) << Verdict::ok;
        }
    }

    void rejects()
    {
        QFETCH(QByteArray, data);
        QFETCH(Verdict, verdict);
        QCOMPARE(PropertyListScan::scan(data).verdict, verdict);
        QVERIFY(!PropertyList::parseDictionary(data));
    }

    // The deepest nesting allowed is read; one level more is not.
    void depthLimit_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("levels");
        QTest::addColumn<Verdict>("verdict");
        for (const int levels : {30, PropertyListScan::kMaxDepth, PropertyListScan::kMaxDepth + 1}) {
            const Verdict verdict = levels > PropertyListScan::kMaxDepth ? Verdict::tooDeep : Verdict::ok;
            QTest::addRow("binary, %d levels", levels) << nestedBinary(levels) << levels << verdict;
            QTest::addRow("XML, %d levels", levels) << nestedXml(levels) << levels << verdict;
        }
        // An empty container one level below the limit is still a level.
        QTest::newRow("XML, empty array past the limit")
            << nestedXml(PropertyListScan::kMaxDepth + 1).replace("<string>leaf</string>", "<array/>")
            << PropertyListScan::kMaxDepth + 1 << Verdict::tooDeep;
    }

    void depthLimit()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, levels);
        QFETCH(Verdict, verdict);
        const auto scanned = PropertyListScan::scan(data);
        QCOMPARE(scanned.verdict, verdict);
        if (verdict != Verdict::ok)
            return;
        QCOMPARE(scanned.depth, levels);
        const auto result = PropertyList::parseDictionary(data);
        QVERIFY(result);
        QCOMPARE(result->keys(), QStringList{"child"});
    }

    // Every reference counts as a node, as libplist builds one for each.
    void nodeLimit_data()
    {
        QTest::addColumn<qsizetype>("references");
        QTest::addColumn<Verdict>("verdict");
        QTest::newRow("at the limit") << PropertyListScan::kMaxNodes - 1 << Verdict::ok;
        QTest::newRow("one over") << PropertyListScan::kMaxNodes << Verdict::tooLarge;
    }

    void nodeLimit()
    {
        QFETCH(qsizetype, references);
        QFETCH(Verdict, verdict);
        BinaryList list;
        const quint64 shared = list.string("s");
        const quint64 top = list.array(QList<quint64>(references, shared));
        const auto scanned = PropertyListScan::scan(list.write(top));
        QCOMPARE(scanned.verdict, verdict);
        if (verdict == Verdict::ok)
            QCOMPARE(scanned.nodes, references + 1);
    }

    // Nesting that overflows libplist's recursion on a worker's stack (about
    // 5,000 levels there) is turned away before it gets there, by a scan that
    // itself needs no stack to speak of.
    void deepNestingOnWorkerStack_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withinFileLimit");
        QTest::newRow("binary, 100,000 levels") << nestedBinary(100000) << false;
        QTest::newRow("XML, 100,000 levels") << nestedXml(100000) << false;
        // As deep as fits in a file that is read: what a device.plist can carry.
        QTest::newRow("binary, 35,000 levels") << nestedBinary(35000) << true;
        QTest::newRow("XML, 17,000 levels") << nestedXml(17000) << true;
    }

    void deepNestingOnWorkerStack()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, withinFileLimit);
        QCOMPARE(data.size() <= PropertyList::kMaxFileSize, withinFileLimit);

        std::optional<PropertyListScan::Result> scanned;
        std::optional<std::optional<QVariantMap>> parsed;
        onWorkerStack([&] {
            scanned = PropertyListScan::scan(data);
            parsed = PropertyList::parseDictionary(data);
        });
        QVERIFY(scanned && parsed);
        QCOMPARE(scanned->verdict, Verdict::tooDeep);
        QCOMPARE(scanned->depth, PropertyListScan::kMaxDepth);
        QVERIFY(!*parsed);
    }

    void readsRegularFilesOnly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // libplist stops reading after the top value, so trailing blanks pad a
        // valid list to any size.
        const QByteArray device = DeveloperFolder::plist({{"name", "P"}, {"runtime", "r.iOS-1"}}, false);
        const QByteArray largest = device + QByteArray(PropertyList::kMaxFileSize - device.size(), '\n');
        Fixture::writeFile(dir.filePath("largest.plist"), largest);
        Fixture::writeFile(dir.filePath("too-large.plist"), largest + '\n');
        Fixture::makeDir(dir.filePath("folder.plist"));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo.plist")).constData(), 0600) == 0);

        const auto largestRead = PropertyList::readDictionary(dir.filePath("largest.plist"));
        QVERIFY(largestRead);
        QCOMPARE(*largestRead, deviceMap("P", "r.iOS-1"));
        QVERIFY(!PropertyList::readDictionary(dir.filePath("too-large.plist")));
        QVERIFY(!PropertyList::readDictionary(dir.filePath("folder.plist")));
        // Opened without blocking and refused: no writer ever comes.
        QVERIFY(!PropertyList::readDictionary(dir.filePath("fifo.plist")));
        QVERIFY(!PropertyList::readDictionary(dir.filePath("missing.plist")));
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
