/*
 * Flattens groups of files into list rows and serves each row's data on demand. setContent fixes
 * the rows, setMarks the selection, focus and time they are drawn with; data then builds cells and
 * headers into two caches, which both setters empty because the entries depend on all of that.
 * Only setContent resets the model; setMarks just signals changed data.
 */
#include "Screens/Storage/Files/FileBrowserModel.h"

FileBrowserModel::FileBrowserModel(QObject* parent) : QAbstractListModel(parent) {}

void FileBrowserModel::setContent(Content content) {
    // `files` is compared by pointer, so another list counts as a change even if its entries are
    // equal.
    if (content == content_) return;
    beginResetModel();
    cells_.clear();
    headers_.clear();
    content_ = std::move(content);
    rows_.clear();
    headerRows_.clear();
    for (size_t g = 0; g < content_.groups.size(); ++g) {
        const FilesPage::FileGroup& group = content_.groups[g];
        // With group 0 holding files 4 and 7 and a closed group 1, the rows become (0, -1), (0,
        // 4), (0, 7), (1, -1) and the header rows 0 and 3.
        headerRows_.push_back(static_cast<int>(rows_.size()));
        rows_.push_back({static_cast<int>(g), -1});
        if (content_.closed.contains(group.key)) continue;
        for (int file : group.files) rows_.push_back({static_cast<int>(g), file});
    }
    endResetModel();
}

void FileBrowserModel::setMarks(std::set<std::string> selected, std::optional<std::string> focus, Instant now) {
    selected_ = std::move(selected);
    focus_ = std::move(focus);
    now_ = now;
    cells_.clear();
    headers_.clear();
    if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
}

// The pointer leads into the content's file list, so it must not be kept across a setContent.
const ZovazozErar::FileEntry* FileBrowserModel::fileAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size() || rows_[static_cast<size_t>(row)].file < 0) return nullptr;
    return &(*content_.files)[static_cast<size_t>(rows_[static_cast<size_t>(row)].file)];
}

const FilesPage::FileGroup* FileBrowserModel::groupAt(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return nullptr;
    return &content_.groups[static_cast<size_t>(rows_[static_cast<size_t>(row)].group)];
}

bool FileBrowserModel::isHeader(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rows_.size() && rows_[static_cast<size_t>(row)].file < 0;
}

int FileBrowserModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FileBrowserModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    if (role == isHeaderRole) return isHeader(row);
    if (role == headerRole && isHeader(row)) return QVariant::fromValue(header(rows_[static_cast<size_t>(row)].group));
    if (role == cellRole) {
        if (const FileCellViewModel* built = cell(row)) return QVariant::fromValue(*built);
    }
    // The cell is tried first because groupAt answers for file rows too and would give them the
    // group's key.
    if (role == Qt::AccessibleTextRole) {
        if (const FileCellViewModel* built = cell(row)) return built->accessibleText;
        if (const FilesPage::FileGroup* group = groupAt(row)) return QString::fromStdString(group->key);
    }
    return {};
}

// The cache owns the result and may delete it at a later insert, so data copies it at once.
const FileCellViewModel* FileBrowserModel::cell(int row) const {
    if (const FileCellViewModel* built = cells_.object(row)) return built;
    const ZovazozErar::FileEntry* file = fileAt(row);
    if (!file) return nullptr;
    auto* built = new FileCellViewModel(
        FileCellViewModel::build(*file, selected_.contains(file->path), focus_ == file->path, now_));
    cells_.insert(row, built);
    return built;
}

// Inserting into a std::map leaves its other entries in place, so the reference holds until a
// setter clears the map.
const FilesPage::GroupHeader& FileBrowserModel::header(int group) const {
    auto found = headers_.find(group);
    if (found == headers_.end()) {
        const FilesPage::FileGroup& shown = content_.groups[static_cast<size_t>(group)];
        found = headers_
                    .emplace(group, FilesPage::groupHeader(shown, *content_.files, selected_,
                                                           content_.closed.contains(shown.key)))
                    .first;
    }
    return found->second;
}
