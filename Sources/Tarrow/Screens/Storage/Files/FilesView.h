#pragma once
// The storage screen "Files": every image, video and document of the shown scan, narrowed by
// the storage model's file filters and a search of its own, grouped by where they were found
// (largest group first) in one scrolling view of tiles or rows, with the selection bar along
// the bottom and the preview pane at the trailing edge. The search, the focused file, the
// collapsed groups and whether the preview shows are this screen's own and go with it; the
// filters, the view mode and the selection are the storage model's.

#include "Screens/Storage/Files/FileBrowserModel.h"

#include "Kit/StorageHeader.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>

class EmptyState;
class FileGridView;
class FileInspector;
class FileSelectionBar;
class QLineEdit;
class QMenu;
class QToolButton;
class SectionHeader;
class SegmentedPicker;
class StorageModel;
class ThumbnailCache;
class QuickLookWindow;
class ViewerSheet;

class FilesView : public QWidget {
public:
    struct Actions {
        std::function<void(const std::string& path)> open;   // in its default application
        std::function<void(const std::string& path)> reveal; // in the file manager
        std::function<void(AssistantFilter filter)> pickAssistant;
    };

    FilesView(StorageModel& storage, ThumbnailCache& cache, QWidget* filterBar, Actions actions,
              QWidget* parent = nullptr);

    // Builds the lists again from the storage model and this screen's own state.
    void refresh();
    void applyHeader(const StorageHeaderParts& parts);

    // What a click, a double click and the menu do (also for tests). The entry is taken by
    // value: a refresh replaces the list it may come from. Opening a picture or a video shows it
    // in the viewer, paging through the shown pictures; any other file opens in its application.
    void tap(ZovazozErar::FileEntry file);
    void open(ZovazozErar::FileEntry file);
    QMenu* menu(const ZovazozErar::FileEntry& file);
    // Opens quick look on the file, stepping through the shown files it can preview.
    void lookQuickly(const ZovazozErar::FileEntry& file);

    // For tests and screenshots.
    FileGridView* grid() const { return grid_; }
    FileInspector* inspector() const { return inspector_; }
    FileSelectionBar* selectionBar() const { return bar_; }
    QLineEdit* searchField() const { return search_; }
    const EmptyState* emptyState() const { return empty_; }
    QString subtitle() const;
    const std::optional<ZovazozErar::FileEntry>& focus() const { return focus_; }
    const std::optional<std::string>& quickLook() const { return quickLook_; }
    ViewerSheet* viewer() const;
    QuickLookWindow* quickLookWindow() const;

private:
    void toggleGroup(const std::string& key);
    void selectGroup(const FilesViewModel::GroupHeader& header);
    void setSelected(std::set<std::string> selected);

    StorageModel& storage_;
    ThumbnailCache& cache_;
    Actions actions_;
    FileBrowserModel model_;
    SectionHeader* header_;
    QLineEdit* search_;
    SegmentedPicker* mode_;
    QToolButton* preview_;
    FileGridView* grid_;
    EmptyState* empty_;
    FileSelectionBar* bar_;
    FileInspector* inspector_;
    QMenu* menu_ = nullptr;

    std::optional<ZovazozErar::FileEntry> focus_;
    std::set<std::string> closed_;
    std::optional<std::string> quickLook_;
    // The shown files and pictures of the last refresh.
    std::shared_ptr<const std::vector<ZovazozErar::FileEntry>> files_;
    std::vector<int> shown_;
    std::vector<FilesViewModel::FileGroup> groups_;
    QPointer<ViewerSheet> viewer_;
    QPointer<QuickLookWindow> quickLookWindow_;
};
