// Reading one property list of each shape at several sizes up to the size
// cap, ordinary and hostile. The reader's cost must grow with the size only:
// the time at the cap over the time at an eighth of it stays near 8 for
// every shape, and no file within the cap takes more than milliseconds.
//
// Usage: bench_propertylist [repetitions]

#include "platform/propertylist.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// These 142 bytes are part of the reserves, 200 and 300, that the nested arrays and long element
// name shapes subtract from the size. A longer header needs larger reserves there.
const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// Repeats `unit(i)` for i = 0, 1, … between `before` and `after` while the
// whole stays within `size` bytes.
QByteArray fill(qsizetype size, const QByteArray &before, const std::function<QByteArray(int)> &unit,
                const QByteArray &after)
{
    // The unit must never return an empty piece, or the loop would not end. If before and after
    // alone exceed the size, they are returned all the same.
    QByteArray out = before;
    for (int i = 0;; ++i) {
        const QByteArray piece = unit(i);
        if (out.size() + piece.size() + after.size() > size)
            break;
        out += piece;
    }
    return out + after;
}

struct Shape {
    const char *name;
    // Takes a size in bytes and returns a whole document that stays within it at the sizes main
    // asks for.
    std::function<QByteArray(qsizetype)> make;
};

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> list = {
        {"dictionary of strings",
         [](qsizetype size) {
             return fill(
                 size, kHead + "<plist version=\"1.0\"><dict>",
                 [](int i) { return "<key>k" + QByteArray::number(i) + "</key><string>value</string>\n"; },
                 "</dict></plist>\n");
         }},
        {"nested arrays",
         [](qsizetype size) {
             // One level takes 15 bytes, rounded up to 16, and the text around the arrays takes
             // 197 of the 200 reserved. For 32,768 bytes the depth is 2,035 and the document
             // 30,722 bytes.
             const qsizetype depth = (size - 200) / 16;
             return kHead + "<plist version=\"1.0\"><dict><key>a</key>" + QByteArray("<array>").repeated(depth)
                    + QByteArray("</array>").repeated(depth) + "</dict></plist>\n";
         }},
        {"attributes on plist",
         [](qsizetype size) {
             // XML forbids repeating an attribute name within one tag, hence the numbers. At
             // 32,768 bytes the single tag carries 3,745 attributes, so comparing each with all
             // earlier ones would show up as quadratic time.
             return fill(
                 size, kHead + "<plist", [](int i) { return " a" + QByteArray::number(i) + "=\"\""; },
                 "><dict/></plist>\n");
         }},
        {"attributes on many elements",
         [](qsizetype size) {
             // The same four names may recur because uniqueness holds per element, so here the
             // number of elements grows and not the attributes of one.
             return fill(
                 size, kHead + "<plist version=\"1.0\"><dict><key>a</key><array>",
                 [](int) { return QByteArray("<string a=\"\" b=\"\" c=\"\" d=\"\">x</string>"); },
                 "</array></dict></plist>\n");
         }},
        {"attribute list in the subset",
         [](qsizetype size) {
             // This shape writes its own header because a document may have only one DOCTYPE, and
             // kHead already contains one.
             return fill(
                 size, "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ATTLIST plist",
                 [](int i) { return " a" + QByteArray::number(i) + " CDATA #IMPLIED"; },
                 ">]>\n<plist><dict/></plist>\n");
         }},
        {"character references",
         [](qsizetype size) {
             // Each 11-byte piece decodes to two characters, so one string value is assembled from
             // very many short parts.
             return fill(
                 size, kHead + "<plist version=\"1.0\"><dict><key>a</key><string>",
                 [](int) { return QByteArray("&amp;&#x41;"); }, "</string></dict></plist>\n");
         }},
        {"comments",
         [](qsizetype size) {
             return fill(
                 size, kHead + "<plist version=\"1.0\"><dict>", [](int) { return QByteArray("<!-- c -->"); },
                 "</dict></plist>\n");
         }},
        {"long element name",
         [](qsizetype size) {
             // The name appears in both the start and the end tag, so each gets half of the space
             // left after the reserve.
             const QByteArray name = "s" + QByteArray("x").repeated((size - 300) / 2);
             return kHead + "<plist version=\"1.0\"><dict><key>a</key><" + name + "></" + name + "></dict></plist>\n";
         }},
    };
    return list;
}

// The fastest of `repetitions` reads, in milliseconds.
double bestMilliseconds(const QByteArray &data, int repetitions)
{
    // Other work on the machine can only lengthen a read, so the minimum is the steadiest figure.
    // A refused document is timed just like an accepted one.
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto result = PropertyList::parseDictionary(data);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = std::min(best, ms);
        if (!result && r == 0 && data.size() < 0)
            std::abort(); // keeps the call from being optimised away
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const qsizetype cap = PropertyList::kMaxFileSize;
    const qsizetype sizes[] = {cap / 8, cap / 4, cap / 2, cap};
    // The size labels are fixed text and match only a cap of 256 KiB; change them together with
    // kMaxFileSize.
    std::printf("%-30s %10s %10s %10s %10s %9s\n", "shape (best ms)", "32 KiB", "64 KiB", "128 KiB", "256 KiB",
                "cap/eighth");
    for (const Shape &shape : shapes()) {
        double ms[4] = {};
        for (int i = 0; i < 4; ++i)
            ms[i] = bestMilliseconds(shape.make(sizes[i]), repetitions);
        // Time linear in the size gives a ratio near 8 in the last column, quadratic time one near
        // 64.
        std::printf("%-30s %10.3f %10.3f %10.3f %10.3f %9.1f\n", shape.name, ms[0], ms[1], ms[2], ms[3],
                    ms[0] > 0 ? ms[3] / ms[0] : 0.0);
    }
    return 0;
}
