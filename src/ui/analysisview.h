#pragma once

#include "ui/deferredrefresh.h"
#include "ui/elidedlabel.h"

#include <QWidget>

class Analysis;
class QLabel;
class ProgressBar;

// One category's entry in the sidebar: its title, its total size and, while
// its items are being measured, a 2-point progress bar 80 points wide. When
// there is no bar a placeholder of the same height stands in its place, so the
// row never changes height. Follows its Analysis: a change is drawn on the
// next turn of the event loop, once however many changes arrived.
class AnalysisView : public QWidget
{
    Q_OBJECT

public:
    explicit AnalysisView(Analysis &analysis, QWidget *parent = nullptr);

    [[nodiscard]] Analysis &analysis() const { return m_analysis; }

    // The parts, for the window that hosts the row (e.g. to recolour the
    // title of the selected row) and for tests.
    [[nodiscard]] ElidedLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *sizeLabel() const { return m_size; }
    [[nodiscard]] ProgressBar *progressBar() const { return m_bar; }
    // Whether the bar is shown (0 < progress < 1) rather than the placeholder.
    [[nodiscard]] bool isShowingProgress() const;

    static constexpr double kBarHeight = 2.0;
    static constexpr int kBarWidth = 80;

private:
    void scheduleRefresh();
    void refresh();

    Analysis &m_analysis;
    ElidedLabel *m_title;
    QLabel *m_size;
    QWidget *m_progressLine;
    ProgressBar *m_bar;
    DeferredRefresh m_refresh{this, [this] { refresh(); }};
};
