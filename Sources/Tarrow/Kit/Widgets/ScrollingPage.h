#pragma once
// A screen laid out as one page that scrolls up and down: no frame, never sideways, the page
// as wide as the view.

class QScrollArea;
class QVBoxLayout;

// Puts a page into `area` and returns its column: `spacing` between sections, 28 points
// around them.
QVBoxLayout* scrollingPage(QScrollArea* area, int spacing);
