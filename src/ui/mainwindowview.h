#pragma once

#include "model/trashservice.h"
#include "platform/alertpresenter.h"
#include "ui/deferredrefresh.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class CleanUpSheet;
class QPushButton;
class Analysis;
class AppData;
class DeveloperFolderAccess;
class QAction;
class QLabel;
class QStackedLayout;
class ResultsTableView;
class Sidebar;
class UndoBar;
class WelcomeView;

// The whole content of the main window: the sidebar on the left and the
// detail pane on the right, which shows the welcome page while nothing is
// selected, otherwise the selected category's summary, a divider and its
// results list. Under the pane, a bar with the Clean Up button (on a
// category page) and the undo bar's messages (on both pages).
//
// The selection is AppData::selectedGroup; this view keeps none of its own.
// It follows AppData at most once per event-loop turn after a change.
class MainWindowView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int welcomeMinimumWidth = 550;

    // `detailWidth`: the least width of the detail pane while a category is
    // shown. The welcome page asks for the developer folder through
    // `folderAccess`, which works on the same `data`; both must outlive the view.
    MainWindowView(AppData &data, DeveloperFolderAccess &folderAccess, int detailWidth = 500,
                   QWidget *parent = nullptr);

    // The welcome row: no selection, set every time.
    void selectWelcome();
    // A category row: selects `analysis` unless this very analysis is selected already.
    void selectCategory(Analysis *analysis);

    // Where the welcome page's alerts and the undo details go; not owned.
    void setAlertPresenter(AlertPresenter *presenter);

    // The title of the page shown: the program's name on the welcome page, none for a category.
    [[nodiscard]] QString navigationTitle() const;

    [[nodiscard]] Sidebar *sidebar() const { return m_sidebar; }
    [[nodiscard]] WelcomeView *welcomeView() const { return m_welcomeView; }
    [[nodiscard]] QWidget *categoryPage() const { return m_categoryPage; }
    // The results of the category shown; null on the welcome page.
    [[nodiscard]] ResultsTableView *resultsView() const { return m_resultsView; }

    // What moves items to the Trash and keeps this run's moves, in batches
    // (a row's button moves a batch of one, the Clean Up sheet a batch of
    // many); Undo (the bar's button, or the platform's Undo key on either
    // page, as the bar names the category) puts the most recent batch back.
    // A new run forgets them: its lists no longer hold the places they were
    // taken from.
    [[nodiscard]] TrashService &trashService() { return m_trash; }
    [[nodiscard]] UndoBar *undoBar() const { return m_undoBar; }
    [[nodiscard]] QAction *undoAction() const { return m_undoAction; }
    void undoLastMove();

    // Opens the Clean Up sheet for the category shown, or for every category
    // on the welcome page. Ctrl+Shift+Delete (Cmd on the other platform), or
    // a Clean Up button on either page; off while a run is under way and
    // when the scope holds no item.
    [[nodiscard]] QAction *cleanUpAction() const { return m_cleanUpAction; }
    [[nodiscard]] QPushButton *cleanUpButton() const { return m_cleanUpButton; }
    [[nodiscard]] QPushButton *welcomeCleanUpButton() const { return m_welcomeCleanUpButton; }
    [[nodiscard]] QWidget *bottomBar() const { return m_bottomBar; }
    void openCleanUpSheet();
    // The sheet while it is open; null otherwise.
    [[nodiscard]] CleanUpSheet *cleanUpSheet() const;

    // Never less than the sidebar's whole content, nor than either page needs.
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    void scheduleRefresh();
    void refresh();
    void updateUndoAction();
    void updateCleanUp();
    void updateBottomBar();
    void showBatchMoved(const QList<AnalysisItem> &items, const QList<AnalysisGroup> &categories);
    void presentUndoDetails();
    [[nodiscard]] QList<Analysis *> cleanUpScope() const;
    [[nodiscard]] QString placeOf(const QList<AnalysisItem> &items) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppData &m_data;
    AlertPresenter *m_alertPresenter = nullptr;
    std::unique_ptr<AlertPresenter> m_defaultAlertPresenter;
    const int m_detailWidth;
    Sidebar *m_sidebar = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_welcomePage = nullptr;
    WelcomeView *m_welcomeView = nullptr;
    QWidget *m_categoryPage = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QWidget *m_resultsBackground = nullptr;
    ResultsTableView *m_resultsView = nullptr;
    const Analysis *m_shownAnalysis = nullptr;
    TrashService m_trash;
    UndoBar *m_undoBar = nullptr;
    QAction *m_undoAction = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_cleanUpButton = nullptr;
    QPushButton *m_welcomeCleanUpButton = nullptr;
    QAction *m_cleanUpAction = nullptr;
    QPointer<CleanUpSheet> m_sheet;
    // The category each moved item was listed in, so the bar names where
    // Undo puts it back. Forgotten with the moves.
    QHash<QUuid, AnalysisGroup> m_movedFrom;
    // Every item and reason of the last put-back that left several behind.
    QString m_undoDetails;
    quint64 m_shownRun = 0;
    DeferredRefresh m_refresh{this, [this] { refresh(); }};
};
