#pragma once

#include "model/moveoutcome.h"
#include "model/trashservice.h"

#include <QList>
#include <QObject>

#include <chrono>

// Moves a list of requests to the Trash as ONE batch of a TrashService (one
// Undo puts all of it back), spread over turns of the event loop so that
// the window stays responsive: each turn moves items for about a time slice
// (at least one item per turn), then yields.
//
// Each failed move also writes its two console lines (the description, then
// the full description), as a row's trash button does, in the order of the
// moves. The service must outlive the run. Main thread only.
class TrashBatchRun : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashBatchRun)

public:
    static constexpr std::chrono::milliseconds kDefaultTimeSlice{8};

    TrashBatchRun(TrashService &service, QList<TrashService::Request> requests, QObject *parent = nullptr);

    // How long a turn keeps moving (kDefaultTimeSlice unless set), before
    // start(). Zero moves one item a turn.
    void setTimeSlice(std::chrono::nanoseconds slice) { m_slice = slice; }

    void start();
    // Stops after the move under way (none is, between turns): the rest stay
    // untouched. finished() follows from the event loop.
    void stop();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] qsizetype done() const { return m_done; }
    [[nodiscard]] qsizetype total() const { return m_requests.size(); }
    // What became of each request tried, and the totals; final once
    // finished() was emitted.
    [[nodiscard]] const MoveOutcomes &result() const { return m_result; }

Q_SIGNALS:
    // After each turn that tried a move: `done` requests tried of `total`.
    void progressed(qsizetype done, qsizetype total);
    // Once, after the last move or a stop; result() is final.
    void finished();

private:
    void turn();
    void finish();

    TrashService &m_service;
    QList<TrashService::Request> m_requests;
    std::chrono::nanoseconds m_slice = kDefaultTimeSlice;
    quint64 m_batch = 0;
    qsizetype m_done = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    MoveOutcomes m_result;
};
