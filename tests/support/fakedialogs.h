#pragma once

#include "platform/alertpresenter.h"
#include "platform/folderchooser.h"

#include <QList>
#include <QStringList>

// A folder chooser that records what it was asked and waits for the test to
// close it: complete() with the chosen paths, or cancel().
class FakeFolderChooser : public FolderChooser
{
public:
    void begin(const Options &options, Completion completion) override;
    void bringToFront() override { ++m_bringToFrontCount; }

    // How often the panel was shown, and the settings of the last time.
    [[nodiscard]] int beginCount() const { return m_beginCount; }
    [[nodiscard]] int bringToFrontCount() const { return m_bringToFrontCount; }
    [[nodiscard]] const Options &lastOptions() const { return m_lastOptions; }
    // A panel is open: begun and not yet closed.
    [[nodiscard]] bool isOpen() const { return bool(m_pending); }

    // Closes the open panel with OK and `paths`, or with Cancel; the
    // completion runs before these return. Fail (return false) when no panel is open.
    bool complete(const QStringList &paths);
    bool cancel();

private:
    bool close(Response response, const QStringList &paths);

    int m_beginCount = 0;
    int m_bringToFrontCount = 0;
    Options m_lastOptions;
    Completion m_pending;
};

// An alert presenter that records every alert and returns at once, as if
// the first button had been pressed.
class FakeAlertPresenter : public AlertPresenter
{
public:
    int runModal(const Alert &alert) override;

    [[nodiscard]] const QList<Alert> &alerts() const { return m_alerts; }
    void clear() { m_alerts.clear(); }

private:
    QList<Alert> m_alerts;
};
