#include "ui/uistyle.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace UiStyle {

namespace {

// Secondary text must reach this against its background (WCAG AA for body text).
constexpr double kReadableContrast = 4.5;
// A focus ring, like any shape that must be seen, reaches this against
// what it is drawn on (WCAG's non-text contrast).
constexpr double kVisibleShapeContrast = 3.0;
// A track this close to its background is not seen.
constexpr double kVisibleTrackContrast = 1.12;
// A hairline needs a little more to be seen.
constexpr double kVisibleSeparatorContrast = 1.3;

double relativeLuminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// `share` of `top` over `bottom`, opaque.
QColor mix(const QColor &top, const QColor &bottom, double share)
{
    const auto blend = [share](double a, double b) { return a * share + b * (1.0 - share); };
    return QColor::fromRgbF(float(blend(top.redF(), bottom.redF())), float(blend(top.greenF(), bottom.greenF())),
                            float(blend(top.blueF(), bottom.blueF())));
}

// Recomputes one role of a widget's palette from the palette around it. The
// palette events arrive while the widgets are still taking over the new
// palette one by one; the colour is computed once they are done.
class PaletteFollower : public QObject
{
public:
    PaletteFollower(QWidget *widget, QPalette::ColorRole role, std::function<QColor(const QPalette &)> color)
        : QObject(widget)
        , m_widget(widget)
        , m_role(role)
        , m_color(std::move(color))
    {
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget) {
            switch (event->type()) {
            case QEvent::PaletteChange:
            case QEvent::ApplicationPaletteChange:
            case QEvent::ParentChange:
            case QEvent::StyleChange:
                schedule();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            apply();
        });
    }

    void apply()
    {
        const QWidget *parent = m_widget->parentWidget();
        const QPalette around = parent ? parent->palette() : QApplication::palette(m_widget);
        const QColor color = m_color(around);
        QPalette palette = m_widget->palette();
        // Setting the palette sends another change; an equal colour ends it.
        if (palette.isBrushSet(QPalette::Active, m_role) && palette.color(m_role) == color)
            return;
        palette.setColor(m_role, color);
        m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QPalette::ColorRole m_role;
    std::function<QColor(const QPalette &)> m_color;
    bool m_scheduled = false;
};

} // namespace

QColor pink()
{
    return QColor(255, 45, 85);
}

QColor orange()
{
    return QColor(255, 149, 0);
}

QColor selectionTint()
{
    QColor c = pink();
    c.setAlphaF(0.2f);
    return c;
}

QColor selectedRowBackground(const QPalette &palette)
{
    const QColor tint = selectionTint();
    return mix(tint, palette.color(QPalette::Window), tint.alphaF());
}

namespace {

// `colour` made lighter or darker, keeping its hue, until it reaches
// `contrast` against every one of `backgrounds` (all light or all dark).
QColor readableOn(const QColor &colour, std::initializer_list<QColor> backgrounds, double contrast)
{
    const auto reads = [&](const QColor &candidate) {
        return std::ranges::all_of(backgrounds,
                                   [&](const QColor &b) { return contrastRatio(candidate, b) >= contrast; });
    };
    if (reads(colour))
        return colour;
    double darkest = 1.0;
    for (const QColor &b : backgrounds)
        darkest = std::min(darkest, relativeLuminance(b));
    // Dark text on light backgrounds, light text on dark ones.
    const double step = darkest > 0.18 ? -0.01 : 0.01;
    const QColor hsl = colour.toHsl();
    for (double lightness = hsl.lightnessF() + step; lightness > 0.0 && lightness < 1.0; lightness += step) {
        // In whole 8-bit channels, as it will be drawn.
        const QColor candidate(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness)).rgb());
        if (reads(candidate))
            return candidate;
    }
    return step < 0 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

QColor pinkText(const QPalette &palette)
{
    return readableOn(pink(), {palette.color(QPalette::Window), selectedRowBackground(palette)}, kReadableContrast);
}

QColor capsuleTextColor()
{
    return Qt::white;
}

QColor capsuleColor(ButtonLook look)
{
    static const QColor normal = readableOn(pink(), {capsuleTextColor()}, kReadableContrast);
    switch (look) {
    case ButtonLook::normal:
        break;
    case ButtonLook::hovered:
        return QColor(normal.darker(112).rgb());
    case ButtonLook::pressed:
        return QColor(normal.darker(130).rgb());
    }
    return normal;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor secondaryTextColor(const QPalette &palette, const QColor &background)
{
    const QColor text = palette.color(QPalette::Text);
    // As faint as reads well, and no fainter.
    for (int percent = 55; percent < 100; percent += 5) {
        const QColor candidate = mix(text, background, percent / 100.0);
        if (contrastRatio(candidate, background) >= kReadableContrast)
            return candidate;
    }
    return mix(text, background, 1.0);
}

QColor secondaryTextColor(const QPalette &palette)
{
    return secondaryTextColor(palette, palette.color(QPalette::Window));
}

QColor underPageBackground(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    // Below the page is darker in a light palette and darker still in a dark one.
    return window.lightness() >= 128 ? window.darker(108) : window.darker(125);
}

namespace {

// `preferred` when it stands out from the window colour by `contrast`,
// otherwise the window colour moved towards the text just far enough.
QColor visibleOnWindow(const QPalette &palette, QPalette::ColorRole preferred, double contrast)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor colour = palette.color(preferred);
    if (contrastRatio(colour, window) >= contrast)
        return colour;
    const QColor text = palette.color(QPalette::Text);
    for (int percent = 5; percent < 100; percent += 5) {
        const QColor candidate = mix(text, window, percent / 100.0);
        if (contrastRatio(candidate, window) >= contrast)
            return candidate;
    }
    return text;
}

} // namespace

QColor trackColor(const QPalette &palette)
{
    return visibleOnWindow(palette, QPalette::Base, kVisibleTrackContrast);
}

QColor separatorColor(const QPalette &palette)
{
    return visibleOnWindow(palette, QPalette::Mid, kVisibleSeparatorContrast);
}

void followPalette(QWidget *widget, QPalette::ColorRole role, std::function<QColor(const QPalette &)> color)
{
    new PaletteFollower(widget, role, std::move(color));
}

void useSecondaryText(QWidget *label)
{
    followPalette(label, QPalette::WindowText, [](const QPalette &around) { return secondaryTextColor(around); });
}

bool isKeyboardFocus(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

QColor focusRingColor(const QPalette &palette, std::initializer_list<QColor> backgrounds)
{
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), backgrounds, kVisibleShapeContrast);
}

void drawFocusRing(QPainter &painter, const QRectF &rect, double radius, const QPalette &palette)
{
    drawFocusRing(painter, rect, radius, focusRingColor(palette, {palette.color(QPalette::Window)}));
}

void drawFocusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    const double inner = std::max(0.0, radius - 1);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), inner, inner);
    painter.restore();
}

QFont font(TextStyle style)
{
    QFont f = QApplication::font();
    const qreal body = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    // The platform's small font where it names one (it is the body font where it does not).
    const qreal smallest = std::min(
        body, QApplication::font("QSmallFont").pointSizeF() > 0 ? QApplication::font("QSmallFont").pointSizeF() : body);
    const auto scaled = [&](qreal factor) { f.setPointSizeF(std::max(body * factor, smallest)); };
    switch (style) {
    case TextStyle::largeTitle:
        scaled(2.0);
        break;
    case TextStyle::headline:
        f.setBold(true);
        break;
    case TextStyle::subheadline:
        scaled(0.92);
        break;
    case TextStyle::body:
        break;
    case TextStyle::footnote:
        scaled(0.85);
        break;
    case TextStyle::caption:
        scaled(0.8);
        break;
    }
    return f;
}

// Taken by value: Qt 6.7 and later change it (the check sees only 6.4).
QFont withTabularDigits(QFont f) // NOLINT(performance-unnecessary-value-param)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    f.setFeature(QFont::Tag("tnum"), 1);
#endif
    // Before Qt 6.7 there is no way to ask for the feature; the common
    // desktop families (DejaVu Sans, Noto Sans, Cantarell) have equal-width
    // digits by default.
    return f;
}

} // namespace UiStyle
