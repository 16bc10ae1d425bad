/*
 * Replaces the dialogs in tests: begin() keeps the completion until complete() or cancel() runs it
 * through close(), while runModal() records the alert and answers at once.
 */
#include "support/fakedialogs.h"

void FakeFolderChooser::begin(const Options &options, Completion completion)
{
    ++m_beginCount;
    m_lastOptions = options;
    // A second begin() replaces a waiting completion without running it.
    m_pending = std::move(completion);
}

bool FakeFolderChooser::complete(const QStringList &paths)
{
    return close(Response::OK, paths);
}

bool FakeFolderChooser::cancel()
{
    return close(Response::Cancel, {});
}

bool FakeFolderChooser::close(Response response, const QStringList &paths)
{
    if (!m_pending)
        return false;
    // The completion may open the panel again: take it out first.
    const Completion completion = std::exchange(m_pending, nullptr);
    completion(response, paths);
    return true;
}

int FakeAlertPresenter::runModal(const Alert &alert)
{
    m_alerts.append(alert);
    // Without button titles there is no first button to report.
    return alert.buttonTitles.isEmpty() ? -1 : 0;
}
