#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The program's fixed colours and the text styles, derived from the running
// style's default font so that they follow the desktop's settings.
namespace UiStyle {

[[nodiscard]] QColor pink();
[[nodiscard]] QColor orange();
// The pink highlight of the selected sidebar row.
[[nodiscard]] QColor selectionTint();
// Text of lesser importance (dates, section headers): the palette's text
// colour, half transparent, so it follows light and dark palettes.
[[nodiscard]] QColor secondaryTextColor(const QPalette &palette);

enum class TextStyle { largeTitle, headline, subheadline, body, footnote, caption };
[[nodiscard]] QFont font(TextStyle style);
// Digits of equal width, for sizes and dates that change while a run goes on.
[[nodiscard]] QFont withTabularDigits(QFont font);

} // namespace UiStyle
