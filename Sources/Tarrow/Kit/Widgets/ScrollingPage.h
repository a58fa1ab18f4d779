#pragma once
// A screen laid out as one page that scrolls up and down: no frame, the page as wide as the
// view. Only a page that cannot be made as narrow as the view scrolls sideways, so that nothing
// on it is ever out of reach.

class QScrollArea;
class QVBoxLayout;

// Puts a page into `area` and returns its column: `spacing` between sections, 28 points
// around them.
QVBoxLayout* scrollingPage(QScrollArea* area, int spacing);
