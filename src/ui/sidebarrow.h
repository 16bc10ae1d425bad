#pragma once

#include <QWidget>

// One entry of the sidebar: its content with 10 points of padding left and
// right and 8 at top and bottom, the pink selection highlight (rounded 5)
// when highlighted, and a click anywhere in the padded rectangle, empty
// parts included. The sidebar has it wear a keyboard focus ring of the same
// shape, inside the rectangle, so nothing moves.
class SidebarRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 8;
    static constexpr double cornerRadius = 5.0;

    // Takes `content` as its only child; the content gets no clicks of its own.
    explicit SidebarRow(QWidget *content, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *content() const { return m_content; }

    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

    void setShowsFocus(bool shows);
    [[nodiscard]] bool showsFocus() const { return m_showsFocus; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_content;
    bool m_highlighted = false;
    bool m_showsFocus = false;
    bool m_pressed = false;
};
