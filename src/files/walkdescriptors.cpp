#include "files/walkdescriptors.h"

#include "platform/descriptorbudget.h"

#include <chrono>
#include <thread>

namespace FolderWalkerInternal {

std::atomic<quint64> g_outOfDescriptors{0};

std::atomic<std::chrono::milliseconds> g_descriptorWaitDeadline{kDefaultDescriptorWaitDeadline};

std::atomic<ListedHook> g_listedHook{nullptr};

bool waitForDescriptors(DescriptorWaitStart &since, int code)
{
    // Measured against the clock, not counted in sleeps: a sleep lasts longer
    // than asked on a busy machine.
    const auto now = std::chrono::steady_clock::now();
    if (!since)
        since = now;
    if (now - *since >= g_descriptorWaitDeadline.load(std::memory_order_relaxed)) {
        errno = code;
        return false;
    }
    DescriptorBudget::process().notePressure();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

} // namespace FolderWalkerInternal
