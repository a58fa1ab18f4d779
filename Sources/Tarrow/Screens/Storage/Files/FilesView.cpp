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

#include "Storage/StorageModel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using ZovazozErar::FileEntry;

namespace {

FileFilters filtersOf(const StorageModel& storage) {
    return {storage.kindFilter(), storage.statusFilter(), storage.olderThanDays(), storage.projectFilter(),
            storage.sourceFilter()};
}

} // namespace

FilesView::FilesView(StorageModel& storage, ThumbnailCache& cache, QWidget* filterBar, Actions actions, QWidget* parent)
    : QWidget(parent), storage_(storage), cache_(cache), actions_(std::move(actions)) {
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
    connect(search_, &QLineEdit::textChanged, this, &FilesView::refresh);
    toolRow->addWidget(search_);
    toolRow->addStretch(1);
    mode_ = new SegmentedPicker({QStringLiteral("Grid"), QStringLiteral("List")}, 120, top);
    mode_->setToolTip(QStringLiteral("Show as a grid or a list"));
    mode_->setAccessibleName(QStringLiteral("View"));
    connect(mode_, &SegmentedPicker::chosen, this,
            [this](int index) { storage_.setFileViewMode(index == 0 ? FileViewMode::grid : FileViewMode::list); });
    toolRow->addWidget(mode_);
    preview_ = new QToolButton(top);
    preview_->setText(QStringLiteral("Preview"));
    preview_->setToolTip(QStringLiteral("Show or hide the preview"));
    preview_->setCheckable(true);
    preview_->setChecked(true);
    toolRow->addWidget(preview_);
    headerColumn->addLayout(toolRow);
    if (filterBar) headerColumn->addWidget(filterBar);
    column->addWidget(top);

    FileGridView::Actions grid;
    grid.tap = [this](const FileEntry& file) { tap(file); };
    grid.open = [this](const FileEntry& file) { open(file); };
    grid.menu = [this](const FileEntry& file, const QPoint& at) { menu(file)->popup(at); };
    grid.toggleGroup = [this](const std::string& key) { toggleGroup(key); };
    grid.selectGroup = [this](const FilesViewModel::GroupHeader& header) { selectGroup(header); };
    grid.space = [this] {
        if (quickLookWindow_ && quickLookWindow_->isVisible()) {
            quickLookWindow_->close();
            return true;
        }
        if (!focus_) return false;
        lookQuickly(*focus_);
        return true;
    };
    grid_ = new FileGridView(&model_, cache, std::move(grid), main);
    column->addWidget(grid_, 1);
    empty_ = new EmptyState(main);
    column->addWidget(empty_, 1);

    FileSelectionBar::Actions barActions;
    barActions.clear = [this](const std::set<std::string>& paths) {
        std::set<std::string> selected = storage_.selectedFiles();
        for (const std::string& path : paths) selected.erase(path);
        setSelected(std::move(selected));
    };
    barActions.moveToTrash = [this](const std::set<std::string>& paths) { storage_.requestCleanup({}, paths); };
    barActions.selectAll = [this](const std::vector<std::string>& paths) {
        std::set<std::string> selected = storage_.selectedFiles();
        selected.insert(paths.begin(), paths.end());
        setSelected(std::move(selected));
    };
    bar_ = new FileSelectionBar(std::move(barActions), main);
    auto* barHolder = new QVBoxLayout;
    barHolder->setContentsMargins(16, 16, 16, 16);
    barHolder->addWidget(bar_);
    column->addLayout(barHolder);
    row->addWidget(main, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    row->addWidget(divider);
    FileInspector::Actions inspect;
    inspect.view = [this](const FileEntry& file) { open(file); };
    inspect.quickLook = [this](const FileEntry& file) { lookQuickly(file); };
    inspect.open = actions_.open;
    inspect.reveal = actions_.reveal;
    inspector_ = new FileInspector(cache, std::move(inspect), this);
    row->addWidget(inspector_);
    connect(preview_, &QToolButton::toggled, this, [divider, this](bool on) {
        divider->setVisible(on);
        inspector_->setVisible(on);
    });
}

void FilesView::applyHeader(const StorageHeaderParts& parts) { header_->setStorageParts(parts); }

QString FilesView::subtitle() const { return header_->subtitle(); }

ViewerSheet* FilesView::viewer() const { return viewer_; }

QuickLookWindow* FilesView::quickLookWindow() const { return quickLookWindow_; }

void FilesView::refresh() {
    const std::optional<ZovazozErar::Scan> scan = storage_.shownScan();
    if (!scan) return;
    const Instant now = storage_.now();
    files_ = std::make_shared<const std::vector<FileEntry>>(scan->files);
    shown_ = FilesViewModel::filtered(*files_, filtersOf(storage_), search_->text(), now);
    header_->setSubtitle(FilesViewModel::headerLine(storage_.agents(), *files_, shown_));
    const bool grid = storage_.fileViewMode() == FileViewMode::grid;
    mode_->setIndex(grid ? 0 : 1);
    if ((grid_->form() == FileCellDelegate::Form::tile) != grid)
        grid_->setForm(grid ? FileCellDelegate::Form::tile : FileCellDelegate::Form::row);
    groups_ = FilesViewModel::grouped(*files_, shown_);
    model_.setContent({files_, groups_, closed_});
    model_.setMarks(storage_.selectedFiles(), focus_ ? std::optional(focus_->path) : std::nullopt, now);
    grid_->setVisible(!shown_.empty());
    empty_->setVisible(shown_.empty());
    // With no files at all there is nothing for the filters to match: say what would be here.
    if (files_->empty())
        empty_->setTexts(QStringLiteral("photo"), QStringLiteral("No files yet"),
                         QStringLiteral("Files lists the images, videos and documents that the assistants made or "
                                        "saved. None have turned up yet."));
    else
        empty_->setTexts(QStringLiteral("filter-circle"), QStringLiteral("No files match"),
                         QStringLiteral("Change the filters to see more."));
    bar_->apply(FilesViewModel::selectionBar(*files_, shown_, storage_.selectedFiles()));
    inspector_->show(focus_);
}

void FilesView::setSelected(std::set<std::string> selected) { storage_.setSelectedFiles(std::move(selected)); }

void FilesView::tap(FileEntry file) {
    focus_ = file;
    if (FilesViewModel::isSelectable(file)) {
        std::set<std::string> selected = storage_.selectedFiles();
        if (!selected.erase(file.path)) selected.insert(file.path);
        setSelected(std::move(selected)); // the model's change refreshes the screen
    }
    refresh();
}

void FilesView::open(FileEntry file) {
    focus_ = file;
    refresh();
    if (!ZovazozErar::isPicture(file.kind)) {
        if (actions_.open) actions_.open(file.path);
        return;
    }
    std::vector<FileEntry> pictures = FilesViewModel::pictures(*files_, groups_);
    // The focused file may be hidden by the filters; it is then the one picture to show.
    if (std::find(pictures.begin(), pictures.end(), file) == pictures.end()) pictures = {file};
    const int index = FilesViewModel::pictureIndex(pictures, file);
    delete viewer_;
    viewer_ = new ViewerSheet(storage_, cache_, {std::move(pictures), index}, actions_.reveal, this);
    viewer_->setAttribute(Qt::WA_DeleteOnClose);
    viewer_->open();
}

void FilesView::lookQuickly(const FileEntry& file) {
    std::vector<FileEntry> files = FilesViewModel::previewable(*files_, groups_);
    auto at = std::find_if(files.begin(), files.end(), [&](const FileEntry& each) { return each.path == file.path; });
    if (at == files.end()) {
        files = {file};
        at = files.begin();
    }
    const int index = static_cast<int>(at - files.begin());
    if (!quickLookWindow_ || !quickLookWindow_->isVisible()) { // a closed one is on its way out
        quickLookWindow_ = new QuickLookWindow(
            cache_, [this](const std::optional<std::string>& path) { quickLook_ = path; }, this);
    }
    quickLookWindow_->look(std::move(files), index);
    quickLookWindow_->show();
    quickLookWindow_->activateWindow();
}

void FilesView::toggleGroup(const std::string& key) {
    if (!closed_.erase(key)) closed_.insert(key);
    refresh();
}

void FilesView::selectGroup(const FilesViewModel::GroupHeader& header) {
    std::set<std::string> selected = storage_.selectedFiles();
    for (const std::string& path : header.selectable) {
        if (header.allSelected) selected.erase(path);
        else selected.insert(path);
    }
    setSelected(std::move(selected));
}

QMenu* FilesView::menu(const FileEntry& file) {
    delete menu_;
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Open"), this, [this, file] { open(file); });
    menu_->addAction(QStringLiteral("Preview"), this, [this, file] { lookQuickly(file); });
    menu_->addAction(QStringLiteral("Show in File Manager"), this, [this, file] {
        if (actions_.reveal) actions_.reveal(file.path);
    });
    if (FilesViewModel::isSelectable(file)) {
        menu_->addSeparator();
        menu_->addAction(QStringLiteral("Move to Trash\u2026"), this,
                         [this, file] { storage_.requestCleanup({}, {file.path}); });
    }
    return menu_;
}
