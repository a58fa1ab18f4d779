/*
 * Lays out the Files screen and routes what the user does in it. A change to the search, the focus
 * or the collapsed groups goes through changeState, which edits state_ and calls onStateChanged; a
 * selection change leaves as a whole new set through actions_.select. The grid, bar and inspector
 * follow when apply receives the next view model, which it keeps in vm_ for later clicks to work
 * from. The viewer and the quick look window are made on demand and held by QPointer, so they read
 * as null once deleted.
 */
#include "Screens/Storage/Files/FilesView.h"

#include "Screens/Storage/Files/FileGridView.h"
#include "Screens/Storage/Files/FileInspector.h"
#include "Screens/Storage/Files/FileSelectionBar.h"
#include "Screens/Storage/Files/QuickLookWindow.h"
#include "Screens/Storage/Files/ViewerSheet.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include "Storage/FilePreviews.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using ZovazozErar::FileEntry;

FilesView::FilesView(FilePreviews& previews, QWidget* filterBar, Actions actions, QWidget* parent)
    : QWidget(parent), previews_(previews), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* main = new QWidget(this);
    main->setMinimumWidth(460);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QWidget(main);
    auto* headerColumn = new QVBoxLayout(top);
    headerColumn->setContentsMargins(24, 20, 24, 8);
    headerColumn->setSpacing(10);
    header_ = new SectionHeader(QStringLiteral("Files"), false, QString(), top);
    header_->onAssistantPicked = [this](AssistantFilter filter) {
        if (actions_.pickAssistant) actions_.pickAssistant(filter);
    };
    headerColumn->addWidget(header_);
    // The browser's own tools get a row of their own: beside the header they squeezed its
    // title, assistant picker and subtitle into a narrow column once the preview pane showed.
    auto* toolRow = new QHBoxLayout;
    search_ = new QLineEdit(top);
    search_->setPlaceholderText(QStringLiteral("Search files"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(200);
    // Each edit of the text, including the clear button's, goes into the state at once and asks
    // for a new view model.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        changeState([&text](FilesViewModel::State& state) { state.search = text; });
    });
    toolRow->addWidget(search_);
    toolRow->addStretch(1);
    mode_ = new SegmentedPicker({QStringLiteral("Grid"), QStringLiteral("List")}, 120, top);
    mode_->setToolTip(QStringLiteral("Show as a grid or a list"));
    mode_->setAccessibleName(QStringLiteral("View"));
    // Index 0 is the grid and 1 the list, in the order of the titles above; apply sets the index
    // by the same rule.
    connect(mode_, &SegmentedPicker::chosen, this, [this](int index) {
        if (actions_.chooseMode) actions_.chooseMode(index == 0 ? FileViewMode::grid : FileViewMode::list);
    });
    toolRow->addWidget(mode_);
    preview_ = new QToolButton(top);
    preview_->setText(QStringLiteral("Preview"));
    preview_->setToolTip(QStringLiteral("Show or hide the preview"));
    preview_->setCheckable(true);
    // Checked before toggled is connected, so the handler below does not run for it; the pane and
    // its edge start out shown, which matches.
    preview_->setChecked(true);
    toolRow->addWidget(preview_);
    headerColumn->addLayout(toolRow);
    if (filterBar) headerColumn->addWidget(filterBar);
    column->addWidget(top);

    FileGridView::Actions grid;
    grid.tap = [this](const FileEntry& file) { tap(file); };
    grid.open = [this](const FileEntry& file) { open(file); };
    // popup returns at once, so the menu has to outlive this call; menu_ keeps it until the next
    // one is asked for.
    grid.menu = [this](const FileEntry& file, const QPoint& at) { menu(file)->popup(at); };
    grid.toggleGroup = [this](const std::string& key) { toggleGroup(key); };
    grid.selectGroup = [this](const FilesPage::GroupHeader& header) { selectGroup(header); };
    // Space closes a visible quick look, else opens one on the focused file. The result is false
    // only when there is neither a visible window nor a focused file.
    grid.space = [this] {
        if (quickLookWindow_ && quickLookWindow_->isVisible()) {
            quickLookWindow_->close();
            return true;
        }
        if (!state_.focus) return false;
        lookQuickly(*state_.focus);
        return true;
    };
    grid_ = new FileGridView(&model_, previews.thumbnails(), std::move(grid), main);
    column->addWidget(grid_, 1);
    empty_ = new EmptyState(main);
    column->addWidget(empty_, 1);

    FileSelectionBar::Actions barActions;
    // Takes out only the paths it is given, so selected files that the filters hide stay selected:
    // with a, b and c selected and only a and b shown, c remains.
    barActions.clear = [this](const std::set<std::string>& paths) {
        std::set<std::string> selected = vm_.selected;
        for (const std::string& path : paths) selected.erase(path);
        select(std::move(selected));
    };
    barActions.moveToTrash = [this](const std::set<std::string>& paths) {
        if (actions_.moveToTrash) actions_.moveToTrash(paths);
    };
    barActions.selectAll = [this](const std::vector<std::string>& paths) {
        std::set<std::string> selected = vm_.selected;
        selected.insert(paths.begin(), paths.end());
        select(std::move(selected));
    };
    bar_ = new FileSelectionBar(std::move(barActions), main);
    auto* barHolder = new QVBoxLayout;
    barHolder->setContentsMargins(16, 16, 16, 16);
    barHolder->addWidget(bar_);
    column->addLayout(barHolder);
    row->addWidget(main, 1);

    QFrame* inspectorEdge = divider(this, Qt::Vertical);
    row->addWidget(inspectorEdge);
    FileInspector::Actions inspect;
    inspect.view = [this](const FileEntry& file) { open(file); };
    inspect.quickLook = [this](const FileEntry& file) { lookQuickly(file); };
    inspect.open = actions_.open;
    inspect.reveal = actions_.reveal;
    inspector_ = new FileInspector(previews, std::move(inspect), this);
    row->addWidget(inspector_);
    // The divider goes with the pane, or a stray line would stay at the window's edge.
    connect(preview_, &QToolButton::toggled, this, [inspectorEdge, this](bool on) {
        inspectorEdge->setVisible(on);
        inspector_->setVisible(on);
    });
}

void FilesView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

QString FilesView::subtitle() const { return header_->subtitle(); }

ViewerSheet* FilesView::viewer() const { return viewer_; }

QuickLookWindow* FilesView::quickLookWindow() const { return quickLookWindow_; }

// A view model from before the first scan is dropped whole, so vm_ and the widgets keep what they
// had. Otherwise vm_ is replaced first, because files() and the selection handlers read from it.
void FilesView::apply(const FilesViewModel& vm) {
    if (!vm.scanned) return;
    vm_ = vm;
    header_->setSubtitle(vm.subtitle);
    mode_->setIndex(vm.grid ? 0 : 1);
    if ((grid_->form() == FileCellDelegate::Form::tile) != vm.grid)
        grid_->setForm(vm.grid ? FileCellDelegate::Form::tile : FileCellDelegate::Form::row);
    model_.setContent({vm.files, vm.groups, vm.closed});
    model_.setMarks(vm.selected, vm.focus ? std::optional(vm.focus->path) : std::nullopt, vm.now);
    // Exactly one of the grid and the empty state is visible; both have the same stretch in the
    // column, so one takes the other's place.
    grid_->setVisible(!vm.shown.empty());
    empty_->setVisible(vm.shown.empty());
    empty_->setTexts(vm.empty.symbol, vm.empty.title, vm.empty.description);
    bar_->apply(vm.bar);
    inspector_->show(vm.focus);
    // An open viewer gets the new selection too, which is how a toggle made in it comes back to
    // it.
    if (viewer_) viewer_->setSelection(vm.selected);
}

// The static empty list gives the reference something lasting to point at when vm_ holds no files.
const std::vector<FileEntry>& FilesView::files() const {
    static const std::vector<FileEntry> none;
    return vm_.files ? *vm_.files : none;
}

// The change is complete before the callback runs, so a listener that builds from state() sees the
// new values.
void FilesView::changeState(const std::function<void(FilesViewModel::State&)>& change) {
    change(state_);
    if (onStateChanged) onStateChanged();
}

void FilesView::select(std::set<std::string> selected) {
    if (actions_.select) actions_.select(std::move(selected)); // the model's change shows here
}

// A click flips the file's place in the selection: erase returns 0 for a path that was not there,
// and the path is then inserted. A file that may not be selected skips this and only takes the
// focus.
void FilesView::tap(FileEntry file) {
    if (FilesPage::isSelectable(file)) {
        std::set<std::string> selected = vm_.selected;
        if (!selected.erase(file.path)) selected.insert(file.path);
        select(std::move(selected));
    }
    changeState([&file](FilesViewModel::State& state) { state.focus = file; });
}

// Focuses the file first, whatever its kind. That may bring in a new view model through the
// callback, so the list of pictures is taken from vm_ only afterwards.
void FilesView::open(FileEntry file) {
    changeState([&file](FilesViewModel::State& state) { state.focus = file; });
    if (!ZovazozErar::isPicture(file.kind)) {
        if (actions_.open) actions_.open(file.path);
        return;
    }
    std::vector<FileEntry> pictures = FilesPage::pictures(files(), vm_.groups);
    // The focused file may be hidden by the filters; it is then the one picture to show.
    if (std::find(pictures.begin(), pictures.end(), file) == pictures.end()) pictures = {file};
    // Worked out while the list is still here; it is moved into the viewer below.
    const int index = FilesPage::pictureIndex(pictures, file);
    // At most one viewer exists: an earlier one goes before the next is made. Deleting is harmless
    // when the pointer is already null.
    delete viewer_;
    ViewerSheet::Actions viewing;
    viewing.reveal = actions_.reveal;
    // Flips one path in the whole selection, as tap does, but leaves the focus alone.
    viewing.toggle = [this](const std::string& path) {
        std::set<std::string> selected = vm_.selected;
        if (!selected.erase(path)) selected.insert(path);
        select(std::move(selected));
    };
    viewer_ = new ViewerSheet(previews_, {std::move(pictures), index}, std::move(viewing), this);
    viewer_->setSelection(vm_.selected);
    // Closing deletes the viewer, after which viewer_ is null and apply skips it.
    viewer_->setAttribute(Qt::WA_DeleteOnClose);
    viewer_->open();
}

// Looks the file up by path alone, so a focused entry kept from an earlier scan is still found if
// its other fields have changed. A file that is not among the shown previewable ones is shown by
// itself, at index 0.
void FilesView::lookQuickly(const FileEntry& file) {
    std::vector<FileEntry> files = FilesPage::previewable(this->files(), vm_.groups);
    auto at = std::find_if(files.begin(), files.end(), [&](const FileEntry& each) { return each.path == file.path; });
    if (at == files.end()) {
        files = {file};
        at = files.begin();
    }
    // The iterator points into the list, so it becomes an index before the list is moved away.
    const int index = static_cast<int>(at - files.begin());
    if (!quickLookWindow_ || !quickLookWindow_->isVisible()) { // a closed one is on its way out
        // The window reports its current path through the callback, and quickLook() answers with
        // it. A window that is still visible is reused and only given the new list.
        quickLookWindow_ = new QuickLookWindow(
            previews_, [this](const std::optional<std::string>& path) { quickLook_ = path; }, this);
    }
    quickLookWindow_->look(std::move(files), index);
    quickLookWindow_->show();
    quickLookWindow_->activateWindow();
}

// Flips the group: a key that erase does not find was open, and is added to the closed ones.
void FilesView::toggleGroup(const std::string& key) {
    changeState([&key](FilesViewModel::State& state) {
        if (!state.closed.erase(key)) state.closed.insert(key);
    });
}

// Starts from the whole selection, so other groups keep theirs. With one of three selectable files
// selected, allSelected is false and all three end up selected; the next click, with allSelected
// true, takes out those three.
void FilesView::selectGroup(const FilesPage::GroupHeader& header) {
    std::set<std::string> selected = vm_.selected;
    for (const std::string& path : header.selectable) {
        if (header.allSelected) selected.erase(path);
        else selected.insert(path);
    }
    select(std::move(selected));
}

// The view owns the menu, and the returned pointer holds only until the next call, which deletes
// it. The entries capture a copy of the file, as the list it came from may be replaced while the
// menu is open.
QMenu* FilesView::menu(const FileEntry& file) {
    delete menu_;
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Open"), this, [this, file] { open(file); });
    menu_->addAction(QStringLiteral("Quick Look"), this, [this, file] { lookQuickly(file); });
    menu_->addAction(QStringLiteral("Show in File Manager"), this, [this, file] {
        if (actions_.reveal) actions_.reveal(file.path);
    });
    if (FilesPage::isSelectable(file)) {
        menu_->addSeparator();
        // Acts on this one file, whatever else is selected.
        menu_->addAction(QStringLiteral("Move to Trash\u2026"), this, [this, file] {
            if (actions_.moveToTrash) actions_.moveToTrash({file.path});
        });
    }
    return menu_;
}
