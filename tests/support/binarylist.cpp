/*
 * Gathers objects in a list and lays them out as a binary property list. Each adding method
 * returns the index of its object, the number by which arrays, dictionaries and the top object
 * refer to it. write() then emits the header, the objects in index order, the offset table and the
 * trailer. References go out as given, unchecked, so setRefs() can make an object refer to itself.
 */
#include "support/binarylist.h"

#include <bit>

namespace {

// Most significant byte first: 0x0102 in two bytes gives 01 02. Higher bytes that do not fit
// `width` are dropped.
void appendUInt(QByteArray &out, quint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
}

} // namespace

quint64 BinaryList::string(const QByteArray &ascii)
{
    return add({0x50, ascii, {}});
}

quint64 BinaryList::utf16(const QString &text)
{
    QByteArray units;
    for (const QChar ch : text)
        units.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    return add({0x60, units, {}});
}

quint64 BinaryList::raw(const QByteArray &encoded)
{
    return add({0, encoded, {}, true});
}

quint64 BinaryList::array(QList<quint64> items)
{
    return add({0xA0, {}, std::move(items)});
}

quint64 BinaryList::dict(const QList<std::pair<quint64, quint64>> &entries)
{
    // The entries (1, 2) and (3, 4) become the references 1 3 2 4.
    QList<quint64> refs;
    for (const auto &entry : entries)
        refs.append(entry.first);
    for (const auto &entry : entries)
        refs.append(entry.second);
    return add({0xD0, {}, refs});
}

void BinaryList::setRefs(quint64 object, QList<quint64> refs)
{
    m_objects[qsizetype(object)].refs = std::move(refs);
}

QByteArray BinaryList::write(quint64 top, int refSize, int offsetSize, int lengthSize) const
{
    if (refSize == 0)
        refSize = m_objects.size() < 0x100 ? 1 : m_objects.size() < 0x10000 ? 2 : 4;
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const Object &object : m_objects) {
        offsets.append(quint64(out.size()));
        if (object.raw) {
            out.append(object.bytes);
            continue;
        }
        // What the length counts depends on the type: bytes for ASCII, two-byte units for UTF-16,
        // key and value pairs for a dictionary, references for an array.
        const qsizetype length = object.marker == 0x50   ? object.bytes.size()
                                 : object.marker == 0x60 ? object.bytes.size() / 2
                                 : object.marker == 0xD0 ? object.refs.size() / 2
                                                         : object.refs.size();
        if (length < 15) {
            out.append(char(object.marker | length));
        } else {
            // A low half of 15 says that an integer object with the real length follows. Its
            // marker holds the power of two of its width: 4 bytes give 0x12.
            out.append(char(object.marker | 0x0F));
            out.append(char(0x10 | std::countr_zero(unsigned(lengthSize))));
            appendUInt(out, quint64(length), lengthSize);
        }
        out.append(object.bytes);
        for (const quint64 ref : object.refs)
            appendUInt(out, ref, refSize);
    }
    const quint64 table = quint64(out.size());
    for (const quint64 offset : offsets)
        appendUInt(out, offset, offsetSize);
    // The trailer is 32 bytes: 6 unused, 2 for the widths, and three integers of 8.
    out.append(6, '\0');
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendUInt(out, quint64(m_objects.size()), 8);
    appendUInt(out, top, 8);
    appendUInt(out, table, 8);
    return out;
}

quint64 BinaryList::add(Object object)
{
    m_objects.append(std::move(object));
    return quint64(m_objects.size() - 1);
}
