#pragma once

#include "model/analysisgroup.h"
#include "model/analysisruntesting.h"
#include "platform/queues.h"

#include <QThreadPool>

#include <array>
#include <semaphore>

// Holds back every category's finishing step of the runs that queue on
// `pool`, each until the test lets that category finish: the test chooses
// the order in which categories finish. The results of a category are
// posted as they come; only its last step waits.
class FinishingGate
{
public:
    explicit FinishingGate(QThreadPool &pool)
        : m_pool(pool)
        , m_hook([this](AnalysisGroup group, std::function<void()> finish) {
            slot(group).open.acquire();
            finish();
            slot(group).posted.release();
        })
    {}

    // Lets no work item wait any more, and waits until all have ended.
    ~FinishingGate()
    {
        for (Slot &slot : m_slots)
            slot.open.release(kPlenty);
        (void)waitForBackground(m_pool);
    }

    FinishingGate(const FinishingGate &) = delete;
    FinishingGate &operator=(const FinishingGate &) = delete;

    // Lets the category's work item post its finishing step, and returns
    // once it has: the step is then queued on the main thread.
    void finish(AnalysisGroup group)
    {
        slot(group).open.release();
        slot(group).posted.acquire();
    }

private:
    static constexpr std::ptrdiff_t kPlenty = 1 << 20;
    struct Slot {
        std::counting_semaphore<2 * kPlenty> open{0};
        std::counting_semaphore<2 * kPlenty> posted{0};
    };
    Slot &slot(AnalysisGroup group) { return m_slots.at(std::size_t(group)); }

    QThreadPool &m_pool;
    std::array<Slot, 8> m_slots;
    AnalysisRunTesting::ScopedFinishingHook m_hook;
};
