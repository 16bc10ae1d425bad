#include "ui/mainwindowview.h"

#include "model/appdata.h"
#include "model/formatting.h"
#include "model/sizesum.h"
#include "platform/alertpresenter.h"
#include "platform/console.h"
#include "platform/localized.h"
#include "ui/cleanupsheet.h"
#include "ui/itemrow.h"
#include "ui/qtalertpresenter.h"
#include "ui/resultstableview.h"
#include "ui/sidebar.h"
#include "ui/uistyle.h"
#include "ui/undobar.h"
#include "ui/welcomeview.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The toolkit's default padding above and below the category summary.
constexpr int kHeaderPadding = 12;
// Space under the welcome page's Clean Up button, as the page's own bottom margin.
constexpr int kWelcomeButtonMargin = 25;
// Above and below the bottom bar's Clean Up button, as the undo bar's buttons have.
constexpr int kBarButtonPadding = 4;

QString categoryTitle(AnalysisGroup group)
{
    return titleAndSummaryKey(group).title;
}

// Why an item did not come back, as the end of a sentence.
QString restoreReason(RestoreError::Kind kind)
{
    switch (kind) {
    case RestoreError::Kind::taken:
        return localized(QStringLiteral("undo.reason.taken"));
    case RestoreError::Kind::gone:
        return localized(QStringLiteral("undo.reason.gone"));
    case RestoreError::Kind::unreachable:
        return localized(QStringLiteral("undo.reason.unreachable"));
    case RestoreError::Kind::other:
        break;
    }
    return localized(QStringLiteral("undo.reason.failed"));
}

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
    auto *detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    auto *pages = new QWidget;
    m_pages = new QStackedLayout(pages);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_welcomePage = new QWidget;
    m_welcomePage->setObjectName(QStringLiteral("welcomePage"));
    m_welcomePage->setMinimumWidth(welcomeMinimumWidth);
    auto *welcomeLayout = new QVBoxLayout(m_welcomePage);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    m_welcomeView = new WelcomeView(m_data, folderAccess);
    welcomeLayout->addWidget(m_welcomeView, 1);
    // Below what the page draws, once a run found something: every category at once.
    m_welcomeCleanUpButton = new QPushButton(localized(QStringLiteral("cleanup.button")));
    m_welcomeCleanUpButton->setObjectName(QStringLiteral("welcomeCleanUpButton"));
    m_welcomeCleanUpButton->setAccessibleName(localized(QStringLiteral("cleanup.button_all.name")));
    m_welcomeCleanUpButton->hide();
    auto *welcomeButtonRow = new QVBoxLayout;
    welcomeButtonRow->setContentsMargins(0, 0, 0, kWelcomeButtonMargin);
    welcomeButtonRow->addWidget(m_welcomeCleanUpButton, 0, Qt::AlignHCenter);
    welcomeLayout->addLayout(welcomeButtonRow);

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

    category->addLayout(header);
    category->addWidget(divider);
    category->addWidget(m_resultsBackground, 1);

    // The bar under the pane: the undo bar's messages on both pages, and on
    // a category page the Clean Up button at its right, so it always shows there.
    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    m_bottomBar->setAutoFillBackground(true);
    // Its room stays on the welcome page too, so that switching pages or a
    // message coming and going never resizes the window or moves the page.
    QSizePolicy barPolicy = m_bottomBar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    m_bottomBar->setSizePolicy(barPolicy);
    // A hairline parts it from the list above, as the divider under the summary does.
    auto *barLine = new QFrame;
    barLine->setFrameShape(QFrame::HLine);
    barLine->setFrameShadow(QFrame::Plain);
    barLine->setForegroundRole(QPalette::Mid);
    UiStyle::followPalette(barLine, QPalette::Mid, &UiStyle::separatorColor);
    m_undoBar = new UndoBar;
    connect(m_undoBar, &UndoBar::undoRequested, this, &MainWindowView::undoLastMove);
    connect(m_undoBar, &UndoBar::detailsRequested, this, &MainWindowView::presentUndoDetails);
    m_undoBar->installEventFilter(this);
    // Its room stays while it is hidden: the bar keeps one height on both pages.
    QSizePolicy undoPolicy = m_undoBar->sizePolicy();
    undoPolicy.setRetainSizeWhenHidden(true);
    m_undoBar->setSizePolicy(undoPolicy);
    m_cleanUpButton = new QPushButton(localized(QStringLiteral("cleanup.button")));
    m_cleanUpButton->setObjectName(QStringLiteral("cleanUpButton"));
    auto *cleanUpBox = new QVBoxLayout;
    cleanUpBox->setContentsMargins(0, kBarButtonPadding, 0, kBarButtonPadding);
    cleanUpBox->addWidget(m_cleanUpButton);
    auto *barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, ItemRow::kPadding, 0);
    barRow->setSpacing(0);
    barRow->addWidget(m_undoBar, 1);
    barRow->addLayout(cleanUpBox);
    auto *barColumn = new QVBoxLayout(m_bottomBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    barColumn->addWidget(barLine);
    barColumn->addLayout(barRow);

    // Ctrl+Z on Linux, Cmd+Z on the other platform.
    m_undoAction = new QAction(localized(QStringLiteral("undo.button")), this);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_undoAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_undoAction, &QAction::triggered, this, &MainWindowView::undoLastMove);
    addAction(m_undoAction);
    connect(&m_trash, &TrashService::changed, this, &MainWindowView::updateUndoAction);

    // Ctrl+Shift+Delete here, Cmd+Shift+Delete on the other platform (Qt maps Ctrl to Cmd).
    m_cleanUpAction = new QAction(localized(QStringLiteral("cleanup.button")), this);
    m_cleanUpAction->setObjectName(QStringLiteral("cleanUpAction"));
    m_cleanUpAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    m_cleanUpAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_cleanUpAction, &QAction::triggered, this, &MainWindowView::openCleanUpSheet);
    addAction(m_cleanUpAction);
    connect(m_cleanUpButton, &QPushButton::clicked, m_cleanUpAction, &QAction::trigger);
    connect(m_welcomeCleanUpButton, &QPushButton::clicked, m_cleanUpAction, &QAction::trigger);

    m_pages->addWidget(m_welcomePage);
    m_pages->addWidget(m_categoryPage);
    detailColumn->addWidget(pages, 1);
    detailColumn->addWidget(m_bottomBar);

    columns->addWidget(m_sidebar);
    columns->addWidget(separator);
    columns->addWidget(detail, 1);

    connect(&m_data, &AppData::changed, this, &MainWindowView::scheduleRefresh);
    // Whether Clean Up has anything to show follows the lists.
    for (const auto &root : m_data.categoryRoots())
        connect(root.analysis, &Analysis::changed, this, &MainWindowView::scheduleRefresh);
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
    m_alertPresenter = presenter;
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
    // Where the batch came from, named before its items go back.
    const QString place = placeOf(m_trash.lastBatch());
    const auto outcomes = m_trash.undoLastBatch();
    if (!outcomes || outcomes->isEmpty())
        return;
    // The reason in full goes where the move's failures go.
    QList<const TrashService::UndoOutcome *> failed;
    for (const TrashService::UndoOutcome &outcome : std::as_const(*outcomes)) {
        if (outcome.result)
            continue;
        Console::writeLine(outcome.result.error().error.description);
        Console::writeLine(outcome.result.error().error.fullDescription);
        failed.append(&outcome);
    }
    const auto total = int(outcomes->size());
    if (total == 1) {
        // A batch of one: the item by name.
        const QString &name = outcomes->constFirst().item.displayName;
        if (failed.isEmpty()) {
            m_undoBar->showMessage(localized(QStringLiteral("undo.put_back_in")).arg(name, place), name);
            return;
        }
        switch (failed.constFirst()->result.error().kind) {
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
        return;
    }
    if (failed.isEmpty()) {
        m_undoBar->showMessage(qtTrId("undo.put_back_many", total).arg(place));
        return;
    }
    // The bar names the first item that did not come back; Details… lists them all.
    const TrashService::UndoOutcome &first = *failed.constFirst();
    const QString back = QString::number(total - failed.size());
    m_undoBar->showMessage(qtTrId("undo.put_back_some", total)
                               .arg(back, place, first.item.displayName, restoreReason(first.result.error().kind)),
                           first.item.displayName, failed.size() > 1);
    QStringList lines;
    for (const TrashService::UndoOutcome *outcome : std::as_const(failed))
        lines << localized(QStringLiteral("undo.details.line"))
                     .arg(outcome->item.displayName, restoreReason(outcome->result.error().kind));
    m_undoDetails = lines.join(QLatin1Char('\n'));
}

void MainWindowView::presentUndoDetails()
{
    if (m_undoDetails.isEmpty())
        return;
    AlertPresenter *presenter = m_alertPresenter;
    if (!presenter) {
        if (!m_defaultAlertPresenter)
            m_defaultAlertPresenter = std::make_unique<QtAlertPresenter>(this);
        presenter = m_defaultAlertPresenter.get();
    }
    AlertPresenter::Alert alert;
    alert.style = AlertPresenter::Style::Informational;
    alert.messageText = localized(QStringLiteral("undo.details.title"));
    alert.informativeText = m_undoDetails;
    alert.buttonTitles = {localized(QStringLiteral("cleanup.button_done"))};
    presenter->runModal(alert);
}

QString MainWindowView::placeOf(const QList<AnalysisItem> &items) const
{
    QList<AnalysisGroup> categories;
    for (const AnalysisItem &item : items) {
        const auto found = m_movedFrom.constFind(item.id);
        if (found != m_movedFrom.cend() && !categories.contains(*found))
            categories.append(*found);
    }
    if (categories.size() == 1)
        return categoryTitle(categories.constFirst());
    return qtTrId("undo.categories", int(std::max<qsizetype>(categories.size(), 2)));
}

void MainWindowView::showBatchMoved(const QList<AnalysisItem> &items, const QList<AnalysisGroup> &categories)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        m_movedFrom.insert(items.at(i).id, categories.at(i));
    const QString place = placeOf(items);
    if (items.size() == 1) {
        const QString &name = items.constFirst().displayName;
        m_undoBar->showMoved(localized(QStringLiteral("undo.moved_from")).arg(name, place), name);
        return;
    }
    quint64 size = 0;
    for (const AnalysisItem &item : items) {
        if (item.sizeKnown)
            size = addSizes(size, item.totalSize);
    }
    m_undoBar->showMoved(qtTrId("undo.moved_many", int(items.size())).arg(formatSize(size), place));
}

QList<Analysis *> MainWindowView::cleanUpScope() const
{
    if (Analysis *selected = m_data.selectedGroup())
        return {selected};
    QList<Analysis *> scope;
    if (!m_data.isAnalyzed())
        return scope;
    for (const auto &root : m_data.categoryRoots())
        scope.append(root.analysis);
    return scope;
}

CleanUpSheet *MainWindowView::cleanUpSheet() const
{
    return m_sheet;
}

void MainWindowView::openCleanUpSheet()
{
    updateCleanUp();
    if (m_sheet || !m_cleanUpAction->isEnabled())
        return;
    auto *sheet = new CleanUpSheet(cleanUpScope(), m_trash, m_data.defaults(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &CleanUpSheet::itemsMoved, this, [this](const QList<CleanUpSheet::MovedItem> &moved) {
        QList<AnalysisItem> items;
        QList<AnalysisGroup> categories;
        for (const CleanUpSheet::MovedItem &entry : moved) {
            items.append(entry.item);
            categories.append(entry.category);
        }
        showBatchMoved(items, categories);
    });
    m_sheet = sheet;
    sheet->open();
}

void MainWindowView::updateCleanUp()
{
    bool hasItems = false;
    for (const Analysis *analysis : cleanUpScope())
        hasItems = hasItems || !analysis->items().isEmpty();
    const bool enabled = !m_data.isAnalyzing() && hasItems;
    m_cleanUpAction->setEnabled(enabled);
    m_cleanUpButton->setEnabled(enabled);
    m_welcomeCleanUpButton->setEnabled(enabled);
    m_welcomeCleanUpButton->setVisible(m_data.isAnalyzed() && !m_data.isAnalyzing() && hasItems
                                       && !m_data.selectedGroup());
}

void MainWindowView::updateBottomBar()
{
    const bool onCategory = m_data.selectedGroup() != nullptr;
    m_cleanUpButton->setVisible(onCategory);
    m_bottomBar->setVisible(onCategory || !m_undoBar->isHidden());
}

bool MainWindowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_undoBar && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateBottomBar();
    return QWidget::eventFilter(watched, event);
}

void MainWindowView::updateUndoAction()
{
    // On either page: the bar names the category Undo puts back into.
    m_undoAction->setEnabled(m_trash.canUndo());
}

void MainWindowView::refresh()
{
    // A new run starts from empty lists: what was moved before stays in the
    // Trash, where the file manager can put it back. Counted by run, as a
    // short run may start and end before this refresh.
    if (m_data.runGeneration() != m_shownRun) {
        m_shownRun = m_data.runGeneration();
        m_trash.clear();
        m_movedFrom.clear();
        m_undoDetails.clear();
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
            connect(m_resultsView, &ResultsTableView::itemMovedToTrash, this,
                    [this, group = selected->group()](const AnalysisItem &item) { showBatchMoved({item}, {group}); });
            m_resultsBackground->layout()->addWidget(m_resultsView);
        }
        m_shownAnalysis = selected;
    }

    m_pages->setCurrentWidget(selected ? m_categoryPage : m_welcomePage);
    updateUndoAction();
    updateCleanUp();
    updateBottomBar();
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
