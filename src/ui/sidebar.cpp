#include "ui/sidebar.h"

#include "model/appdata.h"
#include "platform/localized.h"
#include "ui/accessibility.h"
#include "ui/analysisview.h"
#include "ui/sidebarrow.h"
#include "ui/uistyle.h"

#include <QFocusEvent>
#include <QKeyEvent>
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
    Accessibility::install();
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(localized(QStringLiteral("sidebar.accessible_name")));
    // One tab stop for the whole list; a click on a row focuses it too, so
    // the arrows go on from the row clicked.
    setFocusPolicy(Qt::StrongFocus);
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
    m_rows.append(m_welcomeRow);

    for (const auto &root : data.categoryRoots()) {
        Analysis *analysis = root.analysis;
        auto *row = new SidebarRow(new AnalysisView(*analysis));
        row->setObjectName(QStringLiteral("categoryRow_") + rawValue(analysis->group()));
        layout->addWidget(row);
        m_categoryRows.append(row);
        m_analyses.append(analysis);
        m_rows.append(row);
    }
    layout->addStretch(1);
    for (SidebarRow *row : std::as_const(m_rows)) {
        connect(row, &SidebarRow::clicked, this, [this, row] {
            // A click moves the current row along, without a ring.
            m_keyboardFocus = false;
            m_current = int(m_rows.indexOf(row));
            updateFocusLook();
            emitChosen(m_current);
        });
    }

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
    // The window sets the selection again on every change of its data: only
    // a move of the highlight takes the current row along.
    const int highlighted = selected ? int(m_analyses.indexOf(selected)) + 1 : 0;
    if (highlighted != m_highlighted) {
        SidebarRow *before = m_rows.value(m_highlighted);
        m_highlighted = highlighted;
        if (highlighted >= 0 && highlighted < m_rows.size())
            moveCurrent(highlighted);
        Accessibility::notifySelection(this, before);
    }
}

bool Sidebar::showsFocus() const
{
    return m_keyboardFocus && hasFocus();
}

void Sidebar::choose(const SidebarRow *row)
{
    if (const qsizetype index = m_rows.indexOf(const_cast<SidebarRow *>(row)); index >= 0)
        emitChosen(int(index));
}

void Sidebar::emitChosen(int index)
{
    if (index == 0)
        Q_EMIT welcomeChosen();
    else
        Q_EMIT categoryChosen(m_analyses.at(index - 1));
}

void Sidebar::moveCurrent(int index)
{
    m_current = index;
    ensureWidgetVisible(m_rows.at(index), 0, 0);
    updateFocusLook();
    if (hasFocus())
        Accessibility::notifyFocus(this);
}

void Sidebar::updateFocusLook()
{
    const bool ring = showsFocus();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setShowsFocus(ring && i == m_current);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // A scroll area takes in what its list asks for and tells the layout
    // around it nothing. The window's least size counts the whole list: when
    // rows grow once the window is laid out (a larger font), it must be asked
    // again, or the window stays too short and the sidebar shows a scroll bar.
    // Only a change of that height asks: a size that changes its text does
    // not lay out the whole window again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        const int height = widget()->minimumSizeHint().height();
        if (height != m_listLeastHeight) {
            m_listLeastHeight = height;
            updateGeometry();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void Sidebar::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QScrollArea::keyPressEvent(event);
    const int last = int(m_rows.size()) - 1;
    int index = m_current;
    switch (event->key()) {
    case Qt::Key_Up:
        index = std::max(0, m_current - 1);
        break;
    case Qt::Key_Down:
        index = std::min(last, m_current + 1);
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    case Qt::Key_End:
        index = last;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (event->isAutoRepeat())
            return;
        if (showsFocus()) {
            emitChosen(m_current);
            return;
        }
        break;
    default:
        return QScrollArea::keyPressEvent(event);
    }
    event->accept();
    m_keyboardFocus = true;
    moveCurrent(index);
}

void Sidebar::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // A ring for keyboard navigation only, not for a click or the focus a
    // window hands back on activation.
    m_keyboardFocus = UiStyle::isKeyboardFocus(event->reason());
    if (m_keyboardFocus)
        ensureWidgetVisible(m_rows.at(m_current), 0, 0);
    updateFocusLook();
}

void Sidebar::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    m_keyboardFocus = false;
    updateFocusLook();
}
