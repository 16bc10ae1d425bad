#include "ui/mainwindowview.h"

#include "model/appdata.h"
#include "platform/localized.h"
#include "ui/resultstableview.h"
#include "ui/sidebar.h"
#include "ui/uistyle.h"
#include "ui/welcomeview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The toolkit's default padding around the category summary.
constexpr int kHeaderPadding = 12;

// The grey shown behind content that sits below the page, such as a list.
QColor underPageBackground(const QPalette &palette)
{
    return palette.color(QPalette::Window).darker(108);
}

} // namespace

MainWindowView::MainWindowView(AppData &data, int detailWidth, QWidget *parent)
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

    // Detail pane: one of two pages is shown. A hidden page does not count
    // towards the pane's least width.
    auto *detail = new QWidget;
    detail->setObjectName(QStringLiteral("detailPane"));
    auto *pages = new QVBoxLayout(detail);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);

    m_welcomePage = new QWidget;
    m_welcomePage->setObjectName(QStringLiteral("welcomePage"));
    m_welcomePage->setMinimumWidth(welcomeMinimumWidth);
    auto *welcomeLayout = new QVBoxLayout(m_welcomePage);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    m_welcomeView = new WelcomeView(m_data);
    welcomeLayout->addWidget(m_welcomeView);

    m_categoryPage = new QWidget;
    m_categoryPage->setObjectName(QStringLiteral("categoryPage"));
    m_categoryPage->setMinimumWidth(m_detailWidth);
    auto *category = new QVBoxLayout(m_categoryPage);
    category->setContentsMargins(0, 0, 0, 0);
    category->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    m_summaryLabel = new QLabel;
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_summaryLabel->setFont(UiStyle::font(UiStyle::TextStyle::footnote));
    QPalette summaryPalette = m_summaryLabel->palette();
    summaryPalette.setColor(QPalette::WindowText, UiStyle::secondaryTextColor(summaryPalette));
    m_summaryLabel->setPalette(summaryPalette);
    header->addWidget(m_summaryLabel, 1, Qt::AlignTop);

    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    m_resultsBackground = new QWidget;
    m_resultsBackground->setObjectName(QStringLiteral("resultsBackground"));
    m_resultsBackground->setAutoFillBackground(true);
    QPalette underPage = m_resultsBackground->palette();
    underPage.setColor(QPalette::Window, underPageBackground(underPage));
    m_resultsBackground->setPalette(underPage);
    auto *resultsLayout = new QVBoxLayout(m_resultsBackground);
    resultsLayout->setContentsMargins(0, 0, 0, 0);

    category->addLayout(header);
    category->addWidget(divider);
    category->addWidget(m_resultsBackground, 1);

    pages->addWidget(m_welcomePage);
    pages->addWidget(m_categoryPage);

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

void MainWindowView::refresh()
{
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
            m_resultsBackground->layout()->addWidget(m_resultsView);
        }
        m_shownAnalysis = selected;
    }

    // Hide before show, so that the pane never holds both pages' least widths.
    if (selected) {
        m_welcomePage->hide();
        m_categoryPage->show();
    } else {
        m_categoryPage->hide();
        m_welcomePage->show();
    }
}
