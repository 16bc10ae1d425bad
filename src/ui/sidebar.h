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

    // Highlights the welcome row for none, otherwise the row of this very analysis.
    void setSelection(const Analysis *selected);

Q_SIGNALS:
    void welcomeChosen();
    void categoryChosen(Analysis *analysis);

private:
    SidebarRow *m_welcomeRow = nullptr;
    QList<SidebarRow *> m_categoryRows;
    QList<Analysis *> m_analyses;
};
