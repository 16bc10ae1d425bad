#include "platform/queues.h"

QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Six categories may work at once, whatever the core count.
        p->setMaxThreadCount(std::max(6, QThread::idealThreadCount()));
        return p;
    }();
    return *pool;
}
