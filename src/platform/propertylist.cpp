#include "platform/propertylist.h"

#include "platform/pathcodec.h"

#include <QHash>
#include <QXmlStreamReader>

#include <bit>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// XML, before the XML reader sees it: one pass over the bytes that refuses
// what makes that reader's cost grow faster than the data. It compares every
// attribute of an element with all the others before it (a quarter of a
// megabyte of attributes on one element takes seconds), and parses a DTD's
// internal subset in full, attribute lists included, before handing it on.
// A property list carries one attribute (<plist version="1.0">) and no
// internal subset.

constexpr int kMaxAttributes = 8;

// The end of the text that closes markup begun before `from`: the index just
// past `close`, or the data's size when it never comes (the reader then
// fails on it).
qsizetype pastClose(QByteArrayView data, qsizetype from, QByteArrayView close)
{
    const qsizetype at = data.indexOf(close, from);
    return at < 0 ? data.size() : at + close.size();
}

// Whether the XML declaration at the start, if any, leaves the encoding at
// UTF-8. The checks here read bytes as ASCII, which only an encoding that
// keeps ASCII as it is allows; UTF-16 and UTF-32 are caught by their NUL
// bytes, which text in UTF-8 never holds.
bool declaresUtf8(QByteArrayView data)
{
    if (!data.startsWith("<?xml"))
        return true;
    const QByteArrayView declaration = data.first(pastClose(data, 0, "?>"));
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    qsizetype i = at + 8;
    const auto skipBlanks = [&] {
        while (i < declaration.size() && QByteArrayView(" \t\r\n").contains(declaration[i]))
            ++i;
    };
    skipBlanks();
    if (i >= declaration.size() || declaration[i] != '=')
        return false;
    ++i;
    skipBlanks();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return false;
    const char quote = declaration[i++];
    const qsizetype end = declaration.sliced(i).indexOf(quote);
    return end >= 0 && declaration.sliced(i, end).compare("UTF-8", Qt::CaseInsensitive) == 0;
}

// Scans the tag or declaration that starts at `from` up to its closing '>'
// (or '?>' when `question`), outside quoted values. Counts the attributes
// (each has one '=' outside quotes) and notes a '[' outside quotes, which
// opens a DTD's internal subset. Returns where the scan ended.
struct TagScan {
    qsizetype end = 0;
    int attributes = 0;
    bool bracket = false;
};

TagScan scanTag(QByteArrayView data, qsizetype from, bool question)
{
    TagScan scan;
    char quote = 0;
    qsizetype i = from;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            ++scan.attributes;
        } else if (c == '[') {
            scan.bracket = true;
        } else if (c == '>' && (!question || data[i - 1] == '?')) {
            ++i;
            break;
        }
    }
    scan.end = i;
    return scan;
}

bool isPlainMarkup(QByteArrayView data)
{
    if (data.contains('\0') || !declaresUtf8(data))
        return false;
    // Text and the ends of markup hold no '<' the reader would take for
    // markup; every '<' found here starts some.
    for (qsizetype i = data.indexOf('<'); i >= 0; i = data.indexOf('<', i)) {
        const QByteArrayView rest = data.sliced(i);
        TagScan scan;
        if (rest.startsWith("<!--")) {
            i = pastClose(data, i + 4, "-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            i = pastClose(data, i + 9, "]]>");
            continue;
        }
        if (rest.startsWith("<!DOCTYPE")) {
            scan = scanTag(data, i + 9, false);
            if (scan.bracket)
                return false;
        } else if (rest.startsWith("<!")) {
            return false; // a markup declaration outside a DTD
        } else if (rest.startsWith("<?xml") && rest.size() > 5 && QByteArrayView(" \t\r\n").contains(rest[5])) {
            // The XML declaration: its pseudo-attributes count as attributes.
            scan = scanTag(data, i + 5, true);
        } else if (rest.startsWith("<?")) {
            i = pastClose(data, i + 2, "?>");
            continue;
        } else {
            scan = scanTag(data, i + 1, false); // a start or end tag
        }
        if (scan.attributes > kMaxAttributes)
            return false;
        i = scan.end;
    }
    return true;
}

// ---------------------------------------------------------------------------
// XML: the <dict> directly inside <plist>. Its values that are containers are
// passed over with a depth counter, never read, but the whole document must
// still be well-formed and use the property-list elements only.

class XmlReader
{
public:
    explicit XmlReader(QByteArrayView data) : m_reader(QByteArray::fromRawData(data.data(), data.size()))
    {
        m_reader.setNamespaceProcessing(false);
    }

    std::optional<QVariantMap> read()
    {
        if (!nextElement() || m_reader.name() != u"plist")
            return std::nullopt;
        if (!nextElement() || m_reader.name() != u"dict")
            return std::nullopt;
        QVariantMap result;
        while (nextElement()) {
            if (m_reader.name() != u"key")
                return std::nullopt;
            const auto key = text();
            if (!key || !nextElement())
                return std::nullopt;
            const auto value = readValue();
            if (!value)
                return std::nullopt;
            result.insert(*key, *value);
        }
        // The dictionary is the plist's only value, and nothing but the
        // document's end may follow.
        if (m_reader.hasError() || nextElement())
            return std::nullopt;
        while (!m_reader.atEnd())
            m_reader.readNext();
        if (m_reader.hasError())
            return std::nullopt;
        return result;
    }

private:
    static bool isValueElement(QStringView name)
    {
        return name == u"string" || name == u"integer" || name == u"real" || name == u"true" || name == u"false"
               || name == u"date" || name == u"data" || name == u"dict" || name == u"array";
    }

    // Advances to the next child element of the current element; false at
    // the current element's end or on an error.
    bool nextElement()
    {
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!m_reader.isWhitespace())
                    return fail(QStringLiteral("text between elements"));
                break;
            case QXmlStreamReader::DTD:
                // Entities are declared in the internal subset, and the
                // reader would expand them (a few kilobytes each, nested
                // without end); property lists have no internal subset.
                if (m_reader.text().contains(u'[') || !m_reader.entityDeclarations().isEmpty())
                    return fail(QStringLiteral("internal DTD subset"));
                break;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                return false;
            default: // the document's end, an error, or an entity left unresolved
                return fail(QStringLiteral("unexpected content"));
            }
        }
    }

    // The text of the current element, which may hold no elements.
    std::optional<QString> text()
    {
        QString out;
        for (;;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
                out += m_reader.text();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EndElement:
                return out;
            default:
                fail(QStringLiteral("markup inside text"));
                return std::nullopt;
            }
        }
    }

    std::optional<QVariant> readValue()
    {
        // A copy: the reader's view of the name ends with the next token.
        const QString name = m_reader.name().toString();
        if (name == u"dict" || name == u"array")
            return skip() ? std::optional<QVariant>(QVariant()) : std::nullopt;
        if (!isValueElement(name)) {
            fail(QStringLiteral("unknown element"));
            return std::nullopt;
        }
        const auto content = text();
        if (!content)
            return std::nullopt;
        // QString's number conversions ignore the locale.
        bool ok = false;
        if (name == u"string")
            return QVariant(*content);
        if (name == u"true" || name == u"false")
            return QVariant(name == u"true");
        if (name == u"integer" && content->trimmed().startsWith(u'-')) {
            const qint64 value = content->toLongLong(&ok);
            return ok ? QVariant::fromValue(value) : QVariant();
        }
        if (name == u"integer") {
            const quint64 value = content->toULongLong(&ok);
            return ok ? QVariant::fromValue(value) : QVariant();
        }
        if (name == u"real") {
            const double value = content->toDouble(&ok);
            return ok ? QVariant(value) : QVariant();
        }
        return QVariant(); // dates and data are not read
    }

    // Passes over the current container and everything in it.
    bool skip()
    {
        for (qsizetype depth = 1; depth > 0;) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (m_reader.name() != u"key" && !isValueElement(m_reader.name()))
                    return fail(QStringLiteral("unknown element"));
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            default:
                return fail(QStringLiteral("unexpected content"));
            }
        }
        return true;
    }

    bool fail(const QString &why)
    {
        if (!m_reader.hasError())
            m_reader.raiseError(why);
        return false;
    }

    QXmlStreamReader m_reader;
};

// ---------------------------------------------------------------------------
// Binary: a 32-byte trailer names the offset table, which gives each object's
// position; a container holds references (object numbers) of a fixed width.
// Only the top object is read, which must be a dictionary, and of the objects
// it refers to, only one byte unless they are strings or numbers: nothing is
// ever followed further, so neither loops nor nesting matter.

constexpr quint64 kMagicSize = 8;
constexpr quint64 kTrailerSize = 32;

class BinaryReader
{
public:
    explicit BinaryReader(QByteArrayView data)
        : m_data(reinterpret_cast<const uchar *>(data.data()))
        , m_size(quint64(data.size()))
    {}

    std::optional<QVariantMap> read()
    {
        if (m_size < kMagicSize + kTrailerSize)
            return std::nullopt;
        const quint64 trailer = m_size - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_count = uintAt(trailer + 8, 8);
        const quint64 top = uintAt(trailer + 16, 8);
        m_table = uintAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return std::nullopt;
        // Objects lie between the magic and the table, the table before the
        // trailer.
        if (m_table < kMagicSize || m_table > trailer || m_count == 0 || m_count > (trailer - m_table) / m_offsetSize
            || top >= m_count)
            return std::nullopt;

        const auto at = objectOffset(top);
        if (!at || m_data[*at] >> 4 != 0xD)
            return std::nullopt;
        const auto entries = countAt(*at);
        if (!entries || !fits(entries->second, entries->first, 2 * m_refSize))
            return std::nullopt;
        const auto [count, refs] = *entries;
        QVariantMap result;
        for (quint64 i = 0; i < count; ++i) {
            const auto key = value(uintAt(refs + i * m_refSize, m_refSize));
            if (!key || key->typeId() != QMetaType::QString)
                return std::nullopt;
            const auto item = value(uintAt(refs + (count + i) * m_refSize, m_refSize));
            if (!item)
                return std::nullopt;
            result.insert(key->toString(), *item);
        }
        return result;
    }

private:
    // Whether `count` items of `width` bytes from `at` lie within the objects.
    [[nodiscard]] bool fits(quint64 at, quint64 count, quint64 width) const
    {
        return at <= m_table && count <= (m_table - at) / width;
    }

    // A big-endian unsigned integer; the caller has checked the bounds.
    [[nodiscard]] quint64 uintAt(quint64 at, quint64 width) const
    {
        quint64 value = 0;
        for (quint64 i = 0; i < width; ++i)
            value = value << 8 | m_data[at + i];
        return value;
    }

    [[nodiscard]] std::optional<quint64> objectOffset(quint64 ref) const
    {
        if (ref >= m_count)
            return std::nullopt;
        const quint64 offset = uintAt(m_table + ref * m_offsetSize, m_offsetSize);
        if (offset < kMagicSize || offset >= m_table)
            return std::nullopt;
        return offset;
    }

    // The length in the object's marker at `at` (4 bits, or 0xF and an integer
    // object after it) and where the object's contents begin.
    [[nodiscard]] std::optional<std::pair<quint64, quint64>> countAt(quint64 at) const
    {
        const quint64 length = m_data[at] & 0x0F;
        if (length != 0x0F)
            return std::pair{length, at + 1};
        if (!fits(at + 1, 1, 1) || m_data[at + 1] >> 4 != 0x1 || (m_data[at + 1] & 0x0F) > 3)
            return std::nullopt;
        const quint64 width = quint64(1) << (m_data[at + 1] & 0x0F);
        if (!fits(at + 2, 1, width))
            return std::nullopt;
        return std::pair{uintAt(at + 2, width), at + 2 + width};
    }

    // The object `ref` as a value of the result; no value when it is damaged.
    std::optional<QVariant> value(quint64 ref)
    {
        const auto at = objectOffset(ref);
        if (!at)
            return std::nullopt;
        // A shared object is read once: a thousand keys naming one long
        // string must not make a thousand copies of it. Keyed by where it
        // lies, as two references may name one place.
        if (const auto known = m_values.constFind(*at); known != m_values.cend())
            return *known;
        const uchar marker = m_data[*at];
        const quint64 width = quint64(1) << (marker & 0x0F);
        QVariant result;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                result = marker == 0x09;
            break;
        case 0x1: // integers of 1, 2, 4 and 8 bytes; only the last is signed
            if ((marker & 0x0F) > 3)
                break;
            if (!fits(*at + 1, 1, width))
                return std::nullopt;
            if (const quint64 number = uintAt(*at + 1, width); width == 8 && qint64(number) < 0)
                result = QVariant::fromValue(qint64(number));
            else
                result = QVariant::fromValue(number);
            break;
        case 0x2: // reals of 4 and 8 bytes
            if (width != 4 && width != 8)
                break;
            if (!fits(*at + 1, 1, width))
                return std::nullopt;
            if (width == 4)
                result = double(std::bit_cast<float>(quint32(uintAt(*at + 1, 4))));
            else
                result = std::bit_cast<double>(uintAt(*at + 1, 8));
            break;
        case 0x5:
        case 0x6: {
            const auto string = text(*at);
            if (!string)
                return std::nullopt;
            result = *string;
            break;
        }
        default: // dates, data, containers: not read
            break;
        }
        m_values.insert(*at, result);
        return result;
    }

    // An ASCII (0x5) or UTF-16 (0x6) string. U+0000 and unpaired surrogates
    // make it damaged: an XML list cannot carry them either.
    [[nodiscard]] std::optional<QString> text(quint64 at)
    {
        const bool ascii = m_data[at] >> 4 == 0x5;
        const auto length = countAt(at);
        if (!length || !fits(length->second, length->first, ascii ? 1 : 2))
            return std::nullopt;
        const auto [count, start] = *length;
        // Objects laid over each other would let a few bytes yield many
        // strings; all strings together never hold more characters than the
        // data has bytes.
        if (count > m_textLeft)
            return std::nullopt;
        m_textLeft -= count;
        QString out(qsizetype(count), Qt::Uninitialized);
        QChar *units = out.data();
        bool lowExpected = false;
        for (quint64 i = 0; i < count; ++i) {
            const char16_t unit =
                ascii ? char16_t(m_data[start + i]) : char16_t(m_data[start + 2 * i] << 8 | m_data[start + 2 * i + 1]);
            if (unit == 0 || (ascii && unit > 0x7F) || QChar::isLowSurrogate(unit) != lowExpected)
                return std::nullopt;
            lowExpected = QChar::isHighSurrogate(unit);
            units[i] = QChar(unit);
        }
        if (lowExpected)
            return std::nullopt;
        return out;
    }

    const uchar *m_data;
    quint64 m_size;
    quint64 m_offsetSize = 0;
    quint64 m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_table = 0;
    quint64 m_textLeft = m_size; // characters the strings may still take
    QHash<quint64, QVariant> m_values; // by offset
};

// Reads at most kMaxFileSize + 1 bytes, so that an oversized file is noticed.
std::optional<QByteArray> readBounded(const QString &path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    data.resize(PropertyList::kMaxFileSize + 1);
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t n = ::read(fd, data.data() + total, size_t(data.size() - total));
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > PropertyList::kMaxFileSize)
        return std::nullopt;
    data.truncate(total);
    return data;
}

} // namespace

namespace PropertyList {

std::optional<QVariantMap> parseDictionary(QByteArrayView data)
{
    if (data.isEmpty() || data.size() > kMaxFileSize)
        return std::nullopt;
    if (data.startsWith("bplist"))
        return data.startsWith("bplist00") ? BinaryReader(data).read() : std::nullopt;
    // Hand-written lists may start with a byte-order mark and blank lines,
    // which the XML reader refuses before the XML declaration.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    while (!data.isEmpty() && QByteArrayView(" \t\r\n").contains(data.front()))
        data = data.sliced(1);
    if (!isPlainMarkup(data))
        return std::nullopt;
    return XmlReader(data).read();
}

std::optional<QVariantMap> readDictionary(const QString &path)
{
    const auto data = readBounded(path);
    if (!data)
        return std::nullopt;
    return parseDictionary(*data);
}

} // namespace PropertyList
