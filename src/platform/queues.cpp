#include "platform/queues.h"

#include "platform/descriptorbudget.h"

QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        // The open-file limit is raised before the first worker exists, as
        // the workers' walks are what need it.
        (void)DescriptorBudget::process();
        auto *p = new QThreadPool;
        // Six categories may work at once, whatever the core count.
        p->setMaxThreadCount(std::max(6, QThread::idealThreadCount()));
        p->setStackSize(kWorkerStackSize);
        return p;
    }();
    return *pool;
}

bool waitForBackground(QThreadPool &pool, int msecs)
{
    if (!pool.waitForDone(msecs))
        return false;
    QueueOrder::takeOver(&pool);
    return true;
}
