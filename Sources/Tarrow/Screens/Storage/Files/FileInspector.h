#pragma once
// The preview pane of the Files screen, 300 wide: the focused file's thumbnail (a picture) or
// its opening lines (anything else), its name, level, facts and path, and "Open" (or "Play"),
// "Quick Look" and "Show in File Manager". The previews read the opening lines off the GUI
// thread; a read that finishes after the focus moved on is dropped, and the previous file's
// lines stay until the new ones arrive.

#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <QWidget>

#include <functional>
#include <optional>

class FilePreviews;
class LevelPill;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ThumbnailSlot;

class FileInspector : public QWidget {
public:
    struct Actions {
        std::function<void(const ZovazozErar::FileEntry& file)> view;      // a picture, larger
        std::function<void(const ZovazozErar::FileEntry& file)> quickLook; // the quick preview
        std::function<void(const std::string& path)> open;                 // in its default application
        std::function<void(const std::string& path)> reveal;               // in the file manager
    };

    static constexpr int width = 300;

    FileInspector(FilePreviews& previews, Actions actions, QWidget* parent = nullptr);
    void show(const std::optional<ZovazozErar::FileEntry>& file);

    // For tests.
    QString previewText() const;
    QString openTitle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FilePreviews& previews_;
    Actions actions_;
    std::optional<ZovazozErar::FileEntry> file_;
    std::optional<QString> text_;
    QStackedWidget* pages_;
    QLabel* picture_;
    ThumbnailSlot* thumbnail_;
    QLabel* pictureHint_;
    QPlainTextEdit* lines_;
    QLabel* name_;
    LevelPill* pill_;
    QLabel* facts_;
    QLabel* path_;
    QPushButton* open_;
};
