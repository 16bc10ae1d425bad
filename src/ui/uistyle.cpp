#include "ui/uistyle.h"

#include <QApplication>

namespace UiStyle {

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

QColor secondaryTextColor(const QPalette &palette)
{
    QColor c = palette.color(QPalette::Text);
    c.setAlphaF(0.55f);
    return c;
}

QFont font(TextStyle style)
{
    QFont f = QApplication::font();
    const qreal body = f.pointSizeF() > 0 ? f.pointSizeF() : 10.0;
    switch (style) {
    case TextStyle::largeTitle:
        f.setPointSizeF(body * 2.0);
        break;
    case TextStyle::headline:
        f.setPointSizeF(body);
        f.setBold(true);
        break;
    case TextStyle::subheadline:
        f.setPointSizeF(body * 0.92);
        break;
    case TextStyle::body:
        break;
    case TextStyle::footnote:
        f.setPointSizeF(body * 0.85);
        break;
    case TextStyle::caption:
        f.setPointSizeF(body * 0.8);
        break;
    }
    return f;
}

QFont withTabularDigits(QFont f)
{
    // Qt 6.4 has no font-feature API; a fixed-pitch family keeps digits aligned.
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

} // namespace UiStyle
