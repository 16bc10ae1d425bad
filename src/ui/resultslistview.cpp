#include "ui/resultslistview.h"

#include "ui/accessibility.h"
#include "ui/resultsmodel.h"
#include "ui/uistyle.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

ResultsListView::ResultsListView(ResultsModel *model, ItemRow *delegate, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(delegate)
{
    Accessibility::install();
    setModel(m_model);
    setItemDelegate(m_delegate);
    // QAbstractItemView offers no override for it.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    // Reached by Tab, never by a click: a click on a row must leave no trace.
    setFocusPolicy(Qt::TabFocus);
}

QStyleOptionViewItem ResultsListView::rowOption(const QModelIndex &index) const
{
    // What the view hands the delegate when it paints the row.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.widget = this;
    option.rect = visualRect(index);
    option.direction = layoutDirection();
    return option;
}

QRect ResultsListView::buttonRect(const QModelIndex &index, ItemRow::Button button) const
{
    if (!index.isValid() || !m_model->item(index.row()))
        return {};
    return m_delegate->buttonRect(rowOption(index), button);
}

bool ResultsListView::isItemRow(int row) const
{
    return m_model->item(row) != nullptr;
}

int ResultsListView::itemRowNear(int row, int step) const
{
    const int count = m_model->rowCount();
    if (count == 0)
        return -1;
    row = std::clamp(row, 0, count - 1);
    for (const int direction : {step, -step}) {
        for (int candidate = row; candidate >= 0 && candidate < count; candidate += direction) {
            if (isItemRow(candidate))
                return candidate;
        }
    }
    return -1;
}

int ResultsListView::rowsPerPage() const
{
    const int rowHeight = m_model->rowCount() > 0 ? visualRect(m_model->index(0)).height() : 0;
    return rowHeight > 0 ? std::max(1, viewport()->height() / rowHeight) : 1;
}

bool ResultsListView::showsFocus() const
{
    return m_keyboardFocus && m_currentRow >= 0 && hasFocus();
}

void ResultsListView::setCurrent(int row, ItemRow::Button button)
{
    if (button != ItemRow::Button::none && isItemRow(row))
        moveCurrent(row, button);
}

void ResultsListView::moveCurrent(int row, ItemRow::Button button)
{
    m_currentRow = row;
    m_currentItem = m_model->item(row)->id;
    m_currentButton = button;
    scrollTo(m_model->index(row));
    updateFocusLook();
    if (hasFocus())
        Accessibility::notifyFocus(this);
}

void ResultsListView::updateFocusLook()
{
    const bool ring = showsFocus();
    if (m_delegate->setFocused(ring ? m_currentItem : QUuid(), ring ? m_currentButton : ItemRow::Button::none))
        viewport()->update();
}

bool ResultsListView::press(int row, ItemRow::Button button)
{
    const AnalysisItem *shown = m_model->item(row);
    if (!shown || button == ItemRow::Button::none)
        return false;
    // A copy: the press may take the item out of the lists it points into.
    const AnalysisItem item = *shown;
    Q_EMIT buttonPressed(item, button);
    return true;
}

void ResultsListView::reset()
{
    QListView::reset();
    ++m_generation;
    if (!m_model || m_currentRow < 0)
        return;
    if (const AnalysisItem *shown = m_model->item(m_currentRow); shown && shown->id == m_currentItem)
        return;
    // A run reorders items: follow the item, without scrolling the list away
    // from where the user is looking.
    if (const QModelIndex moved = m_model->indexOfItem(m_currentItem); moved.isValid()) {
        m_currentRow = moved.row();
        return;
    }
    replaceGoneCurrent(m_currentRow);
}

void ResultsListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    ++m_generation;
    if (m_currentRow >= start)
        m_currentRow += end - start + 1;
}

void ResultsListView::rowsRemoved(int first, int last)
{
    ++m_generation;
    if (m_currentRow < first)
        return;
    if (m_currentRow > last)
        m_currentRow -= last - first + 1;
    else
        replaceGoneCurrent(first);
}

void ResultsListView::replaceGoneCurrent(int row)
{
    // Its neighbour takes its place.
    const int neighbour = itemRowNear(row, +1);
    if (neighbour >= 0) {
        moveCurrent(neighbour, m_currentButton);
    } else {
        m_currentRow = -1;
        m_currentItem = QUuid();
        updateFocusLook();
    }
}

void ResultsListView::keyPressEvent(QKeyEvent *event)
{
    // Shortcuts with modifiers belong to the window.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);

    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        // One press per key press: holding Space down must not empty the list
        // into the Trash.
        if (event->isAutoRepeat())
            return;
        if (showsFocus()) {
            // The item the ring is on, wherever its row is now.
            int row = m_currentRow;
            if (const AnalysisItem *shown = m_model->item(row); !shown || shown->id != m_currentItem) {
                const QModelIndex found = m_model->indexOfItem(m_currentItem);
                row = found.isValid() ? found.row() : -1;
            }
            press(row, m_currentButton);
            return;
        }
        m_keyboardFocus = true;
        if (const int row = isItemRow(m_currentRow) ? m_currentRow : itemRowNear(0, +1); row >= 0)
            moveCurrent(row, m_currentButton);
        return;
    }

    const bool hasCurrent = isItemRow(m_currentRow);
    const int first = itemRowNear(0, +1);
    int row = hasCurrent ? m_currentRow : first;
    ItemRow::Button button = m_currentButton;
    switch (key) {
    case Qt::Key_Up:
        if (hasCurrent)
            row = itemRowNear(m_currentRow - 1, -1);
        break;
    case Qt::Key_Down:
        if (hasCurrent)
            row = itemRowNear(m_currentRow + 1, +1);
        break;
    case Qt::Key_Home:
        row = first;
        break;
    case Qt::Key_End:
        row = itemRowNear(m_model->rowCount() - 1, -1);
        break;
    case Qt::Key_PageUp:
        if (hasCurrent)
            row = itemRowNear(m_currentRow - rowsPerPage(), -1);
        break;
    case Qt::Key_PageDown:
        if (hasCurrent)
            row = itemRowNear(m_currentRow + rowsPerPage(), +1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Reveal stands left of trash, and right of it in a right-to-left layout.
        const bool towardsTrash = (key == Qt::Key_Right) != (layoutDirection() == Qt::RightToLeft);
        button = towardsTrash ? ItemRow::Button::trash : ItemRow::Button::reveal;
        break;
    }
    default:
        // Neither type-ahead nor the view's own navigation: they would move a
        // current index nobody sees. Other keys go on to the window.
        return QWidget::keyPressEvent(event);
    }
    event->accept();
    m_keyboardFocus = true;
    if (row >= 0)
        moveCurrent(row, button);
    else
        updateFocusLook();
}

void ResultsListView::focusInEvent(QFocusEvent *event)
{
    // Not QAbstractItemView's handler: it would make a row current for the view.
    QAbstractScrollArea::focusInEvent(event);
    m_keyboardFocus = UiStyle::isKeyboardFocus(event->reason());
    const int row = isItemRow(m_currentRow) ? m_currentRow : itemRowNear(0, +1);
    if (m_keyboardFocus && row >= 0)
        moveCurrent(row, m_currentButton);
    else
        updateFocusLook();
}

void ResultsListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    m_keyboardFocus = false;
    updateFocusLook();
}
