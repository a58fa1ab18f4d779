/*
 * Lays a scroll area and, once addBar is called, a selection bar under it into one gapless column
 * of `screen`. The section header is the first entry of the scrolled column, and a pick in it is
 * passed on to the caller's callback, if there is one.
 */
#include "Screens/Storage/Common/SelectionPage.h"

#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"

#include <QBoxLayout>
#include <QScrollArea>

SelectionPage::SelectionPage(QWidget* screen, const QString& title, int spacing,
                             std::function<void(AssistantFilter)> pickAssistant)
    : screen(screen), outer(new QVBoxLayout(screen)), scroll(new QScrollArea(screen)) {
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The stretch of 1 gives the scroll area the spare height, which holds the bar at the bottom.
    outer->addWidget(scroll, 1);
    page = scrollingPage(scroll, spacing);
    header = new SectionHeader(title, false, QString(), scroll->widget());
    header->onAssistantPicked = [pick = std::move(pickAssistant)](AssistantFilter filter) {
        if (pick) pick(filter);
    };
    page->addWidget(header);
}

SelectionBar* SelectionPage::addBar(const SelectionBar::Actions& actions) const {
    auto* barArea = new QWidget(screen);
    auto* barLayout = new QHBoxLayout(barArea);
    barLayout->setContentsMargins(16, 8, 16, 16);
    auto* bar = new SelectionBar(actions, barArea);
    barLayout->addWidget(bar);
    outer->addWidget(barArea);
    return bar;
}
