#include "platform/propertylist.h"

#include "platform/pathcodec.h"
#include "platform/propertylistscan.h"

#include <plist/plist.h>

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// libplist reads numbers with the C library, which follows the locale: under
// a German locale "1.5" would read as 1. The parse runs in the C locale, on
// this thread only (setlocale would change it under every other thread).
class ClassicLocaleScope
{
public:
    ClassicLocaleScope()
    {
        // Made once and kept for the life of the process.
        static const locale_t classic = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (classic)
            m_previous = ::uselocale(classic);
    }
    ~ClassicLocaleScope()
    {
        if (m_previous)
            ::uselocale(m_previous);
    }
    ClassicLocaleScope(const ClassicLocaleScope &) = delete;
    ClassicLocaleScope &operator=(const ClassicLocaleScope &) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// plist_from_memory would guess the format again, and newer libplist
// versions guess more formats than the scan knows; these two calls keep
// their arguments across versions (2.3 added a return value).
PlistPtr parse(QByteArrayView data, PropertyListScan::Encoding encoding)
{
    const ClassicLocaleScope classic;
    plist_t root = nullptr;
    if (encoding == PropertyListScan::Encoding::binary)
        plist_from_bin(data.data(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.data(), uint32_t(data.size()), &root);
    return PlistPtr(root);
}

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // Read in place: plist_get_string_val asserts on a length that is not
        // the C string's, and the scan is not the only guard we want.
        uint64_t length = 0;
        const char *value = plist_get_string_ptr(node, &length);
        return value ? QString::fromUtf8(value, qsizetype(length)) : QString();
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue<quint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    default:
        return {};
    }
}

// Reads at most kMaxFileSize + 1 bytes, so that an oversized file is noticed.
std::optional<QByteArray> readBounded(const QString &path)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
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
    const auto shape = PropertyListScan::scan(data);
    if (shape.verdict != PropertyListScan::Verdict::ok)
        return std::nullopt;
    const PlistPtr root = parse(data.sliced(shape.start), shape.encoding);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    QVariantMap result;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root.get(), &it);
    if (!it)
        return result;
    for (;;) {
        char *key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), it, &key, &value);
        if (!key)
            break;
        result.insert(QString::fromUtf8(key), value ? toVariant(value) : QVariant());
        std::free(key);
    }
    std::free(it);
    return result;
}

std::optional<QVariantMap> readDictionary(const QString &path)
{
    const auto data = readBounded(path);
    if (!data)
        return std::nullopt;
    return parseDictionary(*data);
}

} // namespace PropertyList
