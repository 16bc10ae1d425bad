#include "ui/resultstableview.h"

#include "model/analysis.h"
#include "model/analysisgroup.h"
#include "model/trashservice.h"
#include "platform/console.h"
#include "ui/resultslistview.h"
#include "ui/resultsmodel.h"
#include "ui/reveal.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cerrno>

ResultsTableView::ResultsTableView(Analysis &analysis, QWidget *parent) : QWidget(parent), m_analysis(analysis)
{
    m_model = new ResultsModel(analysis, this);
    m_delegate = new ItemRow(this);
    m_list = new ResultsListView(m_model, m_delegate, this);
    m_list->setObjectName(QStringLiteral("resultsList"));
    // Read out as the category it lists, as the sidebar names it.
    m_list->setAccessibleName(titleAndSummaryKey(analysis.group()).title);
    // No frame and no fill of its own: the page's divider bounds it and the
    // under-page colour shows behind the rows.
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    // Every row is as high as the first: thousands of rows are laid out
    // without measuring each one.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->setDragEnabled(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->viewport()->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &ResultsListView::buttonPressed, this, &ResultsTableView::pressButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

QListView *ResultsTableView::listView() const
{
    return m_list;
}

QRect ResultsTableView::buttonRect(const QModelIndex &index, ItemRow::Button button) const
{
    return m_list->buttonRect(index, button);
}

std::pair<const AnalysisItem *, ItemRow::Button> ResultsTableView::hit(const QPoint &pos) const
{
    const QModelIndex index = m_list->indexAt(pos);
    const AnalysisItem *item = index.isValid() ? m_model->item(index.row()) : nullptr;
    if (!item)
        return {nullptr, ItemRow::Button::none};
    return {item, m_delegate->buttonAt(m_list->rowOption(index), pos)};
}

void ResultsTableView::setHovered(const QUuid &item, ItemRow::Button button)
{
    if (m_delegate->setHovered(item, button))
        m_list->viewport()->update();
}

bool ResultsTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    // The pointer reaches the list only through here: the two buttons act,
    // nothing else selects, edits, drags or opens anything.
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The second half of a double click: its first click has acted
        // already, and the row under the pointer may be another one by now.
        return true;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        const auto [item, button] = hit(mouse->position().toPoint());
        if (item && button != ItemRow::Button::none && !isSecondClickOnAnotherRow(*mouse, item->id)) {
            // The row's action acts on the item as it was shown when pressed.
            m_pressedItem = *item;
            m_pressedButton = button;
            m_delegate->setPressed(item->id, button);
            m_list->viewport()->update();
        }
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto [item, button] = hit(mouse->position().toPoint());
        setHovered(item ? item->id : QUuid(), button);
        if (m_pressedItem) {
            const bool over = item && item->id == m_pressedItem->id && button == m_pressedButton;
            if (m_delegate->setPressed(over ? m_pressedItem->id : QUuid(),
                                       over ? m_pressedButton : ItemRow::Button::none))
                m_list->viewport()->update();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressedItem)
            return true;
        const AnalysisItem pressed = *m_pressedItem;
        const ItemRow::Button pressedButton = m_pressedButton;
        m_pressedItem.reset();
        m_pressedButton = ItemRow::Button::none;
        m_delegate->setPressed({}, ItemRow::Button::none);
        m_list->viewport()->update();
        const auto [item, button] = hit(mouse->position().toPoint());
        if (!item || item->id != pressed.id || button != pressedButton)
            return true;
        if (pressedButton == ItemRow::Button::trash) {
            if (trashItem(pressed))
                m_lastMoveClick = MoveClick{mouse->timestamp(), pressed.id};
        } else {
            pressButton(pressed, pressedButton);
        }
        return true;
    }
    case QEvent::Leave:
        setHovered({}, ItemRow::Button::none);
        return false;
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool ResultsTableView::isSecondClickOnAnotherRow(const QMouseEvent &press, const QUuid &item) const
{
    // The list closes up after a move, so a double click's second click
    // lands on the row that slid under the pointer. Within the platform's
    // double-click time it is taken for that, not for a click of its own.
    if (!m_lastMoveClick || item == m_lastMoveClick->item)
        return false;
    const quint64 interval = quint64(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    return press.timestamp() >= m_lastMoveClick->timestamp && press.timestamp() - m_lastMoveClick->timestamp < interval;
}

void ResultsTableView::pressButton(const AnalysisItem &item, ItemRow::Button button)
{
    if (button == ItemRow::Button::reveal)
        revealItem(item);
    else if (button == ItemRow::Button::trash)
        (void)trashItem(item);
}

void ResultsTableView::revealItem(const AnalysisItem &item)
{
    Reveal::revealInFileManager(item.path);
}

void ResultsTableView::trashItem(const QString &path)
{
    const qsizetype index = m_analysis.indexOfPath(path);
    if (index < 0) {
        // Nothing was analysed at that path, so nothing tells what may go.
        const TrashError error = trashError(path, ENOENT, QStringLiteral("it is not among the analysed items"));
        Console::writeLine(error.description);
        Console::writeLine(error.fullDescription);
        return;
    }
    // The path as given (it may differ in normalisation from the listed
    // one), and the object the analysis measured under it.
    AnalysisItem item = m_analysis.items().at(index);
    item.path = path;
    (void)trashItem(item);
}

bool ResultsTableView::trashItem(const AnalysisItem &item)
{
    TrashService unkept;
    TrashService &trash = m_trash ? *m_trash : unkept;
    const QList<MoveOutcome> outcomes = trash.moveBatch({TrashService::Request{&m_analysis, item}});
    const MoveOutcome &moved = outcomes.constFirst();
    if (!moved.isMoved()) {
        // Reported on standard output only; the list stays as it is and the
        // button can be pressed again.
        Console::writeLine(moved.reason.description);
        Console::writeLine(moved.reason.fullDescription);
        return false;
    }
    Q_EMIT itemMovedToTrash(moved.item);
    return true;
}
