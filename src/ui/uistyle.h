#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include <functional>
#include <initializer_list>

class QPainter;
class QWidget;

// The program's fixed colours and the text styles, derived from the running
// style's default font and palette so that they follow the desktop's
// settings, light or dark.
namespace UiStyle {

[[nodiscard]] QColor pink();
[[nodiscard]] QColor orange();
// The pink highlight of the selected sidebar row (translucent), and what it
// makes of the palette's window colour.
[[nodiscard]] QColor selectionTint();
[[nodiscard]] QColor selectedRowBackground(const QPalette &palette);

// Pink for text on the palette's window colour, the selected sidebar row
// included: the pink nearest to pink() that reads at a contrast ratio of at
// least 4.5 there, darker on light windows and lighter on dark ones.
[[nodiscard]] QColor pinkText(const QPalette &palette);

// The program's capsule buttons: white text on a pink that keeps a contrast
// ratio of at least 4.5 with it, darker when hovered and darker still when
// pressed; the keyboard's ring on it is white too.
enum class ButtonLook { normal, hovered, pressed };
[[nodiscard]] QColor capsuleColor(ButtonLook look);
[[nodiscard]] QColor capsuleTextColor();

// The contrast ratio of two opaque colours, from 1 (none) to 21 (black on white).
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
// Text of lesser importance (hints, paths, dates, section headers): the
// palette's text colour faded towards `background`, but never so far that
// it is hard to read (a contrast ratio of at least 4.5). Opaque.
[[nodiscard]] QColor secondaryTextColor(const QPalette &palette, const QColor &background);
// The same on the palette's window colour, which is what labels sit on.
[[nodiscard]] QColor secondaryTextColor(const QPalette &palette);
// The grey shown behind content that sits below the page, such as a list.
[[nodiscard]] QColor underPageBackground(const QPalette &palette);
// The empty track of a progress bar: the control background, unless that is
// too close to the window colour to be seen (as in dark palettes).
[[nodiscard]] QColor trackColor(const QPalette &palette);
// The hairlines between sidebar and page and under the category summary:
// the palette's mid tone, unless it is lost on the window colour.
[[nodiscard]] QColor separatorColor(const QPalette &palette);

// Keeps one colour of `widget`'s palette computed from the palette it would
// otherwise have (its parent's, or the application's), now and whenever
// that changes: a switch between light and dark recolours it.
void followPalette(QWidget *widget, QPalette::ColorRole role, std::function<QColor(const QPalette &)> color);

// A label's text in the secondary colour, following the palette.
void useSecondaryText(QWidget *label);

// Focus that came from the keyboard (Tab, Backtab), as opposed to a click or
// a window's activation: only this shows a focus ring.
[[nodiscard]] bool isKeyboardFocus(Qt::FocusReason reason);

// The colour of the ring that marks keyboard focus: the palette's highlight,
// darker on light backgrounds and lighter on dark ones as far as it takes
// to stand out (a contrast ratio of at least 3) against every one of
// `backgrounds`, the colours it is drawn on.
[[nodiscard]] QColor focusRingColor(const QPalette &palette, std::initializer_list<QColor> backgrounds);

// The ring that marks keyboard focus, just inside `rect`, on the palette's
// window colour; `radius` is the shape's own corner radius.
void drawFocusRing(QPainter &painter, const QRectF &rect, double radius, const QPalette &palette);
// The same in `color`, for shapes filled with a colour of their own.
void drawFocusRing(QPainter &painter, const QRectF &rect, double radius, const QColor &color);

enum class TextStyle { largeTitle, headline, subheadline, body, footnote, caption };
// Never smaller than the platform's small font.
[[nodiscard]] QFont font(TextStyle style);
// Digits of equal width, for sizes and dates that change while a run goes
// on: the same family, with the font's tabular figures where Qt can ask for
// them.
[[nodiscard]] QFont withTabularDigits(QFont font);

} // namespace UiStyle
