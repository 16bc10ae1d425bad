#pragma once

class ResultsListView;
class Sidebar;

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
//   <date>", with the two buttons as Button children, named by the table and
//   pressed by their Press action exactly as a click presses them; a header
//   row is a ListItem named by its group's label.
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

} // namespace Accessibility
