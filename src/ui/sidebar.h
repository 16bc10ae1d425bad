#pragma once

#include <QList>
#include <QScrollArea>

class Analysis;
class AppData;
class SidebarRow;

// The sidebar of the main window: the welcome row, then one row per category
// in the order of AppData::categoryRoots, exactly 200 points wide. It has no
// selection of its own: it reports clicks, and the main window tells it
// which row to highlight.
//
// For the keyboard it is one tab stop, a list: Up and Down (Home, End) move a
// current row, which wears a focus ring, and Space or Return chooses it as a
// click does. The ring shows only for the keyboard: after Tab or Backtab or
// once a key moves it, never after a click or a window's activation; while it
// is hidden, Space and Return only bring it back. The current row follows the
// highlight when that moves.
class Sidebar : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 200;

    explicit Sidebar(AppData &data, QWidget *parent = nullptr);

    [[nodiscard]] SidebarRow *welcomeRow() const { return m_welcomeRow; }
    // In category order; each row's content is that category's AnalysisView.
    [[nodiscard]] const QList<SidebarRow *> &categoryRows() const { return m_categoryRows; }
    [[nodiscard]] Analysis *analysisOf(const SidebarRow *row) const;
    // Every row, the welcome row first: the order of the list.
    [[nodiscard]] const QList<SidebarRow *> &rows() const { return m_rows; }

    // Highlights the welcome row for none, otherwise the row of this very analysis.
    void setSelection(const Analysis *selected);

    // The row the keyboard is on, and whether it wears the focus ring.
    [[nodiscard]] SidebarRow *currentRow() const { return m_rows.value(m_current); }
    [[nodiscard]] bool showsFocus() const;
    // Chooses a row as a click on it does.
    void choose(const SidebarRow *row);

Q_SIGNALS:
    void welcomeChosen();
    void categoryChosen(Analysis *analysis);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void emitChosen(int index);
    void moveCurrent(int index);
    void updateFocusLook();

    SidebarRow *m_welcomeRow = nullptr;
    QList<SidebarRow *> m_categoryRows;
    QList<Analysis *> m_analyses;
    QList<SidebarRow *> m_rows;
    int m_highlighted = -1;
    int m_current = 0;
    bool m_keyboardFocus = false;
    // The list's least height the window was last laid out with.
    int m_listLeastHeight = -1;
};
