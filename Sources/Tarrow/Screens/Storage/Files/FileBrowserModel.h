#pragma once
// The rows of the Files screen's one scrolling view: for each group a header row, then (unless
// the group is collapsed) a row per file. The rows hold positions in the scan's file list;
// a file's texts and marks (FileCellViewModel) are made only when a row is drawn, so twenty
// thousand files cost no work until they scroll into sight. A change of selection or focus
// only repaints; a change of the shown files or the collapsed groups lays the rows out anew.

#include "Screens/Storage/Files/FileCellViewModel.h"
#include "Screens/Storage/Files/FilesViewModel.h"

#include <QAbstractListModel>
#include <QCache>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(FilesPage::GroupHeader)

class FileBrowserModel : public QAbstractListModel {
public:
    static constexpr int cellRole = Qt::UserRole + 1;     // FileCellViewModel, on file rows
    static constexpr int headerRole = Qt::UserRole + 2;   // FilesPage::GroupHeader, on header rows
    static constexpr int isHeaderRole = Qt::UserRole + 3; // bool, cheap: for measuring rows

    struct Content {
        std::shared_ptr<const std::vector<ZovazozErar::FileEntry>> files; // the shown scan's
        std::vector<FilesPage::FileGroup> groups;
        std::set<std::string> closed; // keys of collapsed groups
        bool operator==(const Content&) const = default;
    };

    explicit FileBrowserModel(QObject* parent = nullptr);

    // Lays the rows out again only when the files, the groups or the collapsed ones changed.
    void setContent(Content content);
    // Repaints every row when the selection or the focus changed.
    void setMarks(std::set<std::string> selected, std::optional<std::string> focus, Instant now);

    // The file of a row, or none on a header row.
    const ZovazozErar::FileEntry* fileAt(int row) const;
    // The group a row belongs to (its header or one of its files).
    const FilesPage::FileGroup* groupAt(int row) const;
    // The header row of each shown group, in order.
    const std::vector<int>& headerRows() const { return headerRows_; }
    bool isHeader(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        int group;
        int file; // position in the scan's files; -1 on a header row
    };

    // The cells of the rows drawn lately: a scrolled frame repaints mostly the same files, and
    // their texts (dates and sizes in the user's locale) are worth making once.
    mutable QCache<int, FileCellViewModel> cells_{2'000};
    const FileCellViewModel* cell(int row) const;
    // The headers of the groups drawn since the marks or the content last changed: each counts
    // its group's files, which a frame would otherwise do again for every header it shows.
    mutable std::map<int, FilesPage::GroupHeader> headers_;
    const FilesPage::GroupHeader& header(int group) const;

    Content content_;
    std::vector<Row> rows_;
    std::vector<int> headerRows_;
    std::set<std::string> selected_;
    std::optional<std::string> focus_;
    Instant now_;
};
