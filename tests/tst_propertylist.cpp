#include "platform/propertylist.h"
#include "platform/queues.h"

#include "support/binarylist.h"
#include "support/developerfolder.h"
#include "support/fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

#include <clocale>

#include <functional>
#include <optional>

namespace {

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
    QThreadPool pool;
    pool.setStackSize(kWorkerStackSize);
    startInBackground(pool, fn);
    QVERIFY(waitForBackground(pool));
}

QVariantMap deviceMap(const char *name, const char *runtime)
{
    return {{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("runtime"), QString::fromUtf8(runtime)}};
}

// `data` with the bytes at `fromEnd` bytes before its end replaced.
QByteArray patchedFromEnd(QByteArray data, qsizetype fromEnd, const QByteArray &bytes)
{
    return data.replace(data.size() - fromEnd, bytes.size(), bytes);
}

// A device description with a name long enough (20 bytes) to take the
// extended length form, in the given widths.
QByteArray deviceBinary(int refSize, int offsetSize, int lengthSize)
{
    BinaryList list;
    const quint64 top = list.dict({{list.string("name"), list.string("Phone Twelve Pro Max")},
                                   {list.string("runtime"), list.string("r.iOS-17-0")}});
    return list.write(top, refSize, offsetSize, lengthSize);
}

// Entities that each hold ten of the one before: &l9; is 10^9 "lol"s.
QByteArray billionLaughs()
{
    QByteArray out("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY l0 \"lol\">\n");
    for (int level = 1; level <= 9; ++level) {
        out.append("<!ENTITY l" + QByteArray::number(level) + " \"");
        out.append(QByteArray("&l" + QByteArray::number(level - 1) + ";").repeated(10));
        out.append("\">\n");
    }
    out.append("]>\n<plist version=\"1.0\"><dict><key>name</key><string>&l9;</string></dict></plist>\n");
    return out;
}

// One dictionary as another writer wrote it, in both encodings: strings,
// numbers of several widths, a boolean, and values that are not read,
// nested ones among them that hold keys of the top level's names.
const char kOtherWriterBinary[] =
    "62706c6973743030db0102030405060708090a0b0c0d0e0f14151618191a1b5362696754626c6f6259697344656c6574"
    "6564546c697374546e616d65536e6567566e657374656455726174696f5772756e74696d65557374617465547768656e"
    "120001117042000108a210115161d112135162516365005000610064002000e913fffffffffffffffed1051755696e6e"
    "6572233ff80000000000005f101473696d2e72756e74696d652e694f532d31372d3010033341c4ffe290000000081f23"
    "2832373c40474d555b606568696c6e71737580898c929bb2b40000000000000101000000000000001c00000000000000"
    "0000000000000000bd";
const char kOtherWriterXml[] =
    "<dict>\n"
    "\t<key>big</key>\n\t<integer>70000</integer>\n"
    "\t<key>blob</key>\n\t<data>\n\tAAE=\n\t</data>\n"
    "\t<key>isDeleted</key>\n\t<false/>\n"
    "\t<key>list</key>\n\t<array>\n\t\t<string>a</string>\n"
    "\t\t<dict>\n\t\t\t<key>b</key>\n\t\t\t<string>c</string>\n\t\t</dict>\n\t</array>\n"
    "\t<key>name</key>\n\t<string>Pad \xC3\xA9</string>\n"
    "\t<key>neg</key>\n\t<integer>-2</integer>\n"
    "\t<key>nested</key>\n\t<dict>\n\t\t<key>name</key>\n\t\t<string>inner</string>\n\t</dict>\n"
    "\t<key>ratio</key>\n\t<real>1.5</real>\n"
    "\t<key>runtime</key>\n\t<string>sim.runtime.iOS-17-0</string>\n"
    "\t<key>state</key>\n\t<integer>3</integer>\n"
    "\t<key>when</key>\n\t<date>2023-05-01T10:00:00Z</date>\n"
    "</dict>";

QVariantMap otherWriterMap()
{
    return {{"big", QVariant::fromValue<quint64>(70000)},
            {"blob", QVariant()},
            {"isDeleted", false},
            {"list", QVariant()},
            {"name", QStringLiteral("Pad \u00e9")},
            {"neg", QVariant::fromValue<qint64>(-2)},
            {"nested", QVariant()},
            {"ratio", 1.5},
            {"runtime", QStringLiteral("sim.runtime.iOS-17-0")},
            {"state", QVariant::fromValue<quint64>(3)},
            {"when", QVariant()}};
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDictionaries_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QVariantMap>("expected");

        const QVariantMap phone = deviceMap("Phone Twelve", "sim.runtime.iOS-16-4");
        QTest::newRow("XML") << DeveloperFolder::plist({{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}},
                                                       false)
                             << phone;
        QTest::newRow("binary") << DeveloperFolder::plist(
            {{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}}, true)
                                << phone;
        QTest::newRow("XML after a byte-order mark and blank lines")
            << "\xEF\xBB\xBF\n\n"
                   + DeveloperFolder::plist({{"name", "Phone Twelve"}, {"runtime", "sim.runtime.iOS-16-4"}}, false)
            << phone;
        // Markup inside comments, CDATA and quoted attributes is not structure.
        QTest::newRow("XML comments, CDATA, attributes")
            << xmlList("<!-- <dict><dict><dict> --><dict comment=\"&lt;array>\">"
                       "<key>name</key><string><![CDATA[<b>Phone</b> & <dict>]]></string>"
                       "<key>runtime</key><string>r<!-- </string> -->.iOS &amp; 1</string></dict>")
            << deviceMap("<b>Phone</b> & <dict>", "r.iOS & 1");
        QTest::newRow("XML value types") << xmlList(
            "<dict><key>count</key><integer>42</integer><key>ratio</key><real>1.5</real>"
            "<key>on</key><true/><key>nested</key><dict><key>a</key><string>b</string></dict>"
            "<key>list</key><array/></dict>")
                                         << QVariantMap{{"count", QVariant::fromValue<quint64>(42)},
                                                        {"ratio", 1.5},
                                                        {"on", true},
                                                        {"nested", QVariant()},
                                                        {"list", QVariant()}};
        {
            // A name of 15 bytes and more takes the extended length form.
            BinaryList list;
            const QByteArray name(40, 'P');
            const quint64 top = list.dict(
                {{list.string("name"), list.string(name)}, {list.string("runtime"), list.string("r.iOS-17-0")}});
            QTest::newRow("binary, long string") << list.write(top) << deviceMap(name.constData(), "r.iOS-17-0");
        }
        {
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.utf16(QStringLiteral("Pad \u00e9 \U0001F600"))},
                                           {list.string("runtime"), list.string("r.iOS-17-0")}});
            QTest::newRow("binary, UTF-16 string")
                << list.write(top) << deviceMap("Pad \u00e9 \U0001F600", "r.iOS-17-0");
        }
        // Entities cost what their text costs: no more than linear work.
        {
            QByteArray body("<dict><key>name</key><string>");
            body.append(QByteArray("&amp;").repeated(20000));
            body.append("</string></dict>");
            QTest::newRow("XML entities") << xmlList(body) << QVariantMap{{"name", QString(20000, u'&')}};
        }

        // Quotes hide markup characters from the check of attributes and of
        // the document type; eight attributes are allowed.
        QTest::newRow("XML eight attributes with markup in quotes")
            << QByteArray("<?xml version=\"1.0\" encoding='utf-8' standalone=\"yes\"?>\n"
                          "<!DOCTYPE plist SYSTEM \"dtd>1.dtd\">\n"
                          "<plist version=\"1.0\" a='x>y' b=\"[\" c=\"=\" d='\"' e=\"\" f=\"\" g=\"\">"
                          "<dict><key>name</key><string>P</string></dict></plist>\n")
            << QVariantMap{{"name", QStringLiteral("P")}};

        // Both encodings give the same map, and nothing below the top level
        // shows in it.
        QTest::newRow("binary from another writer") << QByteArray::fromHex(kOtherWriterBinary) << otherWriterMap();
        QTest::newRow("XML from another writer") << xmlList(kOtherWriterXml) << otherWriterMap();
        {
            // Booleans and numbers of every width are read; other values
            // are kept unread, and none is followed.
            BinaryList list;
            const quint64 top = list.dict({});
            struct Value {
                QByteArray key;
                QByteArray hex;
                QVariant expected;
            };
            const QList<Value> values{
                {"on", "09", true},
                {"off", "08", false},
                {"null", "00", QVariant()},
                {"byte", "10ff", QVariant::fromValue<quint64>(255)},
                {"short", "110100", QVariant::fromValue<quint64>(256)},
                {"word", "1200010000", QVariant::fromValue<quint64>(65536)},
                {"long", "137fffffffffffffff", QVariant::fromValue<quint64>(0x7fffffffffffffff)},
                {"negative", "13ffffffffffffffff", QVariant::fromValue<qint64>(-1)},
                {"huge", "1400000000000000010000000000000000", QVariant()},
                {"float", "223fc00000", 1.5},
                {"double", "233ff8000000000000", 1.5},
                {"date", "3341c4ffe290000000", QVariant()},
                {"data", "420001", QVariant()},
                {"uid", "8001", QVariant()},
            };
            QList<quint64> keyRefs;
            QList<quint64> valueRefs;
            QVariantMap expected;
            for (const Value &value : values) {
                keyRefs.append(list.string(value.key));
                valueRefs.append(list.raw(QByteArray::fromHex(value.hex)));
                expected.insert(QString::fromLatin1(value.key), value.expected);
            }
            // A dictionary that holds itself, directly and through an array.
            keyRefs << list.string("itself") << list.string("around");
            valueRefs << top << list.array({top});
            expected.insert("itself", QVariant());
            expected.insert("around", QVariant());
            list.setRefs(top, keyRefs + valueRefs);
            QTest::newRow("binary value types") << list.write(top) << expected;
        }
        {
            BinaryList list;
            const quint64 top = list.dict({});
            const quint64 key = list.string("self");
            const quint64 middle = list.array({top});
            list.setRefs(top, {key, middle});
            QTest::newRow("dictionary that holds itself through an array")
                << list.write(top) << QVariantMap{{"self", QVariant()}};
        }
        // Every width the format allows for references, offsets and lengths.
        for (const int width : {1, 2, 3, 4, 8})
            QTest::addRow("binary, references and offsets of %d bytes", width)
                << deviceBinary(width, width, 1) << deviceMap("Phone Twelve Pro Max", "r.iOS-17-0");
        for (const int width : {1, 2, 4, 8})
            QTest::addRow("binary, length of %d bytes", width)
                << deviceBinary(1, 2, width) << deviceMap("Phone Twelve Pro Max", "r.iOS-17-0");
    }

    void readsDictionaries()
    {
        QFETCH(QByteArray, data);
        QFETCH(QVariantMap, expected);
        const auto result = PropertyList::parseDictionary(data);
        QVERIFY(result);
        QCOMPARE(*result, expected);
        // QVariant compares numbers across types; the types are promised too.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(result->value(it.key()).typeId(), it->typeId());
    }

    // The program runs in the user's locale (Qt sets it), and a German one
    // writes numbers with a decimal comma; a property list never does.
    void realsReadTheSameInAnyLocale()
    {
        const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("the de_DE.UTF-8 locale is not installed (script/bootstrap makes it)");
        const auto result =
            PropertyList::parseDictionary("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                          "<key>ratio</key><real>1.5</real></dict></plist>");
        std::setlocale(LC_NUMERIC, previous.constData());
        QVERIFY(result);
        QCOMPARE(result->value("ratio"), QVariant(1.5));
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("data");

        const QByteArray binary = DeveloperFolder::plist({{"name", "P"}, {"runtime", "r.iOS-1"}}, true);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("name = Phone\n");
        QTest::newRow("JSON") << QByteArray("{\"name\": \"Phone\", \"runtime\": \"r.iOS-1\"}");
        QTest::newRow("OpenStep text") << QByteArray("{ name = Phone; runtime = \"r.iOS-1\"; }");
        QTest::newRow("newer binary version") << QByteArray("bplist15").append(binary.mid(8));

        QTest::newRow("binary magic only") << QByteArray("bplist00");
        QTest::newRow("truncated binary") << binary.first(binary.size() - 9);
        {
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.string("P")}});
            const QByteArray good = list.write(top);
            // Trailer fields, counted from the end: offset table at 8, top
            // object at 16, object count at 24, reference size at 25, offset
            // size at 26.
            QTest::newRow("offset table past the trailer")
                << patchedFromEnd(good, 8, QByteArray::fromHex("00000000000000ff"));
            QTest::newRow("offset table in the header")
                << patchedFromEnd(good, 8, QByteArray::fromHex("0000000000000002"));
            QTest::newRow("top object out of range")
                << patchedFromEnd(good, 16, QByteArray::fromHex("0000000000000003"));
            QTest::newRow("more objects than the table holds")
                << patchedFromEnd(good, 24, QByteArray::fromHex("0000000000000009"));
            QTest::newRow("object count that overflows")
                << patchedFromEnd(good, 24, QByteArray::fromHex("4000000000000001"));
            QTest::newRow("zero reference size") << patchedFromEnd(good, 25, QByteArray(1, '\0'));
            QTest::newRow("reference size of 9 bytes") << patchedFromEnd(good, 25, QByteArray(1, '\x09'));
            QTest::newRow("zero offset size") << patchedFromEnd(good, 26, QByteArray(1, '\0'));
            // The first entry of the offset table (just before the trailer)
            // pointed past the table, or at the table itself.
            QTest::newRow("object offset past the table")
                << patchedFromEnd(good, 32 + 3 * 4, QByteArray::fromHex("0000ffff"));
            QTest::newRow("object offset at the table") << patchedFromEnd(good, 32 + 3 * 4, good.right(4));
            QTest::newRow("object offset in the header")
                << patchedFromEnd(good, 32 + 3 * 4, QByteArray::fromHex("00000002"));
        }
        {
            BinaryList list;
            const quint64 top = list.array({});
            list.setRefs(top, {list.string("a"), 7});
            QTest::newRow("reference out of range") << list.write(top);
        }
        {
            BinaryList keys;
            const quint64 keyTop = keys.dict({});
            keys.setRefs(keyTop, {7, keys.string("P")});
            QTest::newRow("key reference out of range") << keys.write(keyTop);
            BinaryList values;
            const quint64 valueTop = values.dict({});
            values.setRefs(valueTop, {values.string("name"), 7});
            QTest::newRow("value reference out of range") << values.write(valueTop);
            // Times the offset size, a reference of 2^62 wraps around to the
            // table's first entry.
            BinaryList wraps;
            const quint64 wrapsTop = wraps.dict({});
            wraps.setRefs(wrapsTop, {wraps.string("name"), quint64(1) << 62});
            QTest::newRow("value reference that wraps around") << wraps.write(wrapsTop, 8, 4);
        }
        {
            BinaryList list;
            const quint64 top = list.array({});
            list.setRefs(top, {list.string("a"), top});
            QTest::newRow("array that holds itself") << list.write(top);
        }
        {
            // Each array holds the next one twice: 2^20 nodes once expanded.
            BinaryList list;
            quint64 inner = list.string("x");
            for (int i = 0; i < 20; ++i)
                inner = list.array({inner, inner});
            QTest::newRow("shared subtrees") << list.write(inner);
        }
        {
            BinaryList list;
            const quint64 big = list.string(QByteArray(16 * 1024, 's'));
            QList<quint64> refs(100, big);
            QTest::newRow("string copied too often") << list.write(list.array(refs));
        }
        {
            // A dictionary of one entry whose value is the last object,
            // right before an offset table of small, non-zero bytes: what
            // runs over reads as text and numbers.
            auto dictWith = [](const QByteArray &keyHex, const QByteArray &valueHex) {
                BinaryList list;
                const quint64 top = list.dict({});
                const quint64 key = list.raw(QByteArray::fromHex(keyHex));
                list.setRefs(top, {key, list.raw(QByteArray::fromHex(valueHex))});
                return list.write(top, 1, 1);
            };
            QTest::newRow("key that is not a string") << dictWith("1001", "5150");
            QTest::newRow("ASCII string with a byte over 0x7F") << dictWith("5161", "5350c3a9");
            QTest::newRow("UTF-16 string with a lone high surrogate") << dictWith("5161", "62d83d0041");
            QTest::newRow("UTF-16 string with a lone low surrogate") << dictWith("5161", "61de00");
            QTest::newRow("UTF-16 string ending in a high surrogate") << dictWith("5161", "61d83d");
            // The object runs into the offset table that follows it.
            QTest::newRow("string longer than the objects") << dictWith("5161", "5350");
            QTest::newRow("long string longer than the objects") << dictWith("5161", "5f100350");
            QTest::newRow("integer longer than the objects") << dictWith("5161", "130001");
            QTest::newRow("real longer than the objects") << dictWith("5161", "233ff8");
            QTest::newRow("length without its integer") << dictWith("5161", "5f5150");
            QTest::newRow("length with a 16-byte integer") << dictWith("5161", "5f1400000000000000000000000000000001");
            BinaryList list;
            const quint64 top = list.raw(QByteArray::fromHex("df13ffffffffffffffff"));
            QTest::newRow("dictionary longer than the objects") << list.write(top);
            // The value's reference would be the table's first bytes, 00 08:
            // the key's own object.
            BinaryList shortList;
            shortList.string("a");
            const quint64 shortTop = shortList.raw(QByteArray::fromHex("d100"));
            QTest::newRow("dictionary running into the table") << shortList.write(shortTop, 1, 2);
        }
        {
            // A value's offset (the table's last entry) pointing into the
            // table, at its first byte, the top's offset 0x08, which reads as
            // false; or into the magic, whose "bp" reads as a UTF-16 string.
            BinaryList list;
            const quint64 top = list.dict({});
            const quint64 key = list.string("a");
            list.setRefs(top, {key, list.string("b")});
            const QByteArray data = list.write(top, 1, 1);
            QTest::newRow("value offset into the offset table") << patchedFromEnd(data, 32 + 1, data.right(1));
            QTest::newRow("value offset in the magic") << patchedFromEnd(data, 32 + 1, QByteArray(1, '\0'));
        }

        {
            // U+0000 is no character an XML list can hold; binary ones may
            // not hold it either.
            BinaryList list;
            const quint64 top = list.dict({{list.string("name"), list.utf16(QStringLiteral("Pa\0d"))}});
            QTest::newRow("binary string holding U+0000") << list.write(top);
            BinaryList keys;
            const quint64 keyTop = keys.dict({{keys.utf16(QStringLiteral("na\0me")), keys.string("P")}});
            QTest::newRow("binary key holding U+0000") << keys.write(keyTop);
        }
        QTest::newRow("XML string holding NUL")
            << xmlList(QByteArray("<dict><key>name</key><string><![CDATA[Pa\0d]]></string></dict>", 61));
        QTest::newRow("XML not closed") << QByteArray("<plist><dict><key>a</key><string>b</string>");
        QTest::newRow("XML wrong closing tag") << QByteArray("<plist><dict><array></dict></array></plist>");
        QTest::newRow("XML unknown element") << xmlList("<dict><key>a</key><blob/></dict>");
        QTest::newRow("XML unknown element in a nested value")
            << xmlList("<dict><key>a</key><array><dict><blob/></dict></array></dict>");
        QTest::newRow("XML markup inside a string") << xmlList("<dict><key>a</key><string><b>x</b></string></dict>");
        QTest::newRow("XML comment not closed") << QByteArray("<plist><!-- <dict>");
        QTest::newRow("XML '<' in an attribute")
            << xmlList("<dict comment=\"<array>\"><key>name</key><string>P</string></dict>");
        {
            QByteArray body;
            for (int i = 0; i < 40; ++i)
                body.append("<array x=\"</array>\">");
            for (int i = 0; i < 40; ++i)
                body.append("</array>");
            QTest::newRow("XML closing tags in quotes") << xmlList(body);
        }
        QTest::newRow("XML too many values") << xmlList("<array>" + QByteArray("<true/>").repeated(1024) + "</array>");
        QTest::newRow("XML key without a value") << xmlList("<dict><key>name</key></dict>");
        QTest::newRow("XML value without a key") << xmlList("<dict><string>P</string></dict>");
        QTest::newRow("XML text between elements") << xmlList("<dict>name<key>name</key><string>P</string></dict>");
        QTest::newRow("XML second value") << xmlList("<dict/><dict/>");
        QTest::newRow("XML dictionary outside a plist") << QByteArray("<dict><key>name</key><string>P</string></dict>");

        // Entities the document declares itself are never expanded: not a
        // billion of them, nor one.
        QTest::newRow("XML billion laughs") << billionLaughs();
        QTest::newRow("XML entity of the document's own")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY n \"Phone\">]><plist><dict>"
                          "<key>name</key><string>&n;</string></dict></plist>");
        QTest::newRow("XML entity of an external DTD") << xmlList("<dict><key>name</key><string>&n;</string></dict>");

        // What makes the XML reader's work grow faster than the data is refused
        // before it reads a byte: many attributes on one element (each is
        // compared with all before it), an internal subset (parsed in full,
        // attribute lists included), and encodings in which the bytes are
        // not ASCII.
        {
            QByteArray attributes;
            for (int i = 0; i < 9; ++i)
                attributes += " a" + QByteArray::number(i) + "=\"\"";
            QTest::newRow("XML element with nine attributes")
                << QByteArray("<?xml version=\"1.0\"?>\n<plist" + attributes + "><dict/></plist>");
            QByteArray many;
            for (int i = 0; i < 15000; ++i)
                many += " xmlns:p" + QByteArray::number(i) + "=\"\"";
            QTest::newRow("XML namespaces by the thousand") << QByteArray("<plist" + many + "><dict/></plist>");
            QVERIFY(many.size() < PropertyList::kMaxFileSize);
            QByteArray declarations;
            for (int i = 0; i < 20000; ++i)
                declarations += " a" + QByteArray::number(i) + " CDATA #IMPLIED";
            QTest::newRow("XML attribute list in the internal subset")
                << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ATTLIST plist" + declarations
                              + ">]>\n<plist><dict/></plist>");
            QTest::newRow("XML markup declaration outside a DTD")
                << QByteArray("<!ATTLIST plist a CDATA #IMPLIED><plist><dict/></plist>");
        }
        {
            const QByteArray device = DeveloperFolder::plist({{"name", "P"}, {"runtime", "r.iOS-1"}}, false);
            const QString text = QString::fromUtf8(QByteArray(device).replace("UTF-8", "UTF-16"));
            QByteArray utf16("\xFF\xFE");
            utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            QTest::newRow("XML in UTF-16") << utf16;
            QTest::newRow("XML declaring another encoding")
                << QByteArray(device).replace("encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\"");
        }

        // Property lists, but not dictionaries.
        QTest::newRow("XML array") << xmlList("<array><string>a</string></array>");
        QTest::newRow("XML lone string") << xmlList("<string>a</string>");
        {
            BinaryList list;
            QTest::newRow("binary string") << list.write(list.string("a"));
        }
    }

    void rejects()
    {
        QFETCH(QByteArray, data);
        QVERIFY(!PropertyList::parseDictionary(data));
    }

    // Nesting below the top level is passed over without recursion, however
    // deep, on a worker's stack; only the file-size limit bounds it.
    void nestingIsPassedOver_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withinFileLimit");
        for (const int levels : {3, 33}) {
            QTest::addRow("binary, %d levels", levels) << nestedBinary(levels) << true;
            QTest::addRow("XML, %d levels", levels) << nestedXml(levels) << true;
        }
        QTest::newRow("XML, empty array 33 levels down")
            << nestedXml(33).replace("<string>leaf</string>", "<array/>") << true;
        // As deep as fits in a file that is read: what a device.plist can carry.
        QTest::newRow("binary, 35,000 levels") << nestedBinary(35000) << true;
        QTest::newRow("XML, 17,000 levels") << nestedXml(17000) << true;
        QTest::newRow("binary, 100,000 levels") << nestedBinary(100000) << false;
        QTest::newRow("XML, 100,000 levels") << nestedXml(100000) << false;
    }

    void nestingIsPassedOver()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, withinFileLimit);
        QCOMPARE(data.size() <= PropertyList::kMaxFileSize, withinFileLimit);

        std::optional<std::optional<QVariantMap>> parsed;
        onWorkerStack([&] { parsed = PropertyList::parseDictionary(data); });
        QVERIFY(parsed);
        if (!withinFileLimit) {
            QVERIFY(!*parsed);
            return;
        }
        QVERIFY(*parsed);
        QCOMPARE(**parsed, (QVariantMap{{"child", QVariant()}}));
    }

    // A string that every value refers to is read once: a copy for each
    // reference would turn a file of a few hundred kilobytes into gigabytes.
    void sharedStringIsReadOnce()
    {
        BinaryList list;
        const quint64 shared = list.string(QByteArray(100 * 1024, 's'));
        QList<std::pair<quint64, quint64>> entries;
        for (int i = 0; i < 5000; ++i)
            entries.append({list.string("k" + QByteArray::number(i)), shared});
        const QByteArray data = list.write(list.dict(entries));
        QVERIFY(data.size() <= PropertyList::kMaxFileSize);

        const auto result = PropertyList::parseDictionary(data);
        QVERIFY(result);
        QCOMPARE(result->size(), 5000);
        const QString first = result->value("k0").toString();
        QCOMPARE(first, QString(100 * 1024, u's'));
        for (const QVariant &value : *result)
            QVERIFY(value.toString().constData() == first.constData());
    }

    void readsRegularFilesOnly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Blanks after the top value pad a valid list to any size.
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
