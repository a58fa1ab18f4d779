#pragma once
// The large sheet in which the user looks at the shown pictures one at a time: paging with the
// buttons or the arrow keys (no wrap-around), marking the shown file for clean-up, revealing it
// in the file manager. The picture stage shows the file; a video is paused before the sheet
// pages on or closes. The only state it changes elsewhere is the storage model's file
// selection, through `toggle`; the selection it shows is the one last set.

#include "Screens/Storage/Files/PictureStage.h"

#include "ZovazozErar/ScanModel.h"

#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

class LevelPill;
class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class FilePreviews;

// What the browser opens the viewer with: the pictures to page through, in display order, and
// the position of the one shown first. `files` is never empty and `index` lies within it.
struct ViewerItem {
    std::vector<ZovazozErar::FileEntry> files;
    int index = 0;
};

class ViewerSheet : public QDialog {
public:
    struct Actions {
        std::function<void(const std::string& path)> reveal; // in the file manager
        std::function<void(const std::string& path)> toggle; // in the file selection
    };

    ViewerSheet(FilePreviews& previews, ViewerItem item, Actions actions, QWidget* parent = nullptr);

    // The file selection, for the Select button.
    void setSelection(std::set<std::string> selected);

    // Moves the shown position by `amount`, kept within the list.
    void step(int amount);
    void done(int result) override;

    // For tests and screenshots.
    int index() const { return item_.index; }
    PictureStage* stage() const { return stage_; }
    QString caption() const;
    QAbstractButton* previousButton() const;
    QAbstractButton* nextButton() const;
    QPushButton* selectButton() const { return select_; }

private:
    const ZovazozErar::FileEntry& shown() const { return item_.files[item_.index]; }
    void showFile();
    void showHeader();
    void toggleSelection();

    ViewerItem item_;
    Actions actions_;
    std::set<std::string> selected_;
    QLabel* name_;
    QLabel* caption_;
    LevelPill* pill_;
    QToolButton* previous_;
    QToolButton* next_;
    QPushButton* select_;
    PictureStage* stage_;
};
