// Feeds bytes to the plan reader. Beyond "no crash, no leak, no hang", what
// it accepts names only items where a run lists them, and must be a plan it
// would write itself (the writer takes it too): writing the document and
// reading that again gives the same document, and writing that gives the same
// bytes, so no path, number or date changes on the way through a file.

#include "model/itemplaces.h"
#include "model/plan.h"
#include "platform/pathcodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto plan = Plan::read(bytes);
    if (!plan) {
        if (plan.error().isEmpty())
            fail("refused without a reason");
        return 0;
    }
    if (bytes.size() > Plan::kMaxBytes || plan->entries.size() > Plan::kMaxEntries)
        fail("accepted beyond the limits");
    if (!plan->developerFolder.startsWith(QLatin1Char('/')))
        fail("accepted a developer folder that is not absolute");
    QString inside = plan->developerFolder;
    while (inside.endsWith(QLatin1Char('/')))
        inside.chop(1);
    inside += QLatin1Char('/');
    for (const auto &entry : plan->entries) {
        if (!entry.path.startsWith(inside) || entry.path.size() == inside.size())
            fail("accepted an item outside the developer folder");
        if (PathCodec::decode(PathCodec::encode(entry.path)) != entry.path)
            fail("accepted a path that has no exact bytes");
        if (!ItemPlaces::isItemPath(entry.category, QStringView(entry.path).sliced(inside.size())))
            fail("accepted an item where no analysis lists its category's items");
    }

    const auto encoded = Plan::encode(*plan);
    if (!encoded) {
        std::fprintf(stderr, "%s\n", qPrintable(encoded.error()));
        fail("what was read cannot be written");
    }
    const QByteArray written = *encoded;
    const auto again = Plan::read(written);
    if (!again) {
        std::fprintf(stderr, "%s\n", qPrintable(again.error()));
        fail("what was written cannot be read");
    }
    if (*again != *plan)
        fail("reading what was written gives another plan");
    if (Plan::write(*again) != written)
        fail("writing the plan read back gives other bytes");
    return 0;
}
