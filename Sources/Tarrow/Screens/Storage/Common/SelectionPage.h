#pragma once
// The frame of a storage screen whose list the user ticks things in: a page that scrolls, led
// by the section header, above the selection bar, which stays at the bottom.

#include "Screens/Storage/Common/SelectionBar.h"

#include "Kit/StorageHeader.h"

#include <functional>

class QScrollArea;
class QVBoxLayout;
class SectionHeader;

struct SelectionPage {
    // Builds the page in `screen`, which has no layout yet. `spacing`: between the page's sections.
    SelectionPage(QWidget* screen, const QString& title, int spacing,
                  std::function<void(AssistantFilter)> pickAssistant);
    // Puts the bar under the page. Called once the screen's own widgets are in the page, so that
    // Tab reaches the bar after them.
    SelectionBar* addBar(const SelectionBar::Actions& actions) const;

    QWidget* screen;
    QVBoxLayout* outer; // the page, then the bar
    QScrollArea* scroll;
    QVBoxLayout* page; // the page's column, the header in it; the screen adds the rest
    SectionHeader* header;
};
