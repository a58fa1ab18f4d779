#pragma once
// The Files screen's one scrolling view over every shown file: group headers and tiles (or
// rows) painted by FileCellDelegate, only those in sight. The header of the group at the top
// stays pinned while its files scroll under it. A click on a file is taken as a single click
// only once the double-click interval has passed without a second one; a double click opens.

#include "Screens/Storage/Files/FileCellDelegate.h"
#include "Screens/Storage/Files/FilesViewModel.h"

#include <QListView>
#include <QTimer>

#include <functional>
#include <optional>

class FileBrowserModel;

class FileGridView : public QListView {
public:
    struct Actions {
        std::function<void(const ZovazozErar::FileEntry& file)> tap;
        std::function<void(const ZovazozErar::FileEntry& file)> open;
        std::function<void(const ZovazozErar::FileEntry& file, const QPoint& globalPosition)> menu;
        std::function<void(const std::string& key)> toggleGroup;
        std::function<void(const FilesPage::GroupHeader& header)> selectGroup;
        // The space bar; false when nothing is focused, so the key goes on.
        std::function<bool()> space;
    };

    FileGridView(FileBrowserModel* model, ThumbnailCache& cache, Actions actions, QWidget* parent = nullptr);
    void setForm(FileCellDelegate::Form form);
    FileCellDelegate::Form form() const { return delegate_->form(); }

    // The header row drawn pinned at the top, when the view has scrolled into a group.
    std::optional<int> pinnedHeader() const;
    // For tests: runs a single click that waits for the double-click interval now.
    void flushClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The row under a point of the viewport, the pinned header first.
    int rowAt(const QPoint& point) const;
    void clickHeader(int row, const QPoint& point);

    FileBrowserModel* model_;
    FileCellDelegate* delegate_;
    Actions actions_;
    QTimer clickTimer_;
    std::optional<ZovazozErar::FileEntry> pendingTap_;
};
