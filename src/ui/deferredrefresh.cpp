/*
 * Posts the refresh to the context's event loop and drops further requests while one waits.
 */
#include "ui/deferredrefresh.h"

#include <QMetaObject>

#include <utility>

DeferredRefresh::DeferredRefresh(QObject *context, std::function<void()> refresh)
    : m_context(context)
    , m_refresh(std::move(refresh))
{}

void DeferredRefresh::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            // Cleared first, so that a refresh which schedules again is queued anew.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}
