/*
 * Shows the projects page and carries clicks back out through Actions. Data flows down: apply
 * stores the view model, fills the cards and the bar, and hands the sections to keyed rows, where
 * a Section holds Lines and a Line holds a ProjectRowView. Clicks flow up: a Line knows its
 * project by folder and looks it up in the stored view model at the moment of the click. Toggling
 * a row only changes open_ and calls onStateChanged; the row opens on screen when apply runs with
 * a view model that says so.
 */
#include "Screens/Storage/Projects/ProjectsView.h"

#include "Screens/Storage/Common/SelectionPage.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Divider.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace ZovazozErar;

// One section: its heading with the bulk-remove button and the level key, then its rows,
// each followed by a divider.
class ProjectsView::Section : public QWidget {
public:
    Section(ProjectsView* screen, QWidget* parent) : QWidget(parent), screen_(screen) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* heading = new QHBoxLayout;
        heading->setSpacing(10);
        title_ = new QLabel(this);
        title_->setTextFormat(Qt::PlainText);
        title_->setFont(Typography::headline());
        heading->addWidget(title_, 0, Qt::AlignBaseline);
        button_ = new QPushButton(this);
        button_->setFont(Typography::caption());
        // removal_ is replaced by each apply, so the click sends the ids of the section as last
        // shown, and an empty set sends nothing.
        connect(button_, &QPushButton::clicked, this, [this] {
            if (screen_->actions_.remove && !removal_.empty()) screen_->actions_.remove(removal_);
        });
        heading->addWidget(button_, 0, Qt::AlignBaseline);
        heading->addStretch();
        auto* key = new LevelKey(this);
        key->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); // every section's key at the right edge
        heading->addWidget(key, 0, Qt::AlignBaseline);
        column->addLayout(heading);
        // The column's count at this point is the index right after the heading, which is where
        // the rows begin.
        rows_ = std::make_unique<KeyedRows<Line>>(column, column->count());
    }

    void apply(const ProjectsViewModel::Section& section, int64_t largest) {
        title_->setText(section.title);
        button_->setVisible(section.action.has_value());
        button_->setText(section.action.value_or(QString()));
        removal_ = section.removal;
        rows_->show(
            section.entries,
            [](const ProjectsViewModel::Entry& entry) { return QString::fromStdString(entry.project.folder); },
            [this] { return new Line(screen_, this); },
            [largest](Line& line, const ProjectsViewModel::Entry& entry) {
                // Set on each update because the constructor leaves it empty; the click handlers
                // read it, and without this they would look up an empty folder.
                line.folder = entry.project.folder;
                line.row->apply(entry.row, entry.itemRows, largest, entry.isOpen);
            });
    }

    ProjectRowView* row(const QString& folder) const {
        Line* line = rows_->find(folder);
        return line ? line->row : nullptr;
    }
    QPushButton* button() const { return button_; }

private:
    // A project row and its divider.
    struct Line : public QWidget {
        Line(ProjectsView* screen, QWidget* parent) : QWidget(parent) {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            ProjectRowView::Actions actions;
            // Wraps an action so that it receives the project as it is at the click, not as it was
            // when the line was made. If a rescan has removed the folder, the click does nothing.
            const auto withProject = [this, screen](auto action) {
                return [this, screen, action] {
                    if (const Project* project = screen->project(folder)) action(*project);
                };
            };
            actions.toggle = [this, screen] { screen->toggle(folder); };
            actions.markNotInUse = withProject([screen](const Project& p) {
                if (screen->actions_.markNotInUse) screen->actions_.markNotInUse(p);
            });
            actions.checkAgain = withProject([screen](const Project& p) {
                if (screen->actions_.checkAgain) screen->actions_.checkAgain(p);
            });
            actions.showAll = withProject([screen](const Project& p) {
                if (screen->actions_.showAll) screen->actions_.showAll(p);
            });
            // Written out because withProject makes functions without arguments, and this one has
            // to pass the checkbox state on.
            actions.neverTouch = [this, screen](bool on) {
                if (const Project* p = screen->project(folder); p && screen->actions_.neverTouch)
                    screen->actions_.neverTouch(*p, on);
            };
            actions.items = screen->actions_.items;
            row = new ProjectRowView(std::move(actions), this);
            column->addWidget(row);
            column->addWidget(divider(this));
        }
        std::string folder;
        ProjectRowView* row;
    };

    ProjectsView* screen_;
    QLabel* title_;
    QPushButton* button_;
    std::set<std::string> removal_;
    std::unique_ptr<KeyedRows<Line>> rows_;
};

ProjectsView::ProjectsView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    const SelectionPage frame(this, QStringLiteral("Projects"), 20, actions_.pickAssistant);
    scroll_ = frame.scroll;
    header_ = frame.header;
    QVBoxLayout* page = frame.page;
    QWidget* content = scroll_->widget();
    auto* cards = new QHBoxLayout;
    cards->setSpacing(14);
    cards_[0] = new InfoCard(QStringLiteral("Projects"), QString(), QString(), std::nullopt, nullptr, content);
    cards_[1] = new InfoCard(QStringLiteral("Used by projects"), QString(), QString(), std::nullopt, nullptr, content);
    cards_[2] =
        new InfoCard(QStringLiteral("Can be removed"), QString(), QString(), Theme::Token::accent, nullptr, content);
    for (InfoCard* card : cards_) cards->addWidget(card, 1);
    page->addLayout(cards);
    // Sections go in after the cards; the stretch added next stays below them and takes up the
    // spare height.
    sections_ = std::make_unique<KeyedRows<Section>>(page, page->count());
    page->addStretch();
    bar_ = frame.addBar(actions_.bar);
}

ProjectsView::~ProjectsView() = default;

void ProjectsView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

void ProjectsView::apply(const ProjectsViewModel& vm) {
    // Stored before the rows are refreshed, since project() answers from vm_. open_ is not
    // touched, so its folders carry over to the next view model.
    vm_ = vm;
    header_->setSubtitle(vm.subtitle);
    const ProjectsViewModel::Card* cards[] = {&vm.projects, &vm.used, &vm.removable};
    for (int i = 0; i < 3; ++i) cards_[i]->setTexts(cards[i]->value, cards[i]->note);
    bar_->apply(vm.bar);
    const int64_t largest = vm.largest;
    QWidget* content = scroll_->widget();
    sections_->show(
        vm.sections, [](const ProjectsViewModel::Section& section) { return section.id; },
        [this, content] { return new Section(this, content); },
        [largest](Section& view, const ProjectsViewModel::Section& section) { view.apply(section, largest); });
}

void ProjectsView::toggle(const std::string& folder) {
    // erase returns how many it removed, so one call both tests and closes: an open folder goes
    // out, and 0 means it was closed and is added.
    if (!open_.erase(folder)) open_.insert(folder);
    if (onStateChanged) onStateChanged();
}

// Searches the sections in order and returns the first match. The pointer leads into vm_, so it
// must not be kept beyond the next apply, which overwrites vm_.
const Project* ProjectsView::project(const std::string& folder) const {
    for (const auto& section : vm_.sections)
        for (const auto& entry : section.entries)
            if (entry.project.folder == folder) return &entry.project;
    return nullptr;
}

// Takes the section's id, not its title; null when either the section or the folder is not shown.
ProjectRowView* ProjectsView::row(const QString& section, const QString& folder) const {
    Section* found = sections_->find(section);
    return found ? found->row(folder) : nullptr;
}

QPushButton* ProjectsView::sectionButton(const QString& section) const {
    Section* found = sections_->find(section);
    return found ? found->button() : nullptr;
}
