#pragma once

class QWidget;

// Widgets that act as buttons without being QAbstractButtons (a label in the
// button look, a block that is one click target): screen readers learn of
// them as push buttons, named by their accessible name (a label's text when
// it has none) and described by their accessible description. Their Press
// action sends the widget Space, which each of them takes as a click.
// Mark a widget when it is made, before anything asks for its interface.
namespace AccessibleButton {

void mark(QWidget *widget);

} // namespace AccessibleButton
