#pragma once

#include "model/analysisitem.h"
#include "ui/itemrow.h"

#include <QWidget>

class Analysis;
class QListView;
class QMouseEvent;
class ResultsListView;
class ResultsModel;
class TrashService;

// One category's results: a list of its items, in sections per group when it
// has groups, each row with a reveal and a trash button. Only the buttons
// react to the pointer: rows are never selected, and there is no tooltip and
// no context menu. The keyboard reaches the same buttons (see
// ResultsListView), and a press from it or from an assistive tool takes the
// same path as a click. The list follows the Analysis as ResultsModel tells:
// a row leaves with its item at once, new rows come on a later turn.
class ResultsTableView : public QWidget
{
    Q_OBJECT

public:
    explicit ResultsTableView(Analysis &analysis, QWidget *parent = nullptr);

    [[nodiscard]] Analysis &analysis() const { return m_analysis; }

    // Opens a file-manager window on the item's folder. Nothing else changes.
    void revealItem(const AnalysisItem &item);
    // Moves the item at `path` to the Trash at once; on success removes the
    // first item with that path from the analysis (and from the first group
    // with its label), recomputing the totals. Counts, order and empty groups
    // stay. On failure two lines go to standard output and nothing changes.
    // Only an item of the analysis moves, and only the very object that was
    // measured (an exact path wins over one equal up to normalisation).
    void trashItem(const QString &path);
    // The same for a row's own copy of its item, as it was shown; true when it moved.
    bool trashItem(const AnalysisItem &item);
    // What moves items and keeps the moves for Undo; not owned. Without
    // one, items still move but nothing is kept.
    void setTrashService(TrashService *service) { m_trash = service; }

    // What a press of a row's button does, however it was pressed.
    void pressButton(const AnalysisItem &item, ItemRow::Button button);

    // For tests and for the window: the list, its rows, and where a row's
    // buttons are in the list's viewport coordinates (click there with
    // QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, rect.center())).
    [[nodiscard]] QListView *listView() const;
    [[nodiscard]] ResultsModel *model() const { return m_model; }
    [[nodiscard]] QRect buttonRect(const QModelIndex &index, ItemRow::Button button) const;
    [[nodiscard]] QRect revealButtonRect(const QModelIndex &index) const
    {
        return buttonRect(index, ItemRow::Button::reveal);
    }
    [[nodiscard]] QRect trashButtonRect(const QModelIndex &index) const
    {
        return buttonRect(index, ItemRow::Button::trash);
    }

Q_SIGNALS:
    // An item went to the Trash (and out of the analysis).
    void itemMovedToTrash(const AnalysisItem &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The item row and button under a viewport position.
    [[nodiscard]] std::pair<const AnalysisItem *, ItemRow::Button> hit(const QPoint &pos) const;
    void setHovered(const QUuid &item, ItemRow::Button button);
    // Whether a press on `item`'s row is the second click of a double click
    // whose first click moved another row's item to the Trash.
    [[nodiscard]] bool isSecondClickOnAnotherRow(const QMouseEvent &press, const QUuid &item) const;

    Analysis &m_analysis;
    ResultsModel *m_model;
    ItemRow *m_delegate;
    ResultsListView *m_list;
    TrashService *m_trash = nullptr;
    // The button held down: its item, kept by value, and which button.
    std::optional<AnalysisItem> m_pressedItem;
    ItemRow::Button m_pressedButton = ItemRow::Button::none;
    // The last click that moved an item: when, and on which item's row.
    struct MoveClick {
        quint64 timestamp;
        QUuid item;
    };
    std::optional<MoveClick> m_lastMoveClick;
};
