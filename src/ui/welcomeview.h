#pragma once

#include "ui/deferredrefresh.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AlertPresenter;
class AppData;
class DeveloperFolderAccess;
class ElidedLabel;
class QLabel;
class ProgressBar;

// The start page of the detail pane: the icon, the name and a hint; the
// action area that starts an analysis, follows it (overall total and
// progress) and offers to run it again; the developer folder in use with a
// way to choose another; and the alert for AppData::lastError. Both ways to
// the folder go through the developer-folder access it is given.
//
// Rebuilt from AppData at most once per event-loop turn after it (or one of
// its analyses) announces a change. The error alert is presented only while
// the page is on screen, so an error that arrives while a category is shown
// waits until the page is shown again.
class WelcomeView : public QWidget
{
    Q_OBJECT

public:
    // `folderAccess` works on the same `appData`; both must outlive the page.
    WelcomeView(AppData &appData, DeveloperFolderAccess &folderAccess, QWidget *parent = nullptr);
    ~WelcomeView() override;

    // Where alerts go; not owned. Without one, Qt message boxes are used.
    void setAlertPresenter(AlertPresenter *presenter);

    // Overall progress of the run: analysed entries over found entries, 0
    // while nothing has been found.
    [[nodiscard]] double overallProgress() const;

    // Analyze and Analyze again: the developer folder in use (or the default
    // one) through its stored grant, else through the folder chooser.
    void runAnalysisAction();
    // The location block and the invalid-folder alert: always the chooser.
    void runChangeLocationAction();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void presentPendingError();
    // Tells screen readers that a run started (once per run) and that it ended.
    void announceRunStart();
    void announceRunEnd();

    AppData &m_appData;
    DeveloperFolderAccess &m_folderAccess;
    AlertPresenter *m_alertPresenter = nullptr;
    std::unique_ptr<AlertPresenter> m_defaultAlertPresenter;

    QWidget *m_startForm = nullptr;
    QLabel *m_analyzeButton = nullptr;
    QWidget *m_locationSpacer = nullptr;
    QWidget *m_locationBlock = nullptr;
    ElidedLabel *m_selectedPathLabel = nullptr;
    QWidget *m_progressForm = nullptr;
    QLabel *m_totalLabel = nullptr;
    QWidget *m_barBox = nullptr;
    ProgressBar *m_progressBar = nullptr;
    QWidget *m_againBox = nullptr;
    QLabel *m_analyzeAgainButton = nullptr;

    DeferredRefresh m_refresh{this, [this] { refresh(); }};
    bool m_presentingAlert = false;
    quint64 m_announcedRun = 0;
};
