/*
 * Gives Qt an interface for the sidebar, its rows, the results list, progress bars and the main
 * window through factory(), which Qt calls with a class name once install() has run. The
 * interfaces read the live widgets and models when asked. Rows and buttons of the results list are
 * painted and have no widgets, so ResultsListInterface makes their interfaces on demand, caches
 * them by row and button, and drops them all after the view's layout generation changes. The
 * functions at the end go the other way: they send focus and selection events, and put
 * announcements into a window.
 */
#include "ui/accessibility.h"

#include "platform/localized.h"
#include "ui/analysisview.h"
#include "ui/elidedlabel.h"
#include "ui/mainwindow.h"
#include "ui/progressbar.h"
#include "ui/resultslistview.h"
#include "ui/resultsmodel.h"
#include "ui/sidebar.h"
#include "ui/sidebarrow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWindow>

namespace {

QAccessibleInterface *interfaceOf(QObject *object)
{
    // Qt returns the interface it already holds for the object, or has a factory make one. Null
    // passes through, so callers can hand in the result of a lookup that found nothing.
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// ---------------------------------------------------------------- sidebar

class SidebarInterface : public QAccessibleWidget
{
public:
    explicit SidebarInterface(Sidebar *sidebar) : QAccessibleWidget(sidebar, QAccessible::List) {}

    [[nodiscard]] Sidebar *sidebar() const { return static_cast<Sidebar *>(widget()); }

    int childCount() const override { return int(sidebar()->rows().size()); }
    // value() gives null for an index out of range, and interfaceOf() turns that into no child.
    QAccessibleInterface *child(int index) const override { return interfaceOf(sidebar()->rows().value(index)); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(sidebar()->rows().indexOf(qobject_cast<SidebarRow *>(child->object()))) : -1;
    }
    // The point is in screen coordinates, as rect() is. A point on no row gives null.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface *row = child(i); row && row->rect().contains(x, y))
                return row;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        // The keyboard focus stays on the sidebar widget itself, so the row that counts as focused
        // is its current one.
        return sidebar()->hasFocus() ? interfaceOf(sidebar()->currentRow()) : nullptr;
    }
};

// One row as a leaf of the list. Its selection comes from its highlight, its focus and parent from
// the sidebar around it, because the row's own widget knows nothing of the last two.
class SidebarRowInterface : public QAccessibleWidget
{
public:
    explicit SidebarRowInterface(SidebarRow *row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    [[nodiscard]] SidebarRow *row() const { return static_cast<SidebarRow *>(widget()); }
    // The sidebar the row stands in, if any (a row may be shown on its own).
    [[nodiscard]] Sidebar *sidebar() const
    {
        // Climbs the whole chain of parents, since other widgets may lie between the row and its
        // sidebar.
        for (QWidget *parent = row()->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *sidebar = qobject_cast<Sidebar *>(parent))
                return sidebar;
        }
        return nullptr;
    }

    // Other texts than the name come from the widget. The title is taken from fullText(), as the
    // label may be showing it cut short: a title "Logs" with a size "2 GB" gives "Logs, 2 GB".
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // What the row shows, as it shows it now: sizes grow during a run.
        if (const auto *category = qobject_cast<const AnalysisView *>(row()->content()))
            return category->titleLabel()->fullText() + QStringLiteral(", ") + category->sizeLabel()->text();
        if (const auto *label = qobject_cast<const QLabel *>(row()->content()))
            return label->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isHighlighted();
        // A row outside a sidebar keeps the focus state of its own widget.
        if (const Sidebar *list = sidebar()) {
            state.focusable = true;
            state.focused = list->hasFocus() && list->currentRow() == row();
        }
        return state;
    }

    // The labels inside are the row's name, not children of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Leads straight to the sidebar, past any widgets between, so that going up from a row arrives
    // at the list that has it as a child.
    QAccessibleInterface *parent() const override
    {
        Sidebar *list = sidebar();
        return list ? interfaceOf(list) : QAccessibleWidget::parent();
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != pressAction())
            return;
        // In a sidebar the choice goes through the list, which keeps the current row. A row on its
        // own just reports the click.
        if (Sidebar *list = sidebar())
            list->choose(row());
        else
            Q_EMIT row()->clicked();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// ----------------------------------------------------------- results list

QRect toGlobal(const ResultsListView *view, const QRect &rect)
{
    // Takes a rectangle in viewport coordinates. Moving the corner is enough, as the size is the
    // same on the screen; an invalid rectangle stays an empty one instead of gaining a position.
    return rect.isValid() ? QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()) : QRect();
}

// Row and button interfaces belong to one layout of the list: after the rows
// are laid out again, a row may show another item, so they become invalid
// and the list makes new ones when asked.
class ResultsPartInterface : public QAccessibleInterface
{
public:
    ResultsPartInterface(ResultsListView *view, int row)
        : m_view(view)
        , m_row(row)
        , m_generation(view->layoutGeneration())
    {}

    bool isValid() const override { return inLayout(); }
    // The parts are painted by the view and have no object, so code that must recognise one casts
    // the interface itself.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] int row() const { return m_row; }
    [[nodiscard]] const ResultsListView *view() const { return m_view; }

protected:
    [[nodiscard]] bool inLayout() const
    {
        // The view pointer comes first, as it turns null when the view is destroyed. The row count
        // is checked besides the generation, so that the model is not asked for a row it no longer
        // has.
        return m_view && m_view->layoutGeneration() == m_generation && m_row < m_view->resultsModel()->rowCount();
    }
    // The item the row shows; none for a header.
    [[nodiscard]] const AnalysisItem *item() const
    {
        return inLayout() ? m_view->resultsModel()->item(m_row) : nullptr;
    }
    // `rect` is in viewport coordinates, not screen ones, because it is compared with the
    // viewport's own rectangle. Callers check isValid() first, since the view is used here without
    // a null check.
    [[nodiscard]] QAccessible::State visibility(const QRect &rect) const
    {
        QAccessible::State state;
        state.invisible = !m_view->isVisible();
        state.offscreen = !rect.intersects(m_view->viewport()->rect());
        return state;
    }
    // The row or button interface of the list, made when first asked.
    [[nodiscard]] QAccessibleInterface *part(int row, ItemRow::Button button) const;

    QPointer<ResultsListView> m_view;
    const int m_row;
    // Taken once at construction and not renewed, so a part made at generation 7 stops being valid
    // when the view reaches 8, even if its row still exists.
    const quint64 m_generation;
};

// One painted button, known by its row and kind. It draws on the view for its place, focus and
// press, and on the model for the item's name.
class ResultsButtonInterface : public ResultsPartInterface, public QAccessibleActionInterface
{
public:
    ResultsButtonInterface(ResultsListView *view, int row, ItemRow::Button button)
        : ResultsPartInterface(view, row)
        , m_button(button)
    {}

    [[nodiscard]] ItemRow::Button button() const { return m_button; }

    // Stricter than the base class: a header row can be in the layout, but it has no item and
    // therefore no buttons.
    bool isValid() const override { return item() != nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        // The name the row shows, as its own name has it.
        const QString name = m_view->resultsModel()->data(m_view->resultsModel()->index(m_row)).toString();
        return m_button == ItemRow::Button::reveal ? Accessibility::revealButtonName(name)
                                                   : Accessibility::trashButtonName(name);
    }
    QRect rect() const override
    {
        return isValid() ? toGlobal(m_view, m_view->buttonRect(m_view->resultsModel()->index(m_row), m_button))
                         : QRect();
    }
    QAccessible::State state() const override
    {
        if (!isValid())
            return {};
        QAccessible::State state = visibility(m_view->buttonRect(m_view->resultsModel()->index(m_row), m_button));
        state.focusable = true;
        // All three must agree: the view has the keyboard, its current row is this one, and within
        // that row this button is current.
        state.focused = m_view->hasFocus() && m_view->currentRow() == m_row && m_view->currentButton() == m_button;
        return state;
    }
    // Asking the list does not delete this button on the way: while it is valid, its generation is
    // the current one, so part() keeps its cache.
    QAccessibleInterface *parent() const override { return isValid() ? part(m_row, ItemRow::Button::none) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the action base is needed before the pointer becomes void: with two base
        // classes, that part of the object may lie at another address than `this`.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &action) override
    {
        // A tool may ask late, after the rows were laid out again. The row number could then stand
        // for another item, so an outdated button does nothing instead of pressing that one.
        if (!isValid())
            return;
        if (action == pressAction()) {
            m_view->press(m_row, m_button);
        } else if (action == setFocusAction()) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->setCurrent(m_row, m_button);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    const ItemRow::Button m_button;
};

// One row of the list, either an item with two buttons or a header with none; item() tells them
// apart.
class ResultsRowInterface : public ResultsPartInterface
{
public:
    using ResultsPartInterface::ResultsPartInterface;

    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const ResultsModel *model = m_view->resultsModel();
        const QModelIndex index = model->index(m_row);
        // The texts the row draws, never looked up.
        QString name = model->data(index, Qt::DisplayRole).toString();
        if (t == QAccessible::Name)
            return name;
        // A header gets no description, as it has no size or date to add to its name. For an item
        // the three texts are joined, as in "a.log, 2 MB, 3 May".
        if (t == QAccessible::Description && item()) {
            return QStringList{name, model->data(index, ResultsModel::SizeTextRole).toString(),
                               model->data(index, ResultsModel::DateTextRole).toString()}
                .join(QStringLiteral(", "));
        }
        return {};
    }
    QRect rect() const override
    {
        return isValid() ? toGlobal(m_view, m_view->visualRect(m_view->resultsModel()->index(m_row))) : QRect();
    }
    QAccessible::State state() const override
    {
        return isValid() ? visibility(m_view->visualRect(m_view->resultsModel()->index(m_row))) : QAccessible::State();
    }
    QAccessibleInterface *parent() const override { return isValid() ? interfaceOf(m_view) : nullptr; }
    int childCount() const override { return item() ? 2 : 0; }
    // Reveal is child 0 and trash is child 1. indexOfChild() and childCount() rely on the same
    // order and number, so the three change together.
    QAccessibleInterface *child(int index) const override
    {
        if (!item() || index < 0 || index > 1)
            return nullptr;
        return part(m_row, index == 0 ? ItemRow::Button::reveal : ItemRow::Button::trash);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *button = dynamic_cast<const ResultsButtonInterface *>(child);
        // A button of another row or another list is no child of this one, even if it is of the
        // same kind.
        if (!button || button->view() != view() || button->row() != m_row)
            return -1;
        return button->button() == ItemRow::Button::reveal ? 0 : 1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // A header has no children, so the loop does not run and the answer is null.
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface *button = child(i); button && button->rect().contains(x, y))
                return button;
        }
        return nullptr;
    }
};

// The list itself, and the owner of the interfaces for its rows and buttons. They are handed out
// through part(), which keeps one for each row and button asked for in the current layout.
class ResultsListInterface : public QAccessibleWidget
{
public:
    explicit ResultsListInterface(ResultsListView *view) : QAccessibleWidget(view, QAccessible::List) {}
    // Qt holds registered interfaces until told to delete them. The parts have no object whose end
    // would do that, so it happens here.
    ~ResultsListInterface() override { forgetParts(); }

    [[nodiscard]] ResultsListView *view() const { return static_cast<ResultsListView *>(widget()); }

    // The rows are the children; the viewport and scroll bars stay out of the way.
    int childCount() const override { return view()->resultsModel()->rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? part(index, ItemRow::Button::none) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *row = dynamic_cast<const ResultsRowInterface *>(child);
        // A row from an earlier layout is no longer a child, even though its number may still be
        // in range.
        return row && row->view() == view() && row->isValid() ? row->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is brought into viewport coordinates, which indexAt() expects. The
        // answer is the row even over a button; the row's own childAt() finds the button.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const ResultsListView *list = view();
        if (!list->hasFocus() || list->currentRow() < 0)
            return nullptr;
        // With no button current this is the row itself, otherwise the button in it.
        return part(list->currentRow(), list->currentButton());
    }

    // Gives the same interface for the same row and button until the next layout. The caller does
    // not own it and must not keep it over a relayout, as a later call deletes it. The row is not
    // checked here, so callers pass one that is in range.
    QAccessibleInterface *part(int row, ItemRow::Button button) const
    {
        // This has to come before the lookup, or the cache could answer with a part of the old
        // layout, which reports itself invalid.
        if (m_generation != view()->layoutGeneration()) {
            forgetParts();
            m_generation = view()->layoutGeneration();
        }
        // Three keys to a row: row 4 starts at 12 and row 5 at 15. Keys of neighbouring rows stay
        // apart as long as the button values span no more than three numbers.
        const qint64 key = qint64(row) * 3 + int(button);
        if (const auto found = m_parts.constFind(key); found != m_parts.cend())
            return QAccessible::accessibleInterface(*found);
        QAccessibleInterface *made = button == ItemRow::Button::none
                                         ? static_cast<QAccessibleInterface *>(new ResultsRowInterface(view(), row))
                                         : new ResultsButtonInterface(view(), row, button);
        // Registering gives the interface to Qt and returns the id by which it is found again and
        // later deleted.
        m_parts.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    void forgetParts() const
    {
        // Deleting by id removes the interface from Qt's records and frees it; a plain delete
        // would leave the record behind.
        for (const QAccessible::Id id : std::as_const(m_parts))
            QAccessible::deleteAccessibleInterface(id);
        m_parts.clear();
    }

    // Mutable, like the generation below, because Qt asks for children through const methods and
    // the cache is filled then.
    mutable QHash<qint64, QAccessible::Id> m_parts;
    mutable quint64 m_generation = 0;
};

// Defined down here because it needs the complete list class. It goes through Qt's interface for
// the view, so parts share the list's one cache; null when the view has no such interface.
QAccessibleInterface *ResultsPartInterface::part(int row, ItemRow::Button button) const
{
    auto *list = dynamic_cast<ResultsListInterface *>(interfaceOf(m_view));
    return list ? list->part(row, button) : nullptr;
}

// ------------------------------------------------------------ other parts

class ProgressBarInterface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressBarInterface(ProgressBar *bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    [[nodiscard]] ProgressBar *bar() const { return static_cast<ProgressBar *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        // The other interface types stay with the base class, so the widget's usual ones are not
        // lost.
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return bar()->percent(); }
    // Only the run moves it.
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// Qt tries the object's class name and then those of its base classes, so a subclass of one of
// these widgets is served too. Null leaves the object to Qt's other factories. Qt takes over what
// is returned.
QAccessibleInterface *factory(const QString &key, QObject *object)
{
    if (key == QLatin1String("Sidebar")) {
        if (auto *sidebar = qobject_cast<Sidebar *>(object))
            return new SidebarInterface(sidebar);
    } else if (key == QLatin1String("SidebarRow")) {
        if (auto *row = qobject_cast<SidebarRow *>(object))
            return new SidebarRowInterface(row);
    } else if (key == QLatin1String("ResultsListView")) {
        if (auto *list = qobject_cast<ResultsListView *>(object))
            return new ResultsListInterface(list);
    } else if (key == QLatin1String("ProgressBar")) {
        if (auto *bar = qobject_cast<ProgressBar *>(object))
            return new ProgressBarInterface(bar);
    } else if (key == QLatin1String("MainWindow")) {
        // A plain widget would read as a filler; this one is the window.
        if (auto *window = qobject_cast<MainWindow *>(object))
            return new QAccessibleWidget(window, QAccessible::Window);
    }
    return nullptr;
}

// How many announcements a window keeps: enough for a reader that is still
// busy with the ones before, few enough never to matter.
constexpr int kKeptAnnouncements = 4;
const QLatin1String kAnnouncementName("accessibleAnnouncement");

void sendFocus(QAccessibleInterface *focused)
{
    if (!focused)
        return;
    // The event is made from the interface, not from an object, since the results list's rows and
    // buttons have none.
    QAccessibleEvent event(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace

namespace Accessibility {

void install()
{
    // A static's initializer runs on the first call alone, so any number of widgets can call this
    // and the factory is added once.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyFocus(Sidebar *sidebar)
{
    // Without a listening tool nothing is looked up, which spares making interfaces nobody asks
    // for.
    if (QAccessible::isActive() && sidebar->currentRow())
        sendFocus(interfaceOf(sidebar->currentRow()));
}

void notifyFocus(ResultsListView *list)
{
    // The list's focusChild() picks the row or button. It gives null when the list has no focus or
    // no current row, and sendFocus() then sends nothing.
    if (QAccessible::isActive())
        sendFocus(interfaceOf(list)->focusChild());
}

void notifySelection(Sidebar *sidebar, SidebarRow *before)
{
    if (!QAccessible::isActive())
        return;
    // `before` may still be highlighted, when the same row was chosen again. It then gets neither
    // event, as the loop below skips it too. Going from row A to row B sends a removal for A, then
    // an addition for B.
    if (before && !before->isHighlighted()) {
        QAccessibleEvent removed(before, QAccessible::SelectionRemove);
        QAccessible::updateAccessibility(&removed);
    }
    for (SidebarRow *row : sidebar->rows()) {
        if (row != before && row->isHighlighted()) {
            QAccessibleEvent added(row, QAccessible::SelectionAdd);
            QAccessible::updateAccessibility(&added);
        }
    }
}

QString trashButtonName(const QString &itemName)
{
    return localized(QStringLiteral("results.button_trash_named"), itemName);
}

QString revealButtonName(const QString &itemName)
{
    return localized(QStringLiteral("results.button_reveal_named"), itemName);
}

// Nothing happens without a source or a text. The notice belongs to the window, not to `source`,
// so it stays when a source inside the window goes away.
void announce(QWidget *source, const QString &text)
{
    if (!source || text.isEmpty())
        return;
    QWidget *window = source->window();
    // Direct children are enough, as notices are put straight into the window. They come in the
    // order they were added, so the first is the oldest.
    QList<QWidget *> kept = window->findChildren<QWidget *>(kAnnouncementName, Qt::FindDirectChildrenOnly);
    // Makes room before adding: with four kept, the oldest goes and the new one brings the number
    // back to four.
    while (kept.size() >= kKeptAnnouncements)
        delete kept.takeFirst();

    auto *notice = new QWidget;
    // Registered before anything asks (setting the name does), as a
    // Notification rather than the filler a plain widget reads as; the
    // interface goes with the widget.
    QAccessible::registerAccessibleInterface(new QAccessibleWidget(notice, QAccessible::Notification));
    notice->setObjectName(kAnnouncementName);
    // The text is set before the notice is shown, so that it is there to read when the event goes
    // out.
    notice->setAccessibleName(text);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One pixel in the corner, drawing nothing: a notice of no size would
    // read as off the screen, and readers skip what is not showing.
    notice->setParent(window);
    notice->setGeometry(0, 0, 1, 1);
    // Showing it is the event screen readers present.
    notice->show();
}

} // namespace Accessibility
