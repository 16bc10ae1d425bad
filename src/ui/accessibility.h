#pragma once

#include <QString>

class ResultsListView;
class Sidebar;
class SidebarRow;
class QWidget;

// How the sidebar and the results list present themselves to assistive tools
// such as screen readers. Qt's own interfaces see neither the sidebar as a
// list nor the buttons the results rows paint, so the program gives its own:
//
// - the sidebar is a List whose children are its rows, each a ListItem named
//   "<title>, <size>" as shown (the welcome row by its text), Selected when
//   highlighted, Focused when the keyboard is on it, with a Press action that
//   chooses it as a click does;
// - the results list is a List with one child per row: an item row is a
//   ListItem named by the item's name and described as "<name>, <size>,
//   <date>", with the two buttons as Button children, each named with its
//   row's item, and pressed by their Press action exactly as a click presses
//   them; a header row is a ListItem named by its group's label;
// - a progress bar is a ProgressBar with a value (0 to 100, in percent);
// - the main window is a Window, not a plain container.
//
// Names are read when asked, from what the rows show, so they follow a run.
namespace Accessibility {

// Registers the program's interfaces with Qt. Called by the widgets that
// need them before anything can ask; installs once per process.
void install();

// Tell assistive tools that the focus moved inside the widget, to its
// current row (or the current row's current button).
void notifyFocus(Sidebar *sidebar);
void notifyFocus(ResultsListView *list);

// Tell assistive tools that the sidebar's highlight moved away from `before`
// (none at first) to the row highlighted now.
void notifySelection(Sidebar *sidebar, SidebarRow *before);

// The names of a row's buttons: a listener moving down the list hears which
// item each one acts on, not "Move to Trash" over and over. Anything else
// that offers to move or show an item names it the same way.
[[nodiscard]] QString trashButtonName(const QString &itemName);
[[nodiscard]] QString revealButtonName(const QString &itemName);

// Has screen readers read `text` out as news, without moving the focus.
// Qt's bridge to the desktop's accessibility bus drops Alert events, but
// passes on a Notification that comes into view, which screen readers
// present: each announcement is such a notification in `source`'s window,
// invisible and out of the way of the mouse and the keyboard. The last few
// are kept, so a reader that asks for the text late still gets its own.
void announce(QWidget *source, const QString &text);

} // namespace Accessibility
