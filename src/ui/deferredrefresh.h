#pragma once

#include <QObject>

#include <functional>

// Coalesces refresh requests into one call on the next event-loop turn.
// The observed objects announce a change before making it, so a view reads
// them on a later turn, once for all the changes that arrived until then.
class DeferredRefresh
{
public:
    // `refresh` runs in `context`'s thread and never after `context` is gone.
    DeferredRefresh(QObject *context, std::function<void()> refresh);

    void schedule();
    [[nodiscard]] bool isPending() const { return m_pending; }

private:
    QObject *m_context;
    std::function<void()> m_refresh;
    bool m_pending = false;
};
