/*
 * Supplies two palettes, the light one taken from the application's style and the dark one set
 * colour by colour, and picks between them by name.
 */
#include "support/palettes.h"

#include <QApplication>
#include <QStyle>

namespace Palettes {

QPalette light()
{
    return QApplication::style()->standardPalette();
}

QPalette dark()
{
    const QColor window(32, 35, 38);
    const QColor base(27, 30, 32);
    const QColor text(252, 252, 252);
    const QColor button(49, 54, 59);
    // This constructor derives the roles not set below, such as the bevel shades, from these two
    // colours.
    QPalette palette(button, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(35, 38, 41));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(61, 174, 233));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(29, 153, 243));
    QColor placeholder = text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    const QColor disabled(161, 169, 177);
    // The calls above name no colour group and so set the disabled one too; run before them, this
    // grey would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

QPalette named(const QString &name)
{
    // The match is exact: an empty name or "Dark" gives the light palette.
    return name == QLatin1String("dark") ? dark() : light();
}

} // namespace Palettes
