/*
 * Makes an existing QLabel act as a capsule button without subclassing it: the modifier is a child
 * object of the label and filters its events. Pointer, key and focus events set a few flags and
 * ask for a repaint; the paint event then draws the capsule from those flags before the label adds
 * its text. A left click that ends inside the label, or Space or Return, ends in tapped().
 */
#include "ui/buttonmodifier.h"

#include "ui/accessiblebutton.h"
#include "ui/uistyle.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ButtonModifier *ButtonModifier::apply(QLabel *label)
{
    // A second modifier would filter the same events again and paint another capsule, so a label
    // that has one gets it back.
    if (auto *existing = of(label))
        return existing;
    return new ButtonModifier(label);
}

ButtonModifier *ButtonModifier::of(const QLabel *label)
{
    return label ? label->findChild<ButtonModifier *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ButtonModifier::ButtonModifier(QLabel *label) : QObject(label), m_label(label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, UiStyle::capsuleTextColor());
    label->setPalette(palette);
    label->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::TabFocus);
    label->installEventFilter(this);
    AccessibleButton::mark(label);
}

void ButtonModifier::paintBackground()
{
    QPainter painter(m_label);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rect takes in the contents margins, so the padding is painted too. At 40 points high the
    // radius below drops from 25 to 20.
    const QRectF rect = m_label->rect();
    // A radius beyond half the shorter side would draw a broken outline.
    const double radius = std::min({cornerRadius, rect.width() / 2.0, rect.height() / 2.0});
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, UiStyle::capsuleColor(look()));
    // Inside the capsule, in the text's colour: the ring must stand out
    // against the pink, which the palette's highlight does not.
    if (m_showsFocus && m_label->hasFocus()) {
        constexpr double kRingInset = 2.0;
        // The ring's radius shrinks by the inset to keep its corners parallel to the capsule's: 20
        // becomes 18.
        UiStyle::drawFocusRing(painter, rect.adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset),
                               std::max(0.0, radius - kRingInset), UiStyle::capsuleTextColor());
    }
}

UiStyle::ButtonLook ButtonModifier::look() const
{
    // Both flags are needed: a press dragged off the label stays held but looks normal, and looks
    // pressed again when the pointer returns.
    if (m_pressed && m_hovered)
        return UiStyle::ButtonLook::pressed;
    return m_hovered ? UiStyle::ButtonLook::hovered : UiStyle::ButtonLook::normal;
}

void ButtonModifier::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_label->update();
}

bool ButtonModifier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        setHovered(true);
        return false;
    case QEvent::Leave:
        setHovered(false);
        return false;
    case QEvent::MouseMove:
        // Held down and dragged off, the button no longer looks pressed.
        setHovered(m_label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()));
        return false;
    case QEvent::Paint:
        // The capsule goes under the text, which the label paints next.
        paintBackground();
        return false;
    case QEvent::MouseButtonPress:
    // The second press of a quick pair arrives as a double click; without this case that click
    // would be lost.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            m_hovered = true;
            m_label->update();
            // Returning true ends the event here, so neither the label nor its parent acts on the
            // press too.
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !m_pressed)
            return false;
        // Cleared even when the release lands outside, and before tapped(), so that a slot finds
        // the button already released.
        m_pressed = false;
        m_label->update();
        if (m_label->rect().contains(mouse->position().toPoint()))
            Q_EMIT tapped();
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT tapped();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn: {
        // A ring only for keyboard navigation, not for the focus a window hands out on activation.
        m_showsFocus = UiStyle::isKeyboardFocus(static_cast<QFocusEvent *>(event)->reason());
        m_label->update();
        return false;
    }
    case QEvent::FocusOut:
        m_showsFocus = false;
        m_label->update();
        return false;
    default:
        return false;
    }
}
