/*
 * Wraps a content widget in a padded row that paints its own highlight and focus ring and turns a
 * left press and release into one clicked signal. Sidebar sets both looks from outside; a real
 * change schedules a repaint, and paintEvent reads the flags. A click does not highlight the row
 * itself.
 */
#include "ui/sidebarrow.h"

#include "ui/accessibility.h"
#include "ui/uistyle.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

SidebarRow::SidebarRow(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    Accessibility::install();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(0);
    layout->addWidget(content);
    // Clicks on the labels inside count as clicks on the row.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fixed height keeps the row at its size hint, so spare height goes to the stretch below
    // Sidebar's rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarRow::setHighlighted(bool highlighted)
{
    // Sidebar sets this on its rows again even when nothing moved; without this check each call
    // would repaint and notify.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
    // Screen readers hear of the selection moving.
    if (QAccessible::isActive()) {
        // Marks which state changed, not its new value, so it is true for deselecting too.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarRow::setShowsFocus(bool shows)
{
    if (m_showsFocus == shows)
        return;
    m_showsFocus = shows;
    update();
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    if (!m_highlighted && !m_showsFocus)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_highlighted) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(path, UiStyle::selectionTint());
    }
    if (m_showsFocus) {
        // One ring for the row, selected or not.
        const QColor ring = UiStyle::focusRingColor(
            palette(), {palette().color(QPalette::Window), UiStyle::selectedRowBackground(palette())});
        UiStyle::drawFocusRing(painter, rect(), cornerRadius, ring);
    }
}

void SidebarRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    event->accept();
}

void SidebarRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    event->accept();
    // A press dragged off the row and released outside ends here without a click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}
