#include "platform/descriptorbudget.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>

#include <pthread.h>
#include <sys/resource.h>
#if defined(__APPLE__)
#include <sys/syslimits.h>
#endif

namespace {

// The most setrlimit takes for open files: macOS refuses more than OPEN_MAX,
// even below the hard limit.
#if defined(__APPLE__)
constexpr rlim_t kSettableLimit = OPEN_MAX;
#else
constexpr rlim_t kSettableLimit = RLIM_INFINITY;
#endif

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The soft limit is often far below the hard one (256 against unlimited on
// macOS, 1024 against 4096 or more on Linux). Raising it is allowed to any
// process and is what a program that opens many files at once is meant to do.
void raiseLimit()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t target = std::min({limit.rlim_max, kSettableLimit, rlim_t(DescriptorBudget::kLimitCap)});
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        limit.rlim_cur = target;
        ::setrlimit(RLIMIT_NOFILE, &limit); // when refused, the limit stays as it was
    }
}

} // namespace

DescriptorBudget &DescriptorBudget::process()
{
    // Created once and never destroyed: walks may still run while the
    // process exits.
    static DescriptorBudget *const budget = [] {
        raiseLimit();
        auto *created = new DescriptorBudget(capacityForLimit(currentLimit()));
        ::pthread_atfork(nullptr, nullptr, [] { process().forgetHoldersInChild(); });
        return created;
    }();
    return *budget;
}

DescriptorBudget::DescriptorBudget(int capacity) : m_capacity(std::max(capacity, 1)), m_available(m_capacity) {}

int DescriptorBudget::capacityForLimit(quint64 softLimit)
{
    const quint64 reserve = std::max<quint64>(32, softLimit / 4);
    const quint64 granted = std::max({softLimit > reserve ? softLimit - reserve : 0, softLimit / 2, quint64(1)});
    return int(std::min<quint64>(granted, INT_MAX / 2));
}

quint64 DescriptorBudget::currentLimit()
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return quint64(INT_MAX);
    return quint64(limit.rlim_cur);
}

int DescriptorBudget::capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_capacity;
}

void DescriptorBudget::setCapacity(int capacity)
{
    capacity = std::max(capacity, 1);
    std::lock_guard lock(m_mutex);
    m_available.fetch_add(capacity - m_capacity);
    m_capacity = capacity;
    m_freed.notify_all();
}

int DescriptorBudget::acquire(int count)
{
    std::unique_lock lock(m_mutex);
    count = std::clamp(count, 0, m_capacity);
    // Announced before looking, so that a release either is seen here or
    // sees this waiter and wakes it (both sides are sequentially consistent).
    m_waiting.fetch_add(1);
    for (;;) {
        int free = m_available.load();
        if (free >= count) {
            if (m_available.compare_exchange_weak(free, free - count))
                break;
            continue;
        }
        m_freed.wait(lock);
        count = std::min(count, m_capacity);
    }
    m_waiting.fetch_sub(1);
    return count;
}

bool DescriptorBudget::tryAcquire(int count)
{
    // Those who wait come first: they hold nothing and cannot go on without.
    if (m_waiting.load() > 0)
        return false;
    int free = m_available.load(std::memory_order_relaxed);
    while (free >= count) {
        if (m_available.compare_exchange_weak(free, free - count))
            return true;
    }
    return false;
}

void DescriptorBudget::release(int count)
{
    if (count <= 0)
        return;
    m_available.fetch_add(count);
    if (m_waiting.load() > 0) {
        std::lock_guard lock(m_mutex);
        m_freed.notify_all();
    }
}

bool DescriptorBudget::underPressure() const
{
    if (m_waiting.load(std::memory_order_relaxed) > 0)
        return true;
    qint64 until = m_pressureUntil.load(std::memory_order_relaxed);
    if (until == 0)
        return false;
    if (nowMs() < until)
        return true;
    m_pressureUntil.compare_exchange_strong(until, 0, std::memory_order_relaxed);
    return false;
}

void DescriptorBudget::notePressure()
{
    m_pressureUntil.store(nowMs() + 1000, std::memory_order_relaxed);
}

// A forked child has only the thread that forked: whatever the other threads
// held is not held there, and a lock one of them held stays locked.
void DescriptorBudget::forgetHoldersInChild()
{
    new (&m_mutex) std::mutex;
    new (&m_freed) std::condition_variable;
    m_available.store(m_capacity);
    m_waiting.store(0);
    m_pressureUntil.store(0);
}
