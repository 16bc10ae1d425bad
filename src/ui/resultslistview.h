#pragma once

#include "model/analysisitem.h"
#include "ui/itemrow.h"

#include <QListView>
#include <QUuid>

class ResultsModel;

// The list of a results page, as the keyboard and assistive tools reach it.
//
// It is one tab stop, and a click never focuses it: rows show no focus or
// selection look. Inside it Up and Down move a current row over the item rows
// (headers are skipped; Home, End, Page Up and Page Down too), Left and Right
// move between the row's two buttons, and Space or Return presses the button,
// as a click on it would. The button wears a ring only while the list has
// keyboard focus: after Tab or Backtab, or once a key moves it, never after a
// focus handed back on window activation. While no ring shows, Space and
// Return only bring it back: nothing acts on an item not seen to be chosen.
//
// The current row follows its item when rows come or go above it or the rows
// are laid out again; when the item has gone (moved to the Trash, say), the
// nearest item row takes its place, the one that moved up into it first. The
// view's own current index and selection are never used.
class ResultsListView : public QListView
{
    Q_OBJECT

public:
    ResultsListView(ResultsModel *model, ItemRow *delegate, QWidget *parent = nullptr);

    [[nodiscard]] ResultsModel *resultsModel() const { return m_model; }

    // What the view hands the delegate when it paints a row, and where a
    // button of an item row lies, in the viewport's coordinates.
    [[nodiscard]] QStyleOptionViewItem rowOption(const QModelIndex &index) const;
    [[nodiscard]] QRect buttonRect(const QModelIndex &index, ItemRow::Button button) const;

    // The current row (-1 for none) and its current button.
    [[nodiscard]] int currentRow() const { return m_currentRow; }
    [[nodiscard]] ItemRow::Button currentButton() const { return m_currentButton; }
    // Whether the current button wears the keyboard focus ring.
    [[nodiscard]] bool showsFocus() const;
    // Makes a button of an item row current and scrolls it into view; a
    // header or a row out of range leaves things as they are.
    void setCurrent(int row, ItemRow::Button button);
    // Presses a button of an item row, as a click would: buttonPressed with
    // the item as shown. False (and nothing happens) for a header, a row out
    // of range or no button.
    bool press(int row, ItemRow::Button button);

    // Counts the layouts taken (model resets, rows inserted or removed): a
    // row seen in one layout may hold another item in the next.
    [[nodiscard]] quint64 layoutGeneration() const { return m_generation; }

public Q_SLOTS:
    void reset() override;

Q_SIGNALS:
    void buttonPressed(const AnalysisItem &item, ItemRow::Button button);

protected Q_SLOTS:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rowsRemoved(int first, int last);
    // After the current item left the rows: the item row now at or nearest
    // to `row` becomes current, or none.
    void replaceGoneCurrent(int row);
    [[nodiscard]] bool isItemRow(int row) const;
    // The item row nearest to `row`, looking first in the direction of
    // `step` (+1 or -1) and then the other way; -1 when there is none.
    [[nodiscard]] int itemRowNear(int row, int step) const;
    [[nodiscard]] int rowsPerPage() const;
    void moveCurrent(int row, ItemRow::Button button);
    void updateFocusLook();

    ResultsModel *m_model;
    ItemRow *m_delegate;
    // The current row and the identity of the item it showed, by which the
    // row is found again after a new layout.
    int m_currentRow = -1;
    QUuid m_currentItem;
    ItemRow::Button m_currentButton = ItemRow::Button::reveal;
    bool m_keyboardFocus = false;
    quint64 m_generation = 0;
};
