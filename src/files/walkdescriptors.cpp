#include "files/walkdescriptors.h"

#include "platform/descriptorbudget.h"

#include <chrono>
#include <thread>

namespace FolderWalkerInternal {

std::atomic<quint64> g_outOfDescriptors{0};

bool waitForDescriptors(int &waits, int code)
{
    constexpr int kMaxWaits = 2000; // about two seconds
    if (++waits > kMaxWaits) {
        errno = code;
        return false;
    }
    DescriptorBudget::process().notePressure();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

} // namespace FolderWalkerInternal
