#pragma once

#include <QByteArrayView>

// A bounded look at untrusted property-list bytes before libplist sees them.
//
// libplist (2.2 at least) builds and frees nested containers recursively,
// checks a binary list's references for loops in time that grows with the
// depth, parses a binary object anew for every reference to it, and
// unescapes XML entities by moving the rest of the text once per entity. A
// small file can so overflow a worker's stack, or make one parse build
// millions of nodes or move gigabytes. This scan reads the data the way the
// parser will, iteratively and in time and memory bounded by the limits
// below, and lets through only data whose parse stays within them.
//
// The scan follows libplist's reading closely enough to be an upper bound of
// what it builds: where the two could disagree, the scan rejects. Anything
// libplist would read as a format other than binary (bplist00) or XML is
// rejected too.
namespace PropertyListScan {

// Levels of nesting: the top value is level 1, and whatever a container
// holds is one level deeper than the container. A device.plist has 2.
inline constexpr int kMaxDepth = 32;
// Nodes (values, and keys of binary dictionaries) one parse may create.
inline constexpr qsizetype kMaxNodes = 1024;
// Bytes of strings and data one binary parse may copy (a shared object is
// copied once for every reference to it).
inline constexpr qsizetype kMaxCopiedBytes = 256 * 1024;
// Bytes XML entity unescaping may move: for every text run, its entities
// times its length.
inline constexpr qsizetype kMaxEntityWork = 1024 * 1024;

enum class Encoding { binary, xml };

enum class Verdict {
    ok,
    notPropertyList, // neither bplist00 nor XML
    malformed,       // out-of-range offset or reference, truncated, bad markup
    tooDeep,         // nested deeper than kMaxDepth
    cycle,           // a binary container that contains itself
    tooLarge,        // more nodes, copied bytes or entity work than allowed
};

struct Result {
    Verdict verdict = Verdict::malformed;
    Encoding encoding = Encoding::xml;
    // Where the parser is to start: past a UTF-8 byte-order mark, which
    // libplist does not skip.
    qsizetype start = 0;
    // What the parse will build at most: the deepest level and the number of
    // nodes. Counted up to the point of rejection when the verdict is not ok.
    int depth = 0;
    qsizetype nodes = 0;
};

[[nodiscard]] Result scan(QByteArrayView data);

} // namespace PropertyListScan
