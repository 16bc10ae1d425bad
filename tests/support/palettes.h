#pragma once

#include <QPalette>
#include <QString>

// The palettes the window is checked and photographed in: the style's own
// light one, and a dark one as dark desktop themes set it.
namespace Palettes {

[[nodiscard]] QPalette light();
[[nodiscard]] QPalette dark();
// "light" or "dark".
[[nodiscard]] QPalette named(const QString &name);

} // namespace Palettes
