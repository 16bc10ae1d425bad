/*
 * Works through a list of requests in zero-delay timer turns, handing the service one request per
 * call under a single batch id. start() queues the first turn, each turn queues the next, and
 * finish() ends the chain. stop() only raises a flag that the turns check.
 */
#include "model/trashbatchrun.h"

#include "platform/console.h"

#include <QElapsedTimer>
#include <QTimer>

TrashBatchRun::TrashBatchRun(TrashService &service, QList<TrashService::Request> requests, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_requests(std::move(requests))
{}

void TrashBatchRun::start()
{
    // Batch ids start at 1, so a nonzero m_batch marks a run that was started before, even one
    // that has finished.
    if (m_running || m_batch != 0)
        return;
    m_running = true;
    m_batch = m_service.beginBatch();
    QTimer::singleShot(0, this, &TrashBatchRun::turn);
}

void TrashBatchRun::stop()
{
    if (m_running)
        m_stopRequested = true;
}

void TrashBatchRun::turn()
{
    if (!m_running)
        return;
    // An empty list ends here, with no progressed() before finished().
    if (m_stopRequested || m_done >= m_requests.size()) {
        finish();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const qsizetype before = m_done;
    // One item at a time, so that a stop asked for by a listener during a
    // move takes effect right after it.
    do {
        const TrashService::Request &request = m_requests[m_done];
        const QList<MoveOutcome> outcomes = m_service.moveIntoBatch(m_batch, {request});
        ++m_done;
        // One request and no shouldStop give exactly one outcome, so the list is not empty.
        const MoveOutcome &outcome = outcomes.constFirst();
        if (!outcome.isMoved()) {
            // The lines a row's trash button writes for a refused move.
            Console::writeLine(outcome.reason.description);
            Console::writeLine(outcome.reason.fullDescription);
        }
        m_result.append(outcome);
    } while (m_done < m_requests.size() && !m_stopRequested
             && std::chrono::nanoseconds(clock.nsecsElapsed()) < m_slice);
    if (m_done > before)
        Q_EMIT progressed(m_done, m_requests.size());
    // Read again after progressed(), whose listeners may have called stop().
    if (m_stopRequested || m_done >= m_requests.size())
        finish();
    else
        QTimer::singleShot(0, this, &TrashBatchRun::turn);
}

void TrashBatchRun::finish()
{
    // Cleared before the signal, so listeners of finished() see isRunning() as false.
    m_running = false;
    m_result.stopped = m_stopRequested;
    // Stopped after 4 of 10 requests, this is 6.
    m_result.notTried = m_requests.size() - m_done;
    Q_EMIT finished();
}
