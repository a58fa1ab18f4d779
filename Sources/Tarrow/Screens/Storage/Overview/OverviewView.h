#pragma once
// The storage Overview's widget (see OverviewViewModel), updated in place; its buttons report
// what the user asks for and the screen that holds it hands that to the storage model.

#include "Screens/Storage/Overview/OverviewViewModel.h"

#include "Kit/StorageHeader.h"
#include "Kit/Widgets/KeyedRows.h"

#include <QScrollArea>

#include <functional>
#include <memory>
#include <set>
#include <string>

class Banner;
class InfoCard;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SectionHeader;
class StackedBar;

class OverviewView : public QScrollArea {
public:
    struct Actions {
        std::function<void()> goThrough;                                 // check every item to review
        std::function<void(const std::set<std::string>& items)> cleanUp; // every safe item
        std::function<void()> chooseInProjects;
        std::function<void()> chooseInStorage;
        std::function<void(AssistantFilter)> pickAssistant;
    };

    explicit OverviewView(Actions actions, QWidget* parent = nullptr);
    ~OverviewView() override;
    void apply(const OverviewViewModel& vm);
    // The header's rescan progress and assistant picker, which change more often than the rest.
    void applyHeader(const StorageHeaderParts& parts);
    const OverviewViewModel& viewModel() const { return vm_; }

    // For tests.
    SectionHeader* header() const { return header_; }
    QPushButton* goThroughButton() const { return goThrough_; }
    QPushButton* cleanUpButton() const { return cleanUp_; }
    InfoCard* card(int index) const;
    QStringList lineTitles() const;

private:
    class Line;

    Actions actions_;
    OverviewViewModel vm_;
    SectionHeader* header_;
    QVBoxLayout* warningSlot_;
    Banner* warning_ = nullptr;
    std::optional<OverviewViewModel::Banner> shownWarning_;
    InfoCard* cards_[3];
    QPushButton* goThrough_;
    StackedBar* levels_;
    std::unique_ptr<KeyedRows<Line>> lines_;
    QLabel* nothing_;
    QLabel* partial_;
    QPushButton* cleanUp_;
};
