// Feeds bytes to the property-list reader. Beyond "no crash, no leak, no
// hang", it checks what the reader promises: it runs on a worker's stack
// whatever the nesting, reads nothing larger than the size limit, and what
// it returns is no larger than the data it read (a string shared by many
// keys of a binary list is held once, not copied for each).

#include "platform/propertylist.h"

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

namespace {

// Secondary threads on the other platform get 512 KiB; the program's do too.
constexpr size_t kWorkerStack = 512 * 1024;

struct Job {
    QByteArrayView data;
    std::optional<QVariantMap> result;
};

void *parseOnWorker(void *argument)
{
    auto *job = static_cast<Job *>(argument);
    job->result = PropertyList::parseDictionary(job->data);
    return nullptr;
}

[[noreturn]] void fail(const char *what, long long measured, long long allowed)
{
    std::fprintf(stderr, "%s: %lld, allowed %lld\n", what, measured, allowed);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Job job{QByteArrayView(data, qsizetype(size)), std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, parseOnWorker, &job) != 0)
        std::abort();
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (!job.result)
        return 0;

    const long long bytes = static_cast<long long>(size);
    if (bytes > PropertyList::kMaxFileSize)
        fail("read data beyond the size limit", bytes, PropertyList::kMaxFileSize);
    if (job.result->size() > bytes)
        fail("more entries than bytes", job.result->size(), bytes);
    // Every character of a key or a string takes a byte of the data at least.
    std::set<const QChar *> seen;
    long long held = 0;
    auto hold = [&](const QString &text) {
        if (seen.insert(text.constData()).second)
            held += text.size();
    };
    for (auto it = job.result->cbegin(); it != job.result->cend(); ++it) {
        hold(it.key());
        switch (it.value().typeId()) {
        case QMetaType::QString:
            hold(it.value().toString());
            break;
        case QMetaType::UnknownType:
        case QMetaType::Bool:
        case QMetaType::ULongLong:
        case QMetaType::LongLong:
        case QMetaType::Double:
            break;
        default:
            fail("value of an unpromised type", it.value().typeId(), 0);
        }
    }
    if (held > bytes)
        fail("characters held", held, bytes);
    return 0;
}
