#include "ui/sidebar.h"

#include "model/appdata.h"
#include "platform/localized.h"
#include "ui/analysisview.h"
#include "ui/sidebarrow.h"
#include "ui/uistyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The list's own inset around its rows.
constexpr int kListInset = 8;
// Space above and below the welcome row, outside its highlight.
constexpr int kWelcomeOuterPadding = 10;
constexpr int kWelcomeMinimumWidth = 80;

} // namespace

Sidebar::Sidebar(AppData &data, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(fixedWidth);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("sidebarList"));
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(kListInset, 0, kListInset, kListInset);
    layout->setSpacing(0);

    auto *welcomeLabel = new QLabel(localized(QStringLiteral("sidebar.welcome")));
    welcomeLabel->setTextFormat(Qt::PlainText);
    welcomeLabel->setFont(UiStyle::font(UiStyle::TextStyle::body));
    welcomeLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_welcomeRow = new SidebarRow(welcomeLabel);
    m_welcomeRow->setObjectName(QStringLiteral("welcomeRow"));
    m_welcomeRow->setMinimumWidth(kWelcomeMinimumWidth);
    layout->addSpacing(kWelcomeOuterPadding);
    layout->addWidget(m_welcomeRow);
    layout->addSpacing(kWelcomeOuterPadding);
    connect(m_welcomeRow, &SidebarRow::clicked, this, &Sidebar::welcomeChosen);

    for (const auto &root : data.categoryRoots()) {
        Analysis *analysis = root.analysis;
        auto *row = new SidebarRow(new AnalysisView(*analysis));
        row->setObjectName(QStringLiteral("categoryRow_") + rawValue(analysis->group()));
        layout->addWidget(row);
        connect(row, &SidebarRow::clicked, this, [this, analysis] { Q_EMIT categoryChosen(analysis); });
        m_categoryRows.append(row);
        m_analyses.append(analysis);
    }
    layout->addStretch(1);

    setWidget(list);
    setSelection(data.selectedGroup());
}

Analysis *Sidebar::analysisOf(const SidebarRow *row) const
{
    const qsizetype index = m_categoryRows.indexOf(const_cast<SidebarRow *>(row));
    return index >= 0 ? m_analyses.at(index) : nullptr;
}

void Sidebar::setSelection(const Analysis *selected)
{
    m_welcomeRow->setHighlighted(selected == nullptr);
    for (qsizetype i = 0; i < m_categoryRows.size(); ++i)
        m_categoryRows.at(i)->setHighlighted(selected != nullptr && m_analyses.at(i) == selected);
}
