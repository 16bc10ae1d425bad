#pragma once

#include "ui/uistyle.h"

#include <QObject>

class QLabel;

// The program's button look, applied to a text label: white text, 25 points
// of padding left and right and 10 at top and bottom, on a pink capsule
// (corner radius 25, clamped to half the height) that darkens under the
// pointer and more while pressed. The label keeps its font.
//
// The whole padded rectangle takes clicks: tapped() is emitted for a left
// click pressed and released inside it, or for Space / Return while the label
// has keyboard focus. There is no platform button behind it.
class ButtonModifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 25;
    static constexpr int verticalPadding = 10;
    static constexpr double cornerRadius = 25.0;

    // Gives `label` the look and the tap; the modifier belongs to the label.
    static ButtonModifier *apply(QLabel *label);

    [[nodiscard]] static ButtonModifier *of(const QLabel *label);

    // How the capsule looks now: pointer over it, held down on it, or neither.
    [[nodiscard]] UiStyle::ButtonLook look() const;

Q_SIGNALS:
    void tapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ButtonModifier(QLabel *label);
    void paintBackground();
    void setHovered(bool hovered);

    QLabel *m_label;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_showsFocus = false;
};
