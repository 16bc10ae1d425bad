#pragma once
// Private to the size walker (src/files/): included by nothing outside it.

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace FolderWalkerInternal {

inline qint64 monotonicNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long this thread has been running or ready to run (waiting for a
// core), in nanoseconds: the time it did not spend waiting for the disk.
// Where the system does not tell the wait for a core, its CPU time alone
// (then a machine busy with other work looks like a slow disk). Nothing when
// it cannot be read just now.
std::optional<qint64> threadBusyNs();

// A walking thread's wall and busy time when it last reported them.
struct LoadClock {
    qint64 wall = 0;
    qint64 busy = -1; // -1: not known
    void start()
    {
        wall = monotonicNs();
        busy = threadBusyNs().value_or(-1);
    }
};

} // namespace FolderWalkerInternal
