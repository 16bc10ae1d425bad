#include "ui/progressbar.h"

#include "ui/accessibility.h"
#include "ui/uistyle.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAnimationMilliseconds = 350;
// A quarter of a pixel: less is not seen, even with antialiasing.
constexpr double kVisibleStep = 0.25;

} // namespace

ProgressBar::ProgressBar(double height, QWidget *parent) : QWidget(parent), m_height(height)
{
    Accessibility::install();
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_animation.setDuration(kAnimationMilliseconds);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_displayed = value.toDouble();
        // A run moves the fill by tiny steps many times a second: redraw
        // only once it has moved by a visible amount, or has arrived.
        if (std::abs(fillWidth() - m_paintedFillWidth) >= kVisibleStep)
            update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
}

void ProgressBar::setProgress(double progress)
{
    if (progress == m_progress && !isAnimating() && m_displayed == progress)
        return;
    const int before = percent();
    m_progress = progress;
    // Screen readers hear of whole steps only: a run moves the value many
    // times a second. A bar without a name is part of something else (a
    // sidebar row, read by its size) and keeps quiet.
    if (percent() != before && !accessibleName().isEmpty() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, percent());
        QAccessible::updateAccessibility(&event);
    }
    // A hidden bar has nothing to animate: it shows the new value when it appears.
    if (!isVisible()) {
        m_animation.stop();
        m_displayed = progress;
        update();
        return;
    }
    // During a run the value changes many times a second. Restarting the
    // ease-in each time would keep the fill creeping at the curve's slow
    // start; a running animation is retargeted instead and ends on time.
    if (isAnimating()) {
        m_animation.setEndValue(progress);
        return;
    }
    m_animation.setStartValue(m_displayed);
    m_animation.setEndValue(progress);
    m_animation.start();
}

int ProgressBar::percent() const
{
    return int(std::lround(std::clamp(m_progress, 0.0, 1.0) * 100.0));
}

double ProgressBar::fillWidth() const
{
    return double(width()) * std::clamp(m_displayed, 0.0, 1.0);
}

bool ProgressBar::isAnimating() const
{
    return m_animation.state() == QAbstractAnimation::Running;
}

QSize ProgressBar::sizeHint() const
{
    return {100, int(std::ceil(m_height))};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {0, int(std::ceil(m_height))};
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double width = double(this->width());
    const double radius = cornerRadius();
    if (layoutDirection() == Qt::RightToLeft) {
        // Leading is on the right: the fill grows from there.
        painter.translate(width, 0);
        painter.scale(-1, 1);
    }

    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, width, m_height), radius, radius);
    painter.fillPath(track, UiStyle::trackColor(palette()));

    const double covered = fillWidth();
    m_paintedFillWidth = covered;
    if (covered <= 0)
        return;
    const QRectF fillRect(0, 0, covered, m_height);
    QPainterPath fill;
    fill.addRoundedRect(fillRect, radius, radius);
    // Over the bar's whole frame, from its top-leading to its bottom-trailing
    // corner: a fill a quarter long ends in the colour a quarter of the way.
    QLinearGradient gradient(0, 0, width, m_height);
    gradient.setColorAt(0, UiStyle::pink());
    gradient.setColorAt(1, UiStyle::orange());
    painter.fillPath(fill, gradient);
}
