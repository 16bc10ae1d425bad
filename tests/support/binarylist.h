#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// A binary property list (bplist00) written by hand, so that tests can build
// what no careful writer produces: loops, shared objects, bad offsets, odd
// integer widths.
class BinaryList
{
public:
    quint64 string(const QByteArray &ascii);
    quint64 utf16(const QString &text);
    // An object given as its encoded bytes, marker first (numbers, dates, …).
    quint64 raw(const QByteArray &encoded);
    quint64 array(QList<quint64> items);
    // Keys and values in one list: keys first, as the format stores them.
    quint64 dict(const QList<std::pair<quint64, quint64>> &entries);
    // Changes an object's references after the fact, for loops.
    void setRefs(quint64 object, QList<quint64> refs);

    // References and offsets take `refSize` and `offsetSize` bytes (a
    // reference size of 0 picks the smallest that fits); a length of 15 and
    // more is an integer of `lengthSize` bytes (1, 2, 4 or 8).
    [[nodiscard]] QByteArray write(quint64 top, int refSize = 0, int offsetSize = 4, int lengthSize = 4) const;

private:
    struct Object {
        unsigned char marker;
        QByteArray bytes;
        QList<quint64> refs;
        bool raw = false;
    };

    quint64 add(Object object);

    QList<Object> m_objects;
};
