#pragma once
// The focus ring of a widget whose own painting can't carry it: a list whose rows cover it and
// whose current row may lie out of view, or a standard widget the style draws no focus for.
// The ring is drawn by a widget laid over it, shown while it holds the focus.

class QWidget;

// Rings `widget` (a scrolling area: its view) in the accent while it holds the focus.
void ringWhileFocused(QWidget* widget);
// The same while the focus it holds came from the keyboard (Tab, a shortcut, the app's own
// choice), not from a click: a page clicked to scroll it by keys shows no ring round the whole
// of it, as in a browser.
void ringWhileKeyboardFocused(QWidget* widget);
