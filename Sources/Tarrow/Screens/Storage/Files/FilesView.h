#pragma once
// The storage screen "Files": every image, video and document of the shown scan, narrowed by
// the storage model's file filters and a search of its own, grouped by where they were found
// (largest group first) in one scrolling view of tiles or rows, with the selection bar along
// the bottom and the preview pane at the trailing edge. The search, the focused file and the
// collapsed groups are this screen's own (`state`, read into the view model's inputs); whether
// the preview shows and the open viewer and quick look go with it too. The filters, the view
// mode and the selection are the storage model's, changed through the actions; what it shows
// of a file's content comes from the model's previews.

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
class FilePreviews;
class FileSelectionBar;
class QLineEdit;
class QMenu;
class QToolButton;
class SectionHeader;
class SegmentedPicker;
class QuickLookWindow;
class ViewerSheet;

class FilesView : public QWidget {
public:
    struct Actions {
        std::function<void(const std::string& path)> open;   // in its default application
        std::function<void(const std::string& path)> reveal; // in the file manager
        std::function<void(AssistantFilter filter)> pickAssistant;
        std::function<void(FileViewMode mode)> chooseMode;
        std::function<void(std::set<std::string> selected)> select; // the whole file selection
        std::function<void(std::set<std::string> paths)> moveToTrash;
    };

    FilesView(FilePreviews& previews, QWidget* filterBar, Actions actions, QWidget* parent = nullptr);

    void apply(const FilesViewModel& vm);
    void applyHeader(const StorageHeaderParts& parts);
    const FilesViewModel::State& state() const { return state_; }
    // Called when the screen's own state changed; the factory builds again.
    std::function<void()> onStateChanged;

    // What a click, a double click and the menu do (also for tests). The entry is taken by
    // value: a new view model replaces the list it may come from. Opening a picture or a video
    // shows it in the viewer, paging through the shown pictures; any other file opens in its
    // application.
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
    const std::optional<ZovazozErar::FileEntry>& focus() const { return state_.focus; }
    const std::optional<std::string>& quickLook() const { return quickLook_; }
    ViewerSheet* viewer() const;
    QuickLookWindow* quickLookWindow() const;

private:
    void changeState(const std::function<void(FilesViewModel::State&)>& change);
    void toggleGroup(const std::string& key);
    void selectGroup(const FilesPage::GroupHeader& header);
    void select(std::set<std::string> selected);
    // The file list of the last view model; empty before the first scan.
    const std::vector<ZovazozErar::FileEntry>& files() const;

    FilePreviews& previews_;
    Actions actions_;
    FilesViewModel::State state_;
    FilesViewModel vm_;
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

    std::optional<std::string> quickLook_;
    QPointer<ViewerSheet> viewer_;
    QPointer<QuickLookWindow> quickLookWindow_;
};
