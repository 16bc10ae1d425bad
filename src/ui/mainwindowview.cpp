#include "ui/mainwindowview.h"

#include "model/appdata.h"
#include "platform/console.h"
#include "platform/localized.h"
#include "ui/itemrow.h"
#include "ui/resultstableview.h"
#include "ui/sidebar.h"
#include "ui/uistyle.h"
#include "ui/undobar.h"
#include "ui/welcomeview.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The toolkit's default padding above and below the category summary.
constexpr int kHeaderPadding = 12;

} // namespace

MainWindowView::MainWindowView(AppData &data, DeveloperFolderAccess &folderAccess, int detailWidth, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_detailWidth(detailWidth)
{
    setObjectName(QStringLiteral("mainWindowView"));

    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    m_sidebar = new Sidebar(m_data);
    connect(m_sidebar, &Sidebar::welcomeChosen, this, &MainWindowView::selectWelcome);
    connect(m_sidebar, &Sidebar::categoryChosen, this, &MainWindowView::selectCategory);

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setForegroundRole(QPalette::Mid);
    UiStyle::followPalette(separator, QPalette::Mid, &UiStyle::separatorColor);

    // Detail pane: one of two pages is shown. Both count towards the pane's
    // least size, so that switching pages never resizes the window.
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailPane"));
    m_pages = new QStackedLayout(detail);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_welcomePage = new QWidget;
    m_welcomePage->setObjectName(QStringLiteral("welcomePage"));
    m_welcomePage->setMinimumWidth(welcomeMinimumWidth);
    auto *welcomeLayout = new QVBoxLayout(m_welcomePage);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    m_welcomeView = new WelcomeView(m_data, folderAccess);
    welcomeLayout->addWidget(m_welcomeView);

    m_categoryPage = new QWidget;
    m_categoryPage->setObjectName(QStringLiteral("categoryPage"));
    m_categoryPage->setMinimumWidth(m_detailWidth);
    auto *category = new QVBoxLayout(m_categoryPage);
    category->setContentsMargins(0, 0, 0, 0);
    category->setSpacing(0);

    auto *header = new QHBoxLayout;
    // Left and right as the rows below: one inset down the page.
    header->setContentsMargins(ItemRow::kPadding, kHeaderPadding, ItemRow::kPadding, kHeaderPadding);
    m_summaryLabel = new QLabel;
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_summaryLabel->setFont(UiStyle::font(UiStyle::TextStyle::footnote));
    UiStyle::useSecondaryText(m_summaryLabel);
    header->addWidget(m_summaryLabel, 1, Qt::AlignTop);

    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    UiStyle::followPalette(divider, QPalette::Mid, &UiStyle::separatorColor);

    m_resultsBackground = new QWidget;
    m_resultsBackground->setObjectName(QStringLiteral("resultsBackground"));
    m_resultsBackground->setAutoFillBackground(true);
    UiStyle::followPalette(m_resultsBackground, QPalette::Window, &UiStyle::underPageBackground);
    auto *resultsLayout = new QVBoxLayout(m_resultsBackground);
    resultsLayout->setContentsMargins(0, 0, 0, 0);

    m_undoBar = new UndoBar;
    connect(m_undoBar, &UndoBar::undoRequested, this, &MainWindowView::undoLastMove);

    category->addLayout(header);
    category->addWidget(divider);
    category->addWidget(m_resultsBackground, 1);
    category->addWidget(m_undoBar);

    // Ctrl+Z on Linux, Cmd+Z on the other platform.
    m_undoAction = new QAction(localized(QStringLiteral("undo.button")), this);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_undoAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_undoAction, &QAction::triggered, this, &MainWindowView::undoLastMove);
    addAction(m_undoAction);
    connect(&m_trash, &TrashService::changed, this, &MainWindowView::updateUndoAction);

    m_pages->addWidget(m_welcomePage);
    m_pages->addWidget(m_categoryPage);

    columns->addWidget(m_sidebar);
    columns->addWidget(separator);
    columns->addWidget(detail, 1);

    connect(&m_data, &AppData::changed, this, &MainWindowView::scheduleRefresh);
    refresh();
}

void MainWindowView::selectWelcome()
{
    m_data.setSelectedGroup(nullptr);
}

void MainWindowView::selectCategory(Analysis *analysis)
{
    // Identity, not equal contents: selecting the selected category again announces nothing.
    if (m_data.selectedGroup() == analysis)
        return;
    m_data.setSelectedGroup(analysis);
}

void MainWindowView::setAlertPresenter(AlertPresenter *presenter)
{
    m_welcomeView->setAlertPresenter(presenter);
}

QString MainWindowView::navigationTitle() const
{
    return m_data.selectedGroup() ? QString() : localized(QStringLiteral("Brushwick"));
}

void MainWindowView::scheduleRefresh()
{
    m_refresh.schedule();
}

void MainWindowView::undoLastMove()
{
    const auto outcomes = m_trash.undoLastBatch();
    if (!outcomes || outcomes->isEmpty())
        return;
    // The reason in full goes where the move's failures go.
    const TrashService::UndoOutcome *failed = nullptr;
    for (const TrashService::UndoOutcome &outcome : std::as_const(*outcomes)) {
        if (outcome.result)
            continue;
        Console::writeLine(outcome.result.error().error.description);
        Console::writeLine(outcome.result.error().error.fullDescription);
        if (!failed)
            failed = &outcome;
    }
    // A row's button moves one item, so its Undo has one outcome; of a
    // larger batch the bar names the first item that did not come back.
    if (!failed) {
        const QString &name = outcomes->constFirst().item.displayName;
        m_undoBar->showMessage(localized(QStringLiteral("undo.put_back"), name), name);
        return;
    }
    const QString &name = failed->item.displayName;
    switch (failed->result.error().kind) {
    case RestoreError::Kind::taken:
        m_undoBar->showMessage(localized(QStringLiteral("undo.taken"), name), name);
        break;
    case RestoreError::Kind::gone:
        m_undoBar->showMessage(localized(QStringLiteral("undo.gone"), name), name);
        break;
    case RestoreError::Kind::unreachable:
        m_undoBar->showMessage(localized(QStringLiteral("undo.unreachable"), name), name);
        break;
    case RestoreError::Kind::other:
        m_undoBar->showMessage(localized(QStringLiteral("undo.failed"), name), name);
        break;
    }
}

void MainWindowView::updateUndoAction()
{
    m_undoAction->setEnabled(m_data.selectedGroup() && m_trash.canUndo());
}

void MainWindowView::refresh()
{
    // A new run starts from empty lists: what was moved before stays in the
    // Trash, where the file manager can put it back. Counted by run, as a
    // short run may start and end before this refresh.
    if (m_data.runGeneration() != m_shownRun) {
        m_shownRun = m_data.runGeneration();
        m_trash.clear();
        m_undoBar->hide();
    }

    Analysis *selected = m_data.selectedGroup();
    m_sidebar->setSelection(selected);

    if (selected != m_shownAnalysis) {
        // The old list stops following its analysis at once.
        if (m_resultsView) {
            m_resultsView->hide();
            m_resultsView->deleteLater();
            m_resultsView = nullptr;
        }
        if (selected) {
            m_summaryLabel->setText(localized(titleAndSummaryKey(selected->group()).summaryKey));
            m_resultsView = new ResultsTableView(*selected);
            m_resultsView->setTrashService(&m_trash);
            connect(m_resultsView, &ResultsTableView::itemMovedToTrash, m_undoBar,
                    [this](const AnalysisItem &item) { m_undoBar->showMoved(item.displayName); });
            m_resultsBackground->layout()->addWidget(m_resultsView);
        }
        m_shownAnalysis = selected;
    }

    m_pages->setCurrentWidget(selected ? m_categoryPage : m_welcomePage);
    updateUndoAction();
}

QSize MainWindowView::minimumSizeHint() const
{
    // The sidebar scrolls only if it must: at the window's least size all of
    // its rows are seen, without a scroll bar narrowing them.
    QSize size = QWidget::minimumSizeHint();
    if (const QWidget *list = m_sidebar->widget())
        size.setHeight(std::max(size.height(), list->minimumSizeHint().height()));
    return size;
}
