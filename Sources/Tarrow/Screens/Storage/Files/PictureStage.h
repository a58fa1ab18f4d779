#pragma once
// The dark stage on which the viewer and quick look show one picture or video. A still image is
// decoded whole on the thumbnail workers and drawn fitted, with a spinner while it is on its
// way and a placeholder when it cannot be decoded; a result for a file no longer shown is
// ignored. A video plays in Qt Multimedia's player (made when the first video is shown) with a
// play button and a position slider under it. The player is handed the video held open by the
// bytes of its path, so a name that is not UTF-8 plays that file and no other.

#include "Storage/HeldFile.h"

#include <QWidget>

#include <optional>
#include <string>

class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;
class FilePreviews;
class Spinner;

class PictureStage : public QWidget {
public:
    enum class State { loading, picture, failed, video };

    // The box pictures are decoded to fit, in points: large enough for a full-screen sheet.
    static constexpr QSize decodeBox{1600, 1200};

    explicit PictureStage(FilePreviews& previews, QWidget* parent = nullptr);

    // Shows the file at `path` from now on; a video starts playing at once.
    void showFile(const std::string& path, bool video);
    // Pauses the video, if one plays.
    void pause();

    State state() const { return state_; }
    QMediaPlayer* player() const { return player_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void setState(State state);
    void pictureArrived(const std::string& path, bool made);
    void makePlayer();

    FilePreviews& previews_;
    std::string path_;
    std::optional<HeldFile> playing_; // the video the player reads, open while it is its source
    State state_ = State::loading;
    QPixmap picture_;
    Spinner* spinner_;
    QWidget* videoPane_ = nullptr;
    QVideoWidget* video_ = nullptr;
    QToolButton* play_ = nullptr;
    QSlider* position_ = nullptr;
    QMediaPlayer* player_ = nullptr;
};
