/*
 * Builds the pane's widgets once, then refills them from a single method, show(). It keeps the
 * current file, starts a thumbnail or text load only when the path has changed, and writes the
 * picture or lines, the facts and the button title. Both kinds of load report back by calling
 * show(file_) again; the path is then unchanged, so that second pass only redraws and starts
 * nothing new. The buttons and the double click read the kept file when they fire, so they act on
 * what is shown at that moment.
 */
#include "Screens/Storage/Files/FileInspector.h"

#include "Screens/Storage/Files/FilePainting.h"

#include "Kit/Fmt.h"
#include "Kit/ThumbnailSlot.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/FlowLayout.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Texts.h"

#include "Storage/FilePreviews.h"

#include "ZovazozErar/Format.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

using ZovazozErar::FileEntry;

namespace {

// The pane's width less the column's side margins: 300 - 2 * 16 = 268.
constexpr QSize pictureSize{268, 180};

// Plain text by default, so a file name holding something like "<b>" is shown as it is written.
QLabel* selectable(QFont font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString madeText(Instant when) {
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when.seconds * 1000));
    return QString::fromStdString(ZovazozErar::Format::date(when)) + QStringLiteral(", ") +
           Fmt::shortTime(date.time(), QLocale());
}

} // namespace

// The previews are kept by reference and asked again on later files, so they must outlive the
// pane.
FileInspector::FileInspector(FilePreviews& previews, Actions actions, QWidget* parent)
    : QWidget(parent), previews_(previews), actions_(std::move(actions)) {
    setFixedWidth(width);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    // Added first, this page has index 0 and the file's page index 1; show() switches by those
    // numbers.
    auto* empty = new QWidget(pages_);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(16, 60, 16, 16);
    auto* nothing = new QLabel(QStringLiteral("Nothing selected"), empty);
    nothing->setFont(Typography::headline());
    nothing->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(nothing);
    auto* click = new SecondaryLabel(QStringLiteral("Click a file to see it here."), Typography::body(), empty);
    click->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(click);
    emptyColumn->addStretch(1);
    pages_->addWidget(empty);

    auto* pane = new QWidget(pages_);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    picture_ = new QLabel(pane);
    picture_->setFixedSize(pictureSize);
    picture_->setToolTip(QStringLiteral("Double-click to view it larger"));
    // QLabel has no signal for a double click, so eventFilter() watches for it.
    picture_->installEventFilter(this);
    column->addWidget(picture_, 0, Qt::AlignHCenter);
    pictureHint_ = new SecondaryLabel(QStringLiteral("Double-click to view it larger."), Typography::caption(), pane);
    column->addWidget(pictureHint_);
    thumbnail_ = new ThumbnailSlot(previews.thumbnails(), QSizeF(pictureSize), this);
    // A finished thumbnail redraws through show(). If the focus has been cleared by then, file_ is
    // empty and the call merely stays on the empty page.
    connect(thumbnail_, &ThumbnailSlot::pictureChanged, this, [this] { show(file_); });
    lines_ = new QPlainTextEdit(pane);
    lines_->setReadOnly(true);
    QFont mono = Typography::caption();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    lines_->setFont(mono);
    lines_->setFixedHeight(180);
    lines_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    column->addWidget(lines_);
    name_ = selectable(Typography::headline(), pane);
    column->addWidget(name_);
    pill_ = new LevelPill(ZovazozErar::Level::safe, pane);
    column->addWidget(pill_);
    facts_ = selectable(Typography::callout(), pane);
    // Overrides the plain format set by selectable(), because show() writes an HTML table here.
    facts_->setTextFormat(Qt::RichText);
    column->addWidget(facts_);
    path_ = selectable(Typography::caption(), pane);
    column->addWidget(path_);
    // Three buttons wrap rather than cut their titles in the narrow pane.
    auto* buttons = new FlowLayout(8);
    open_ = new QPushButton(pane);
    // Pictures go to the view action and other files to open, with no fallback from one to the
    // other. The actions are tested first because calling an empty std::function throws.
    connect(open_, &QPushButton::clicked, this, [this] {
        if (!file_) return;
        if (ZovazozErar::isPicture(file_->kind)) {
            if (actions_.view) actions_.view(*file_);
        } else if (actions_.open) {
            actions_.open(file_->path);
        }
    });
    buttons->addWidget(open_);
    auto* look = new QPushButton(QStringLiteral("Quick Look"), pane);
    connect(look, &QPushButton::clicked, this, [this] {
        if (file_ && actions_.quickLook) actions_.quickLook(*file_);
    });
    buttons->addWidget(look);
    auto* reveal = new QPushButton(QStringLiteral("Show in File Manager"), pane);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (file_ && actions_.reveal) actions_.reveal(file_->path);
    });
    buttons->addWidget(reveal);
    column->addLayout(buttons);
    column->addStretch(1);
    pages_->addWidget(pane);
    show(std::nullopt);
}

void FileInspector::show(const std::optional<FileEntry>& file) {
    // Has to be worked out before file_ is overwritten. When a load calls show(file_), `file` is
    // file_ itself and the paths match, which is what keeps a redraw from starting another load.
    const bool moved = !file_ || !file || file_->path != file->path;
    // Stored before any load starts, since the callbacks below compare against file_ and redraw
    // from it.
    file_ = file;
    if (!file) {
        pages_->setCurrentIndex(0);
        return;
    }
    pages_->setCurrentIndex(1);
    const bool picture = ZovazozErar::isPicture(file->kind);
    if (moved) {
        if (picture) {
            // Drops the last text, so a text file focused after this picture starts with
            // "Reading…" and not with older lines.
            text_.reset();
            thumbnail_->show(file->path, file->kind == ZovazozErar::FileKind::video, devicePixelRatioF());
        } else {
            previews_.openingLines(this, file->path, [this, path = file->path](const QString& text) {
                // A read for a file no longer shown is dropped.
                if (!file_ || file_->path != path) return;
                text_ = text;
                show(file_);
            });
        }
    }
    picture_->setVisible(picture);
    pictureHint_->setVisible(picture);
    lines_->setVisible(!picture);
    if (picture) {
        // Sized in device pixels: at a ratio of 2 it is 536 by 360. With the ratio set on it as
        // well, the painting below still counts in 268 by 180 points.
        QPixmap drawn(pictureSize * devicePixelRatioF());
        drawn.setDevicePixelRatio(devicePixelRatioF());
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        FileCellViewModel cell = FileCellViewModel::build(*file, false, false, Instant{});
        // The slot may still hold the previous file's picture, so it is used only when the paths
        // agree; until then the kind's symbol is drawn.
        FilePainting::thumbnailBox(painter, QRectF(QPointF(0, 0), QSizeF(pictureSize)), cell.placeholderSymbol,
                                   thumbnail_->path() == cell.path ? thumbnail_->picture() : std::nullopt, this);
        painter.end();
        picture_->setPixmap(drawn);
    } else {
        // Only a missing text reads as "Reading…"; an empty text that has arrived leaves the box
        // blank.
        lines_->setPlainText(text_.value_or(QStringLiteral("Reading\u2026")));
    }
    name_->setText(QString::fromStdString(file->name));
    pill_->setLevel(file->level);
    // The value is escaped because the label is rich text: a project named "a<b" goes in as
    // "a&lt;b". Both markers are filled by one arg() call, so a "%1" inside a value is not taken
    // for a marker.
    const auto row = [](const QString& label, const QString& value) {
        return QStringLiteral(
                   "<tr><td style='color:gray; padding-right:12px; padding-bottom:6px'>%1</td><td>%2</td></tr>")
            .arg(label, value.toHtmlEscaped());
    };
    facts_->setText(QStringLiteral("<table>") +
                    row(QStringLiteral("Size"), QString::fromStdString(ZovazozErar::Format::bytes(file->bytes))) +
                    row(QStringLiteral("Made"), madeText(file->modified)) +
                    row(QStringLiteral("Project"), QString::fromStdString(file->project.value_or("\u2014"))) +
                    row(QStringLiteral("Where"), QString::fromStdString(file->source)) + QStringLiteral("</table>"));
    path_->setText(QString::fromStdString(file->path));
    open_->setText(file->kind == ZovazozErar::FileKind::video ? QStringLiteral("Play") : QStringLiteral("Open"));
}

// Returning true ends the event here; anything not handled goes on to QWidget.
bool FileInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picture_ && event->type() == QEvent::MouseButtonDblClick && file_ && actions_.view) {
        actions_.view(*file_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString FileInspector::previewText() const { return lines_->isVisible() || file_ ? lines_->toPlainText() : QString(); }

QString FileInspector::openTitle() const { return open_->text(); }
