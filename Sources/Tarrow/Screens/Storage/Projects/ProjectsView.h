#pragma once
// The Projects screen's widget (see ProjectsViewModel): the header, the three cards, the
// sections of project rows with their bulk-remove buttons and the selection bar, updated in
// place (sections and rows keyed), so a rescan keeps open rows, ticks and the scroll position.
// Which rows are open is the screen's own state, lost when it goes: a row opened or closed
// tells the factory (`onStateChanged`), which builds the view model again.

#include "Screens/Storage/Projects/ProjectRowView.h"
#include "Screens/Storage/Projects/ProjectsViewModel.h"
#include "Screens/Storage/Common/SelectionBar.h"

#include "Kit/StorageHeader.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>

class InfoCard;
class QScrollArea;
class SectionHeader;

class ProjectsView : public QWidget {
public:
    struct Actions {
        std::function<void(const ZovazozErar::Project&)> markNotInUse;
        std::function<void(const ZovazozErar::Project&)> checkAgain;
        std::function<void(const ZovazozErar::Project&)> showAll;
        std::function<void(const ZovazozErar::Project&, bool on)> neverTouch;
        ItemRowView::Actions items;
        std::function<void(const std::set<std::string>& items)> remove; // a section's button
        SelectionBar::Actions bar;
        std::function<void(AssistantFilter)> pickAssistant;
    };
    explicit ProjectsView(Actions actions, QWidget* parent = nullptr);
    ~ProjectsView() override;
    void apply(const ProjectsViewModel& vm);
    void applyHeader(const StorageHeaderParts& parts);
    // The folders of the open rows.
    const std::set<std::string>& openProjects() const { return open_; }
    std::function<void()> onStateChanged;

    // For tests.
    ProjectRowView* row(const QString& section, const QString& folder) const;
    QPushButton* sectionButton(const QString& section) const;
    InfoCard* card(int index) const { return cards_[index]; }
    SelectionBar* bar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    class Section;
    void toggle(const std::string& folder);
    // The shown project of that folder; null once a rescan took it away.
    const ZovazozErar::Project* project(const std::string& folder) const;

    Actions actions_;
    std::set<std::string> open_;
    ProjectsViewModel vm_;
    QScrollArea* scroll_;
    SectionHeader* header_;
    InfoCard* cards_[3];
    std::unique_ptr<KeyedRows<Section>> sections_;
    SelectionBar* bar_;
};
