#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The file descriptors the process's folder walks may hold at once, all
// threads together: the open-file limit less a reserve for everything else
// the program opens (event-loop wakeups, property lists, folder listings,
// the standard streams).
//
// A walking thread takes its minimum with acquire() before it opens anything,
// waiting if need be, and holds it until it is done; more it only ever takes
// with tryAcquire(), which never waits. So a thread that waits holds nothing
// and a thread that holds something never waits: every holder can finish
// with what it has, and the budget cannot deadlock.
class DescriptorBudget
{
public:
    // The budget shared by the whole process. On first use it raises the soft
    // open-file limit to the hard one (no higher than kLimitCap, nor OPEN_MAX
    // on macOS) and sizes the budget from the resulting limit.
    [[nodiscard]] static DescriptorBudget &process();

    explicit DescriptorBudget(int capacity);
    Q_DISABLE_COPY_MOVE(DescriptorBudget)

    // How far the soft limit is raised at most: the walks never need more,
    // and child processes inherit the limit (some of them close every
    // descriptor up to it when they start).
    static constexpr quint64 kLimitCap = 4096;

    // What a budget grants for a soft open-file limit: the limit less a
    // reserve (a quarter, at least 32), yet never less than half the limit.
    [[nodiscard]] static int capacityForLimit(quint64 softLimit);
    // The soft open-file limit now in force.
    [[nodiscard]] static quint64 currentLimit();

    [[nodiscard]] int capacity() const;
    // Resizes the budget (after the limit was changed). What holders hold
    // stays theirs: when they hold more than the new capacity, nothing more
    // is granted until they have given enough back.
    void setCapacity(int capacity);

    // Takes `count` descriptors (no more than the capacity), waiting until
    // they are free. Returns how many were taken. Call only while holding none.
    [[nodiscard]] int acquire(int count);
    // Takes `count` descriptors if they are free and nobody is waiting for
    // any; never waits.
    [[nodiscard]] bool tryAcquire(int count);
    void release(int count);

    // Whether holders should give back what they can spare: someone is
    // waiting, or an open recently failed for lack of descriptors.
    [[nodiscard]] bool underPressure() const;
    // An open failed for lack of descriptors although the budget allowed it:
    // other code holds more than the reserve. Holders keep to their minimum
    // for a while.
    void notePressure();

    // Free descriptors now (negative when holders hold more than the capacity).
    [[nodiscard]] int available() const { return m_available.load(); }

private:
    void forgetHoldersInChild();

    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_capacity;
    std::atomic<int> m_available;
    std::atomic<int> m_waiting{0};
    // Until when (steady-clock milliseconds) the budget is under pressure; 0: not.
    mutable std::atomic<qint64> m_pressureUntil{0};
};
