#include "ui/analysisview.h"

#include "model/analysis.h"
#include "model/formatting.h"
#include "ui/elidedlabel.h"
#include "ui/progressbar.h"
#include "ui/uistyle.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

AnalysisView::AnalysisView(Analysis &analysis, QWidget *parent) : QWidget(parent), m_analysis(analysis)
{
    // Cut at the end when a large font makes it wider than the sidebar.
    m_title = new ElidedLabel(Qt::ElideRight, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(UiStyle::font(UiStyle::TextStyle::subheadline));
    // The title is data: the category's name as it stands, in every language.
    m_title->setFullText(titleAndSummaryKey(analysis.group()).title);

    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setTextFormat(Qt::PlainText);
    QFont sizeFont = UiStyle::withTabularDigits(UiStyle::font(UiStyle::TextStyle::headline));
    sizeFont.setBold(true);
    m_size->setFont(sizeFont);
    UiStyle::followPalette(m_size, QPalette::WindowText, &UiStyle::pinkText);

    // The progress line is always there, 2 points high; only the bar inside
    // it comes and goes.
    m_progressLine = new QWidget(this);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    m_progressLine->setFixedHeight(int(std::ceil(kBarHeight)));
    m_progressLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_bar = new ProgressBar(kBarHeight, m_progressLine);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setFixedWidth(kBarWidth);
    auto *lineLayout = new QHBoxLayout(m_progressLine);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->addWidget(m_bar, 0, Qt::AlignLeading | Qt::AlignVCenter);
    lineLayout->addStretch(1);
    m_bar->hide();

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(m_title);
    column->addWidget(m_size, 0, Qt::AlignLeading);
    column->addWidget(m_progressLine);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(column, 1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_analysis, &Analysis::changed, this, &AnalysisView::scheduleRefresh);
    refresh();
}

bool AnalysisView::isShowingProgress() const
{
    return !m_bar->isHidden();
}

void AnalysisView::scheduleRefresh()
{
    m_refresh.schedule();
}

void AnalysisView::refresh()
{
    const QString size = formatSize(m_analysis.totalSize());
    if (m_size->text() != size) {
        m_size->setText(size);
        // The sidebar row is read out as "<title>, <size>": tell a listening
        // screen reader that it changed.
        if (QAccessible::isActive() && parentWidget()) {
            QAccessibleEvent event(parentWidget(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    const double progress = m_analysis.progress();
    const bool showBar = progress > 0.0 && progress < 1.0;
    m_bar->setProgress(progress);
    if (showBar != isShowingProgress())
        m_bar->setVisible(showBar);
}
