// Feeds bytes to the bounded property-list reader. Beyond "no crash, no
// leak, no hang", it checks the promise the reader rests on: whatever the
// scan lets through, libplist builds no deeper and no larger than the scan
// said.

#include "platform/propertylist.h"
#include "platform/propertylistscan.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

struct Measured {
    int depth = 0;
    qsizetype nodes = 0;
};

// Depth and node count of a parsed tree, without recursion. Dictionary keys
// count as nodes, as libplist keeps them as nodes.
Measured measure(plist_t root)
{
    Measured out;
    std::vector<std::pair<plist_t, int>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        ++out.nodes;
        out.depth = std::max(out.depth, level);
        switch (plist_get_node_type(node)) {
        case PLIST_ARRAY:
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
                pending.emplace_back(plist_array_get_item(node, i), level + 1);
            break;
        case PLIST_DICT: {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char *key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!key)
                    break;
                std::free(key);
                out.nodes += 1; // the key
                out.depth = std::max(out.depth, level + 1);
                if (value)
                    pending.emplace_back(value, level + 1);
            }
            std::free(it);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    (void)PropertyList::parseDictionary(bytes);

    const auto shape = PropertyListScan::scan(bytes);
    if (shape.verdict != PropertyListScan::Verdict::ok || bytes.size() > PropertyList::kMaxFileSize)
        return 0;
    if (shape.depth > PropertyListScan::kMaxDepth || shape.nodes > PropertyListScan::kMaxNodes) {
        std::fprintf(stderr, "scan accepted depth %d, %lld nodes: beyond its own limits\n", shape.depth,
                     static_cast<long long>(shape.nodes));
        std::abort();
    }
    const QByteArrayView list = bytes.sliced(shape.start);
    plist_t root = nullptr;
    if (shape.encoding == PropertyListScan::Encoding::binary)
        plist_from_bin(list.data(), uint32_t(list.size()), &root);
    else
        plist_from_xml(list.data(), uint32_t(list.size()), &root);
    if (!root)
        return 0;
    const Measured built = measure(root);
    plist_free(root);
    if (built.depth > shape.depth || built.nodes > shape.nodes) {
        std::fprintf(stderr, "libplist built depth %d, %lld nodes; the scan allowed depth %d, %lld nodes\n",
                     built.depth, static_cast<long long>(built.nodes), shape.depth,
                     static_cast<long long>(shape.nodes));
        std::abort();
    }
    return 0;
}
