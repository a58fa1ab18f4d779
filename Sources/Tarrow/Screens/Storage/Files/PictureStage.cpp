/*
 * Paints a still picture or a failure mark itself, and lays a video pane or a spinner over its
 * backdrop for the other states. showFile sets path_ and starts the work; state_ decides what is
 * seen and is changed through setState, which keeps the child widgets in step with it. A picture
 * is either found in the thumbnail cache at once or announced later by the cache's signals, which
 * pictureArrived matches against path_. A video needs makePlayer first, then a held file that has
 * to stay open for as long as the player reads it.
 */
#include "Screens/Storage/Files/PictureStage.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Spinner.h"

#include "Storage/FilePreviews.h"

#include <QAudioOutput>
#include <QBoxLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVideoWidget>

namespace {

constexpr int padding = 12;
const QColor backdrop(0, 0, 0, 217); // black at 0.85

} // namespace

PictureStage::PictureStage(FilePreviews& previews, QWidget* parent) : QWidget(parent), previews_(previews) {
    spinner_ = new Spinner(28, this);
    // The signals name just a path, so results this stage did not ask for can come in too;
    // pictureArrived sorts them out.
    ThumbnailCache* cache = &previews_.thumbnails();
    connect(cache, &ThumbnailCache::loaded, this, [this](const std::string& path) { pictureArrived(path, true); });
    connect(cache, &ThumbnailCache::failed, this, [this](const std::string& path) { pictureArrived(path, false); });
}

void PictureStage::showFile(const std::string& path, bool video) {
    pause();
    path_ = path;
    picture_ = QPixmap();
    // The player lets go of its source before playing_ is reset, because the source is the file
    // held there. The other order would close the file under the player.
    if (player_) player_->setSource(QUrl());
    playing_.reset();
    if (video) {
        makePlayer();
        std::optional<HeldFile> file = previews_.hold(path);
        if (!file) {
            setState(State::failed);
            return;
        }
        // The held file moves into the member before its URL is taken, so what the player reads
        // lives on after this call.
        playing_.emplace(std::move(*file));
        player_->setSource(playing_->url());
        player_->play();
        setState(State::video);
        return;
    }
    // The box, ratio and fit must match the request in pictureArrived, or the retry there would
    // ask for a different picture from the one started here.
    if (std::optional<QPixmap> found =
            previews_.thumbnails().image(path, false, QSizeF(decodeBox), devicePixelRatioF(), ThumbnailFit::whole)) {
        picture_ = *found;
        setState(State::picture);
    } else {
        setState(State::loading);
    }
}

void PictureStage::pause() {
    if (player_) player_->pause();
}

void PictureStage::pictureArrived(const std::string& path, bool made) {
    // Only a stage still waiting for this very path takes the result. One that comes after a
    // switch to a video, or once the picture is up, changes nothing.
    if (state_ != State::loading || path != path_) return;
    if (!made) {
        setState(State::failed);
        return;
    }
    // Another size of the same file may have arrived; asking again finds or keeps waiting.
    if (std::optional<QPixmap> found =
            previews_.thumbnails().image(path, false, QSizeF(decodeBox), devicePixelRatioF(), ThumbnailFit::whole)) {
        picture_ = *found;
        setState(State::picture);
    }
}

void PictureStage::setState(State state) {
    state_ = state;
    spinner_->setVisible(state == State::loading);
    // The pane does not exist until the first video has been shown.
    if (videoPane_) videoPane_->setVisible(state == State::video);
    update();
}

void PictureStage::makePlayer() {
    // One player and its pane serve every later video; a second call must not build and connect
    // them again.
    if (player_) return;
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(new QAudioOutput(player_));
    videoPane_ = new QWidget(this);
    auto* column = new QVBoxLayout(videoPane_);
    column->setContentsMargins(padding, padding, padding, padding);
    video_ = new QVideoWidget(videoPane_);
    column->addWidget(video_, 1);
    auto* controls = new QHBoxLayout;
    play_ = new QToolButton(videoPane_);
    play_->setAccessibleName(QStringLiteral("Play"));
    play_->setFocusPolicy(Qt::NoFocus);
    position_ = new QSlider(Qt::Horizontal, videoPane_);
    position_->setFocusPolicy(Qt::NoFocus); // the arrow keys page the sheet
    controls->addWidget(play_);
    controls->addWidget(position_, 1);
    column->addLayout(controls);
    player_->setVideoOutput(video_);
    // The stage may have had its last resize before the pane existed, so the pane takes its size
    // here and from resizeEvent afterwards.
    videoPane_->setGeometry(rect());

    const auto showPlaying = [this] {
        const bool playing = player_->playbackState() == QMediaPlayer::PlayingState;
        play_->setIcon(
            Painting::symbol(playing ? QStringLiteral("pause") : QStringLiteral("play"), Qt::white, 16, this));
        play_->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    };
    // The signal tells of changes only, so the first icon is set by hand.
    showPlaying();
    connect(player_, &QMediaPlayer::playbackStateChanged, this, showPlaying);
    connect(play_, &QToolButton::clicked, this, [this] {
        if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
        else player_->play();
    });
    // Qt counts in milliseconds, so a 90 second video gives the slider a range of 0 to 90000 and
    // its values are player positions as they stand.
    connect(player_, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { position_->setRange(0, static_cast<int>(duration)); });
    connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 at) {
        // While the user drags the handle, the player's own progress must not pull it back.
        if (!position_->isSliderDown()) position_->setValue(static_cast<int>(at));
    });
    // sliderMoved comes from dragging, not from setValue, so the progress updates above do not
    // turn into seeks.
    connect(position_, &QSlider::sliderMoved, player_, [this](int at) { player_->setPosition(at); });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] {
        if (state_ == State::video) setState(State::failed);
    });
}

void PictureStage::resizeEvent(QResizeEvent*) {
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
    if (videoPane_) videoPane_->setGeometry(rect());
}

void PictureStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backdrop);
    const QRect area = rect().adjusted(padding, padding, -padding, -padding);
    if (state_ == State::picture && !picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The size in points, not pixels: a pixmap 1600 pixels wide at a ratio of 2 counts as 800
        // wide.
        const QSizeF natural = picture_.deviceIndependentSize();
        // In an area of 1076 by 576, a picture of 1600 by 1200 is drawn at 768 by 576. One of 400
        // by 300 would grow to 768 by 576 as well, so it keeps its natural size. Comparing widths
        // is enough, as the proportions are kept.
        QSizeF fitted = natural.scaled(area.size(), Qt::KeepAspectRatio);
        if (fitted.width() > natural.width()) fitted = natural; // a small picture is not blown up
        const QRectF target(area.x() + (area.width() - fitted.width()) / 2,
                            area.y() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.drawPixmap(target, picture_, QRectF(picture_.rect()));
    } else if (state_ == State::failed) {
        const QColor faint(255, 255, 255, 150);
        const QPixmap mark = Painting::symbol(QStringLiteral("exclamationmark-triangle-fill"), faint, 40, this);
        // The 40 point mark ends at the centre line and the text starts 12 points below it, at top
        // + 52.
        const int top = area.center().y() - 40;
        painter.drawPixmap(QPointF(area.center().x() - 20, top), mark);
        painter.setPen(faint);
        painter.setFont(Typography::headline());
        painter.drawText(QRect(area.x(), top + 52, area.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Can\u2019t show this file"));
    }
}
