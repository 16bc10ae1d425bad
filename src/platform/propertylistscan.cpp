#include "platform/propertylistscan.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace PropertyListScan {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// ---------------------------------------------------------------------------
// Binary: a trailer at the end names the offset table, which gives each
// object's position; containers hold references (object numbers) of a fixed
// width. libplist expands every reference as a new subtree, so the walk below
// does the same, with an explicit stack, and stops at the first limit.

constexpr quint64 kTrailerSize = 32;

class BinaryScan
{
public:
    explicit BinaryScan(QByteArrayView data)
        : m_data(reinterpret_cast<const unsigned char *>(data.data()))
        , m_size(quint64(data.size()))
    {
    }

    Result run()
    {
        m_result.encoding = Encoding::binary;
        if (m_size < kBinaryMagic.size() + kTrailerSize)
            return fail(Verdict::malformed);
        const quint64 trailer = m_size - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        m_objectCount = readUInt(trailer + 8, 8);
        const quint64 top = readUInt(trailer + 16, 8);
        m_offsetTable = readUInt(trailer + 24, 8);
        // Widths above 8 bytes are never written; libplist reads them oddly.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return fail(Verdict::malformed);
        if (m_objectCount == 0 || top >= m_objectCount)
            return fail(Verdict::malformed);
        if (m_offsetTable < kBinaryMagic.size() || m_offsetTable >= trailer)
            return fail(Verdict::malformed);
        if (m_objectCount > (trailer - m_offsetTable) / m_offsetSize)
            return fail(Verdict::malformed); // the table does not fit before the trailer

        if (const auto verdict = visit(top))
            return fail(*verdict);
        while (!m_path.isEmpty()) {
            Frame &frame = m_path.last();
            if (frame.next == frame.count) {
                m_path.removeLast();
                continue;
            }
            const quint64 child = readUInt(frame.refs + frame.next * m_refSize, m_refSize);
            ++frame.next;
            if (child >= m_objectCount)
                return fail(Verdict::malformed);
            if (const auto verdict = visit(child))
                return fail(*verdict);
        }
        m_result.verdict = Verdict::ok;
        return m_result;
    }

private:
    // A container on the path from the top object to the object being read.
    struct Frame {
        quint64 object;
        quint64 refs;  // position of its first reference
        quint64 count; // references to follow (keys and values for a dictionary)
        quint64 next;
    };

    Result fail(Verdict verdict)
    {
        m_result.verdict = verdict;
        return m_result;
    }

    // Big-endian unsigned integer of `width` (1..8) bytes at `pos`; the caller
    // has checked the range.
    quint64 readUInt(quint64 pos, unsigned width) const
    {
        quint64 value = 0;
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | m_data[pos + i];
        return value;
    }

    // Whether `length` bytes at `pos` lie before the offset table, where
    // libplist requires object data to end.
    bool fits(quint64 pos, quint64 length) const
    {
        return pos <= m_offsetTable && length <= m_offsetTable - pos;
    }

    // Counts the object as one node at the level below the current path and
    // checks its encoding; a container is pushed on the path, for its
    // references to be visited. No value when all is well so far.
    std::optional<Verdict> visit(quint64 object)
    {
        const int level = int(m_path.size()) + 1;
        if (level > kMaxDepth)
            return Verdict::tooDeep;
        if (level > m_result.depth)
            m_result.depth = level;
        if (++m_result.nodes > kMaxNodes)
            return Verdict::tooLarge;
        for (const Frame &frame : m_path) {
            if (frame.object == object)
                return Verdict::cycle;
        }

        const quint64 offset = readUInt(m_offsetTable + object * m_offsetSize, m_offsetSize);
        if (offset >= m_offsetTable)
            return Verdict::malformed;
        const unsigned marker = m_data[offset];
        const unsigned type = marker & 0xF0;
        const unsigned info = marker & 0x0F;
        quint64 pos = offset + 1;

        // Lengths of 15 and more follow the marker as an integer object.
        quint64 length = info;
        const bool hasLength = type == 0x40 || type == 0x50 || type == 0x60 || type == 0xA0 || type == 0xC0
                               || type == 0xD0;
        if (hasLength && info == 0x0F) {
            if (!fits(pos, 1))
                return Verdict::malformed;
            const unsigned lengthMarker = m_data[pos];
            const unsigned widthLog = lengthMarker & 0x0F;
            if ((lengthMarker & 0xF0) != 0x10 || widthLog > 3)
                return Verdict::malformed;
            const unsigned width = 1u << widthLog;
            ++pos;
            if (!fits(pos, width))
                return Verdict::malformed;
            length = readUInt(pos, width);
            pos += width;
        }

        switch (type) {
        case 0x00: // false, true; null and fill make libplist fail
            return info == 0x08 || info == 0x09 ? std::nullopt : std::optional(Verdict::malformed);
        case 0x10: // integer of 1, 2, 4, 8 or 16 bytes
            return info <= 4 && fits(pos, 1u << info) ? std::nullopt : std::optional(Verdict::malformed);
        case 0x20: // real of 4 or 8 bytes
            return (info == 2 || info == 3) && fits(pos, 1u << info) ? std::nullopt
                                                                      : std::optional(Verdict::malformed);
        case 0x30: // date
            return info == 3 && fits(pos, 8) ? std::nullopt : std::optional(Verdict::malformed);
        case 0x40: // data
            return leaf(pos, length, length);
        case 0x50: // ASCII string, copied with a terminator
            return leaf(pos, length, length + 1);
        case 0x60: // UTF-16 string, converted into up to 4 bytes a unit
            if (length > m_offsetTable / 2)
                return Verdict::malformed;
            if (const auto verdict = leaf(pos, length * 2, (length + 1) * 4))
                return verdict;
            // libplist asserts that a string's length is that of its C string:
            // a U+0000 would abort the process.
            for (quint64 i = 0; i < length; ++i) {
                if (m_data[pos + 2 * i] == 0 && m_data[pos + 2 * i + 1] == 0)
                    return Verdict::malformed;
            }
            return std::nullopt;
        case 0x80: // UID
            return info < 8 && fits(pos, info + 1) ? std::nullopt : std::optional(Verdict::malformed);
        case 0xA0: // array
        case 0xC0: // set, read as an array
            return container(object, pos, length);
        case 0xD0: // dictionary: keys, then values
            if (length > m_offsetTable / 2)
                return Verdict::malformed;
            return container(object, pos, length * 2);
        default:
            return Verdict::malformed;
        }
    }

    std::optional<Verdict> leaf(quint64 pos, quint64 length, quint64 copied)
    {
        if (!fits(pos, length))
            return Verdict::malformed;
        m_copiedBytes += copied;
        if (m_copiedBytes > quint64(kMaxCopiedBytes))
            return Verdict::tooLarge;
        return std::nullopt;
    }

    std::optional<Verdict> container(quint64 object, quint64 refs, quint64 count)
    {
        if (count > m_offsetTable / m_refSize || !fits(refs, count * m_refSize))
            return Verdict::malformed;
        m_path.append(Frame{object, refs, count, 0});
        return std::nullopt;
    }

    const unsigned char *m_data;
    quint64 m_size;
    unsigned m_offsetSize = 0;
    unsigned m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_offsetTable = 0;
    quint64 m_copiedBytes = 0;
    QVarLengthArray<Frame, kMaxDepth> m_path;
    Result m_result;
};

// ---------------------------------------------------------------------------
// XML: libplist's reader is a small hand-written tokenizer. This follows its
// rules token by token (what ends a tag name, quotes inside tags, comments,
// CDATA, processing instructions and DOCTYPE, how a text element ends), keeps
// the path of open elements as it does, and stops where it stops: after the
// top value. So the depth seen here is the depth it builds.

class XmlScan
{
public:
    XmlScan(QByteArrayView data, qsizetype start)
        : m_data(data.data())
        , m_size(data.size())
        , m_pos(start)
    {
        m_result.encoding = Encoding::xml;
        m_result.start = start;
    }

    Result run()
    {
        // XML has no NUL characters; in a string, libplist's length check
        // would assert and abort the process.
        if (std::memchr(m_data + m_pos, 0, size_t(m_size - m_pos)))
            return fail(Verdict::malformed);
        bool haveTop = false;
        // Level of the container new values go into; 0 before the top value.
        int parentLevel = 0;
        while (m_pos < m_size) {
            skipSpace();
            if (m_pos >= m_size)
                break;
            if (m_data[m_pos] != '<')
                return fail(Verdict::malformed);
            if (++m_pos >= m_size)
                return fail(Verdict::malformed);

            if (m_data[m_pos] == '?') {
                if (!skipPast("?>", true))
                    return fail(Verdict::malformed);
                continue;
            }
            if (m_data[m_pos] == '!') {
                if (!skipDeclaration())
                    return fail(Verdict::malformed);
                continue;
            }

            const qsizetype nameStart = m_pos;
            findAny(" \r\n\t<>", false);
            if (m_pos >= m_size)
                return fail(Verdict::malformed);
            qsizetype nameEnd = m_pos;
            if (m_data[m_pos] != '>')
                findAny("<>", true);
            if (m_pos >= m_size || m_data[m_pos] != '>')
                return fail(Verdict::malformed);
            const bool empty = m_data[m_pos - 1] == '/';
            if (empty && nameEnd == m_pos)
                --nameEnd; // "<dict/>": the slash is not part of the name
            ++m_pos;
            const std::string_view name(m_data + nameStart, size_t(nameEnd - nameStart));

            if (name == "plist") {
                if (empty || !push(Kind::plist))
                    return fail(empty ? Verdict::malformed : Verdict::tooDeep);
                continue;
            }
            if (name == "/plist") {
                if (m_open.isEmpty() || m_open.last() != Kind::plist)
                    return fail(Verdict::malformed);
                m_open.removeLast();
                continue;
            }
            if (name.starts_with('/')) {
                const std::string_view closed = name.substr(1);
                if (m_open.isEmpty() || closed != kindName(m_open.last()))
                    return fail(Verdict::malformed);
                m_open.removeLast();
                if (--parentLevel == 0)
                    return done(); // the top container has ended; libplist reads no further
                continue;
            }

            if (++m_result.nodes > kMaxNodes)
                return fail(Verdict::tooLarge);
            const bool isDict = name == "dict";
            const bool isContainer = isDict || name == "array";
            if (!isContainer) {
                if (!isTextElement(name))
                    return fail(Verdict::malformed);
                if (!empty && !skipText(name))
                    return m_result; // skipText has set the verdict
            }

            const int level = haveTop ? parentLevel + 1 : 1;
            if (level > kMaxDepth)
                return fail(Verdict::tooDeep);
            if (level > m_result.depth)
                m_result.depth = level;
            if (!haveTop) {
                haveTop = true;
                if (!isContainer)
                    return done(); // a lone value: libplist stops after it
                // Values that follow go into the top container, even an empty one.
                parentLevel = 1;
                if (!empty && !push(isDict ? Kind::dict : Kind::array))
                    return fail(Verdict::tooDeep);
                continue;
            }
            if (isContainer && !empty) {
                if (!push(isDict ? Kind::dict : Kind::array))
                    return fail(Verdict::tooDeep);
                parentLevel = level;
            }
        }
        // At the end of the data every element must be closed.
        if (!haveTop || !m_open.isEmpty())
            return fail(Verdict::malformed);
        return done();
    }

private:
    enum class Kind { plist, dict, array };

    static std::string_view kindName(Kind kind)
    {
        switch (kind) {
        case Kind::plist:
            return "plist";
        case Kind::dict:
            return "dict";
        case Kind::array:
            return "array";
        }
        return {};
    }

    static bool isTextElement(std::string_view name)
    {
        return name == "key" || name == "string" || name == "integer" || name == "real" || name == "date"
               || name == "data" || name == "true" || name == "false";
    }

    Result fail(Verdict verdict)
    {
        m_result.verdict = verdict;
        return m_result;
    }

    Result done()
    {
        m_result.verdict = Verdict::ok;
        return m_result;
    }

    // Open elements, <plist> included; bounded so that stacked <plist> tags
    // cannot grow it without end.
    bool push(Kind kind)
    {
        if (m_open.size() >= 2 * kMaxDepth)
            return false;
        m_open.append(kind);
        return true;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace()
    {
        while (m_pos < m_size && isSpace(m_data[m_pos]))
            ++m_pos;
    }

    bool at(std::string_view text) const
    {
        return qsizetype(text.size()) <= m_size - m_pos
               && std::memcmp(m_data + m_pos, text.data(), text.size()) == 0;
    }

    // From a quote at the position to the closing quote, or to the end.
    void skipQuoted()
    {
        ++m_pos;
        while (m_pos < m_size && m_data[m_pos] != '"')
            ++m_pos;
    }

    // Moves to the first of `chars`, stepping over quoted runs when `quotes`;
    // to the end when there is none.
    void findAny(std::string_view chars, bool quotes)
    {
        while (m_pos < m_size) {
            if (quotes && m_data[m_pos] == '"') {
                skipQuoted();
                if (m_pos >= m_size)
                    return;
            }
            if (chars.find(m_data[m_pos]) != std::string_view::npos)
                return;
            ++m_pos;
        }
    }

    // Moves to the start of `text`, stepping over quoted runs when `quotes`;
    // false when it is not there.
    bool find(std::string_view text, bool quotes)
    {
        const qsizetype last = m_size - qsizetype(text.size());
        while (m_pos < last) {
            if (at(text))
                break;
            if (quotes && m_data[m_pos] == '"') {
                skipQuoted();
                if (m_pos >= m_size)
                    return false;
            }
            ++m_pos;
        }
        return m_pos <= last && at(text);
    }

    bool skipPast(std::string_view text, bool quotes)
    {
        if (!find(text, quotes))
            return false;
        m_pos += qsizetype(text.size());
        return true;
    }

    // A comment or DOCTYPE between elements, the position at the '!'.
    bool skipDeclaration()
    {
        if (m_size - m_pos > 3 && at("!--")) {
            m_pos += 3;
            return skipPast("-->", false);
        }
        if (m_size - m_pos > 8 && at("!DOCTYPE")) {
            m_pos += 8;
            while (m_pos < m_size) {
                findAny(" \t\r\n[>", true);
                if (m_pos >= m_size)
                    return false;
                if (m_data[m_pos] == '[')
                    return skipPast("]>", true);
                if (m_data[m_pos] == '>') {
                    ++m_pos;
                    return true;
                }
                skipSpace();
            }
            return false;
        }
        return false;
    }

    // The content of a text element up to and past its closing tag: text,
    // comments and CDATA sections; any other markup there ends libplist's
    // parse with an error.
    bool skipText(std::string_view name)
    {
        for (;;) {
            const qsizetype runStart = m_pos;
            while (m_pos < m_size && m_data[m_pos] != '<')
                ++m_pos;
            if (!addEntityWork(runStart, m_pos))
                return setVerdict(Verdict::tooLarge);
            if (m_pos >= m_size || ++m_pos >= m_size)
                return setVerdict(Verdict::malformed);
            if (m_data[m_pos] == '/')
                break;
            if (m_data[m_pos] != '!' || ++m_pos >= m_size - 1)
                return setVerdict(Verdict::malformed);
            if (m_data[m_pos] == '-' && m_data[m_pos + 1] == '-') {
                m_pos += 2;
                if (!skipPast("-->", false))
                    return setVerdict(Verdict::malformed);
            } else if (m_data[m_pos] == '[') {
                ++m_pos;
                if (m_pos >= m_size - 8 || !at("CDATA["))
                    return setVerdict(Verdict::malformed);
                m_pos += 6;
                if (!skipPast("]]>", false))
                    return setVerdict(Verdict::malformed);
            } else {
                return setVerdict(Verdict::malformed);
            }
        }
        ++m_pos;
        if (m_pos >= m_size - qsizetype(name.size()) || !at(name))
            return setVerdict(Verdict::malformed);
        m_pos += qsizetype(name.size());
        skipSpace();
        if (m_pos >= m_size || m_data[m_pos] != '>')
            return setVerdict(Verdict::malformed);
        ++m_pos;
        return true;
    }

    // Always false, for a failed step to return.
    bool setVerdict(Verdict verdict)
    {
        m_result.verdict = verdict;
        return false;
    }

    // Unescaping moves the rest of a text run once for every entity in it.
    // False when the total goes over the limit.
    bool addEntityWork(qsizetype from, qsizetype to)
    {
        const auto entities = qsizetype(std::count(m_data + from, m_data + to, '&'));
        m_entityWork += entities * (to - from);
        return m_entityWork <= kMaxEntityWork;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos;
    qsizetype m_entityWork = 0;
    QVarLengthArray<Kind, 2 * kMaxDepth> m_open;
    Result m_result;
};

} // namespace

Result scan(QByteArrayView data)
{
    const std::string_view bytes(data.data(), size_t(data.size()));
    if (bytes.starts_with(kBinaryMagic))
        return BinaryScan(data).run();

    // XML, perhaps after a byte-order mark and white space. Anything else
    // (JSON, OpenStep text, other binary versions) newer libplist versions
    // might accept is not for them to read here.
    qsizetype start = bytes.starts_with(kUtf8Bom) ? qsizetype(kUtf8Bom.size()) : 0;
    qsizetype first = start;
    while (first < data.size() && (data[first] == ' ' || data[first] == '\t' || data[first] == '\r'
                                   || data[first] == '\n'))
        ++first;
    if (first >= data.size() || data[first] != '<') {
        Result result;
        result.verdict = Verdict::notPropertyList;
        return result;
    }
    return XmlScan(data, start).run();
}

} // namespace PropertyListScan
