#pragma once
// The Storage screen's widget: the header, the level key, one section per group of item rows
// and the selection bar, updated in place (rows keyed by item id), so a rescan keeps the
// ticks, the scroll position and every row the new scan still has.

#include "Screens/Storage/Common/ItemRowView.h"
#include "Screens/Storage/Common/SelectionBar.h"
#include "Screens/Storage/Overview/StorageListViewModel.h"

#include "Kit/StorageHeader.h"
#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;
class SectionHeader;

class StorageListView : public QWidget {
public:
    struct Actions {
        ItemRowView::Actions row;
        SelectionBar::Actions bar;
        std::function<void(AssistantFilter)> pickAssistant;
    };

    explicit StorageListView(Actions actions, QWidget* parent = nullptr);
    ~StorageListView() override;
    void apply(const StorageListViewModel& vm);
    // The header's rescan progress and assistant picker, which change more often than the rest.
    void applyHeader(const StorageHeaderParts& parts);

    // For tests.
    ItemRowView* row(const QString& id) const;
    QScrollArea* scrollArea() const { return scroll_; }
    SelectionBar* bar() const { return bar_; }
    SectionHeader* header() const { return header_; }
    QStringList sectionTitles() const;

private:
    class Section;

    Actions actions_;
    QScrollArea* scroll_;
    SectionHeader* header_;
    std::unique_ptr<KeyedRows<Section>> sections_;
    SelectionBar* bar_;
};
