#pragma once
// A screen laid out as one page that scrolls up and down: no frame, the page as wide as the
// view. Only a page that cannot be made as narrow as the view scrolls sideways, so that nothing
// on it is ever out of reach.

class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;

// Puts a page into `area` and returns its column: `spacing` between sections, 28 points
// around them. The area meets the keyboard as `scrollsByKeyboard` says.
QVBoxLayout* scrollingPage(QScrollArea* area, int spacing);

// How every scrolling area of the app meets the keyboard. An area with controls in it is no
// stop of its own: Tab, Shift+Tab and a window's first focus go on to its controls (or past
// them), and the page keys a control leaves alone scroll the area. An area without any (release
// notes, a column of cards) is a stop while it has something to scroll, ringed in the accent,
// its arrow and page keys scrolling it. A click on an area takes the focus without a ring, so
// that its keys scroll it, as in a browser; an area that shows all it holds takes none. A control
// the keyboard (or the app) gives the focus to is scrolled into view, however it was reached.
void scrollsByKeyboard(QAbstractScrollArea* area);
