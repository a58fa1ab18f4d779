/*
 * Paints tiles, rows, group headers and their parts straight onto the caller's painter, working
 * out each position from the bounds passed in. Boxes, clipped pictures and select marks take a
 * detour: madeOnce() draws them into a cached pixmap and copyAt() copies that to the screen, so
 * scrolling mostly repeats copies. The cache keys carry the colours and pixel ratio in use, which
 * is how a changed palette or screen gets fresh pixmaps without any clearing. The pixmaps and the
 * icon table belong to the GUI thread, so painting has to stay there.
 */
#include "Screens/Storage/Files/FilePainting.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/Painting.h"

#include <QHash>

#include <functional>

#include <algorithm>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

using Mark = FileCellViewModel::Mark;
using Outline = FileCellViewModel::Outline;

namespace {

constexpr double corner = 10;
constexpr int tileGap = 4;
constexpr int markInset = 6;
constexpr int tileIcon = 64;
constexpr int rowIcon = 22;

// tileSize() measures with the same fonts that tile() draws with; change them here and both stay
// in step.
QFont nameFont() { return Typography::caption(); }
QFont captionFont() { return Typography::system(10); }
QFont badgeFont() { return Typography::system(10, QFont::DemiBold); }

QColor paint(const Theme::Paint& paint, const QWidget* widget) { return Painting::resolve(paint, widget); }
QColor secondary(double opacity, const QWidget* widget) {
    return paint(Theme::Paint(Theme::Token::secondary, opacity), widget);
}
QColor windowBackground(double opacity, const QWidget* widget) {
    QColor color = widget->palette().window().color();
    color.setAlphaF(float(opacity));
    return color;
}

// A symbol in a colour; made once per name, colour, size and pixel ratio.
QPixmap symbol(const QString& name, const QColor& color, int size, const QWidget* widget) {
    // Whatever changes the look is in the key. White at size 12 and ratio 2 gives
    // "file-symbol:checkmark:4294967295:12:2", and another colour gets an entry of its own.
    const QString key = QStringLiteral("file-symbol:%1:%2:%3:%4")
                            .arg(name)
                            .arg(color.rgba())
                            .arg(size)
                            .arg(widget->devicePixelRatioF());
    QPixmap pixmap;
    // QPixmapCache drops entries when it is full, so a miss can come at any time and the symbol is
    // simply made again.
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = Painting::symbol(name, color, size, widget);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Only the centre of `bounds` counts, so a rectangle of no size will do. A size of 28 in a 160 by
// 108 area at the origin is drawn from (66, 40).
void drawCentred(QPainter& painter, const QRectF& bounds, const QPixmap& pixmap, double size) {
    painter.drawPixmap(QRectF(bounds.center() - QPointF(size / 2, size / 2), QSizeF(size, size)), pixmap,
                       QRectF(pixmap.rect()));
}

// Tall shapes are drawn from pixmaps made once: filling or stroking a rounded box, or drawing
// a picture clipped to one, goes through Qt's span blending, which hands anything over about a
// hundred lines to worker threads and waits for them. On a busy machine that waiting costs the
// frame more than the drawing; a plain pixmap is copied on the GUI thread.
// Copies a pixmap made by madeOnce at a whole pixel, without antialiasing, so Qt blits it.
void copyAt(QPainter& painter, const QPointF& at, const QPixmap& pixmap) {
    // The save and restore give the caller its smoothing back, so only this copy goes without. The
    // position is rounded: a box at x 10.4 is copied to 10.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(at.toPoint(), pixmap);
    painter.restore();
}

// Returns the pixmap for `key`, running `draw` only on a miss. The size and pixel ratio are added
// to the key here; anything else the drawing depends on must be in the caller's key, or a stale
// look is returned. `draw` works in points from (0, 0), not at the place on screen, and runs
// before this returns, so it may capture locals by reference.
QPixmap madeOnce(const QString& key, QSizeF size, const QWidget* widget, const std::function<void(QPainter&)>& draw) {
    const qreal ratio = widget->devicePixelRatioF();
    const QString fullKey = key + QStringLiteral(":%1x%2@%3").arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(fullKey, &pixmap)) return pixmap;
    // At a ratio of 1.5 a 160 by 108 box gets 240 by 162 pixels.
    pixmap = QPixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the corners outside a rounded shape are never
    // drawn over.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter);
    painter.end();
    // The pixmap is returned whether or not the cache takes it, so a refused entry costs time but
    // not the picture.
    QPixmapCache::insert(fullKey, pixmap);
    return pixmap;
}

// A rounded box filled with `color`, or outlined `width` wide when `width` is above 0.
void roundedBox(QPainter& painter, const QRectF& box, double radius, const QColor& color, double width,
                const QWidget* widget) {
    const QString key = QStringLiteral("file-box:%1:%2:%3").arg(radius).arg(color.rgba()).arg(width);
    const QSizeF size = box.size();
    copyAt(painter, box.topLeft(), madeOnce(key, size, widget, [&](QPainter& on) {
               const QRectF inside(QPointF(0, 0), size);
               if (width <= 0) {
                   on.fillPath(Painting::rounded(inside, radius), color);
                   return;
               }
               on.setPen(QPen(color, width));
               // A pen covers half its width on each side of the path, so the path moves in by
               // that half. For a width of 3 on a 160 wide box it runs from 1.5 to 158.5 and the
               // line's outer edge meets the box. The radius shrinks alike, from 10 to 8.5, which
               // keeps the outer curve at 10.
               on.drawPath(Painting::rounded(inside.adjusted(width / 2, width / 2, -width / 2, -width / 2),
                                             radius - width / 2));
           }));
}

// Measures with the font already set on the painter, so callers set the font first. `alignment` is
// the horizontal part only. The width is cut to a whole number, which errs towards eliding sooner.
void elided(QPainter& painter, const QRectF& bounds, const QString& text, Qt::TextElideMode mode, int alignment) {
    painter.drawText(bounds, alignment | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text, mode, int(bounds.width())));
}

void playBadge(QPainter& painter, const QRectF& area, const QWidget* widget) {
    constexpr int size = 28;
    // The dark copy is 32 wide under a white one of 28, leaving a rim of 2 all round that sets the
    // badge off from a light picture.
    drawCentred(painter, area, symbol(QStringLiteral("play-circle-fill"), QColor(0, 0, 0, 84), size + 4, widget),
                size + 4);
    drawCentred(painter, area, symbol(QStringLiteral("play-circle-fill"), QColor(255, 255, 255, 230), size, widget),
                size);
}

// Leaves its own font and pen on the painter; tile() sets both again before it writes the name.
// The light colour is used whatever the window's palette, under text that is always white.
void openSessionBadge(QPainter& painter, const QRectF& area) {
    const QString text = QStringLiteral("Open session");
    painter.setFont(badgeFont());
    const QFontMetricsF metrics(badgeFont());
    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 2);
    const QRectF badge(QPointF(area.left() + markInset, area.bottom() - markInset - size.height()), size);
    painter.fillPath(Painting::capsule(badge), Theme::color(Theme::Token::leftover, Appearance::light));
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace

namespace FilePainting {

// With a name line of 14 and a caption line of 13 the height is 108 + 4 + 14 + 4 + 13 = 143.
QSize tileSize() {
    return {tilePicture.width(), tilePicture.height() + tileGap + QFontMetrics(nameFont()).height() + tileGap +
                                     QFontMetrics(captionFont()).height()};
}

QPixmap fileIcon(const QString& fileType, const QString& fallbackSymbol, int size, const QWidget* widget) {
    // Unlike QPixmapCache this table never drops an entry, so an icon is looked up in the theme
    // once per key for the life of the program.
    static QHash<QString, QPixmap> made;
    const QColor fallbackColor = paint(Theme::Token::blue, widget);
    const qreal ratio = widget->devicePixelRatioF();
    const QString key = fileType + QLatin1Char(':') + fallbackSymbol + QLatin1Char(':') + QString::number(size) +
                        QLatin1Char(':') + QString::number(ratio) + QLatin1Char(':') +
                        QString::number(fallbackColor.rgba());
    if (const auto found = made.constFind(key); found != made.cend()) return *found;
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForName(fileType);
    // Tries the type's own icon, then its generic one; if the theme has neither, the icon is null
    // and the coloured symbol takes its place. A pixmap from the theme can be smaller than asked
    // for, and drawCentred() stretches it to size.
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    const QPixmap pixmap =
        icon.isNull() ? symbol(fallbackSymbol, fallbackColor, size, widget) : icon.pixmap(QSize(size, size), ratio);
    made.insert(key, pixmap);
    return pixmap;
}

// Fits as many cells of at least 174 as it can, then shares the width among them, up to 194 each.
// A view of 1050 gives 6 cells of 175. One of 800 gives 4, whose share of 200 is held to 194,
// leaving 24 over. A view of 100 still counts one column, which also avoids dividing by zero, and
// its cell stays 174 wide.
int gridCellWidth(int width) {
    // Each cell carries the gap after its tile, so `columns` cells fill the width exactly.
    const int columns = std::max(1, width / (columnMinimum + gridGap));
    return std::clamp(width / columns, columnMinimum + gridGap, columnMaximum + gridGap);
}

QRectF groupHeaderButton(const QRectF& bounds, const FilesPage::GroupHeader& header) {
    if (!header.select) return {};
    const QFontMetricsF metrics(Typography::callout());
    // Leaves 10 beside the title on each side and 4 above and below. In bounds 600 wide, a title
    // of 80 makes a button from 496 to 596.
    const QSizeF size(metrics.horizontalAdvance(*header.select) + 20, metrics.height() + 8);
    return {QPointF(bounds.right() - 4 - size.width(), bounds.center().y() - size.height() / 2), size};
}

void groupHeader(QPainter& painter, const QRectF& bounds, const FilesPage::GroupHeader& header, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The header can be pinned over files scrolling beneath it, so its background has to be
    // painted first.
    painter.fillRect(bounds, widget->palette().window());
    const QRectF inner = bounds.adjusted(4, 8, -4, -8);
    // The chevron points down while the group is open.
    const QPixmap chevron = symbol(QStringLiteral("chevron-right"), secondary(1, widget), 12, widget);
    const QPointF centre(inner.left() + 8, inner.center().y());
    painter.save();
    // Moving the origin to the chevron's centre makes the rotation turn it in place. The inner
    // restore undoes both before the text is laid out.
    painter.translate(centre);
    if (!header.closed) painter.rotate(90);
    painter.drawPixmap(QRectF(-6, -6, 12, 12), chevron, QRectF(chevron.rect()));
    painter.restore();

    const QRectF button = groupHeaderButton(bounds, header);
    const double textLeft = inner.left() + 16 + 10;
    // The text ends 10 short of the button, or at the inner edge when there is none, so a long key
    // is elided and does not run under the button.
    const double textRight = button.isEmpty() ? inner.right() : button.left() - 10;
    QFont title = Typography::body();
    title.setWeight(QFont::DemiBold);
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF captionMetrics(Typography::caption());
    // Centres the two lines and the 1 between them as one block: with heights 17 and 13 the block
    // is 31, so in a header whose middle is at 24 it starts at 8.5.
    const double top = inner.center().y() - (titleMetrics.height() + 1 + captionMetrics.height()) / 2;
    painter.setFont(title);
    painter.setPen(widget->palette().windowText().color());
    elided(painter, QRectF(textLeft, top, textRight - textLeft, titleMetrics.height()), header.key, Qt::ElideRight,
           Qt::AlignLeft);
    painter.setFont(Typography::caption());
    painter.setPen(secondary(1, widget));
    elided(painter, QRectF(textLeft, top + titleMetrics.height() + 1, textRight - textLeft, captionMetrics.height()),
           header.subtitle, Qt::ElideRight, Qt::AlignLeft);

    if (!button.isEmpty()) {
        painter.setPen(QPen(secondary(0.35, widget), 1));
        painter.setBrush(widget->palette().button());
        // Half a point in, so the outline of width 1 stays within the button's rectangle.
        painter.drawPath(Painting::rounded(button.adjusted(0.5, 0.5, -0.5, -0.5), 5));
        painter.setFont(Typography::callout());
        painter.setPen(widget->palette().buttonText().color());
        painter.drawText(button, Qt::AlignCenter, *header.select);
    }
    painter.restore();
}

void thumbnailBox(QPainter& painter, const QRectF& box, const QString& symbolName,
                  const std::optional<QPixmap>& picture, const QWidget* widget) {
    // A null pixmap is treated like a missing one and falls through to the symbol.
    if (picture && !picture->isNull()) {
        // Scaled to fill, the overflow cut off equally on both sides, the corners rounded.
        const QSizeF size = box.size();
        const QColor behind = secondary(0.1, widget); // shows through a picture's transparent parts
        // QPixmap's cacheKey changes with its contents, so a new picture for the same file is not
        // served from the old entry. The colour behind is part of the key because it can show
        // through.
        const QString key = QStringLiteral("file-thumbnail:%1:%2").arg(picture->cacheKey()).arg(behind.rgba());
        copyAt(painter, box.topLeft(), madeOnce(key, size, widget, [&](QPainter& on) {
                   const QRectF inside(QPointF(0, 0), size);
                   on.fillPath(Painting::rounded(inside, corner), behind);
                   // The largest piece of the picture with the box's proportions. A picture of 400
                   // by 400 for a box of 160 by 108 gives a cut of 400 by 270, taken from y = (400
                   // - 270) / 2 = 65.
                   const QSizeF cut = size.scaled(QSizeF(picture->size()), Qt::KeepAspectRatio);
                   const QRectF from(
                       QPointF((picture->width() - cut.width()) / 2, (picture->height() - cut.height()) / 2), cut);
                   on.setClipPath(Painting::rounded(inside, corner));
                   on.drawPixmap(inside, *picture, from);
               }));
        return;
    }
    roundedBox(painter, box, corner, secondary(0.1, widget), 0, widget);
    constexpr int size = 22;
    drawCentred(painter, box, symbol(symbolName, paint(Theme::Token::blue, widget), size, widget), size);
}

// The mark itself, drawn once per look into the pixmap the tiles and rows copy.
static void drawSelectMark(QPainter& painter, const QRectF& bounds, Mark mark, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = bounds.center();
    switch (mark) {
    case Mark::selected: {
        constexpr double size = 20;
        painter.setPen(Qt::NoPen);
        painter.setBrush(paint(Theme::Token::accent, widget));
        painter.drawEllipse(centre, size / 2, size / 2);
        // A rectangle of no size at the centre is enough, as drawCentred() uses only its centre.
        drawCentred(painter, QRectF(centre, centre), symbol(QStringLiteral("checkmark"), Qt::white, 12, widget), 12);
        break;
    }
    case Mark::open: {
        constexpr double size = 18;
        constexpr double ring = 1.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(windowBackground(0.7, widget));
        painter.drawEllipse(centre, size / 2, size / 2);
        // Without this the ring's ellipse would lay the translucent fill over the disc a second
        // time.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(secondary(0.8, widget), ring));
        // The radius is (18 - 1.5) / 2 = 8.25; half the pen's width on top brings the ring's outer
        // edge to 9, flush with the disc.
        painter.drawEllipse(centre, (size - ring) / 2, (size - ring) / 2);
        break;
    }
    case Mark::locked: {
        constexpr double lock = 11;
        constexpr double size = lock + 6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(windowBackground(0.8, widget));
        painter.drawEllipse(centre, size / 2, size / 2);
        drawCentred(painter, QRectF(centre, centre),
                    symbol(QStringLiteral("lock-fill"), secondary(1, widget), int(lock), widget), lock);
        break;
    }
    }
    painter.restore();
}

void selectMark(QPainter& painter, const QRectF& bounds, Mark mark, const QWidget* widget) {
    // Holds the mark and the palette colours that drawSelectMark() uses; the white of the tick is
    // fixed and needs no place here.
    const QString key = QStringLiteral("file-mark:%1:%2:%3:%4")
                            .arg(int(mark))
                            .arg(widget->palette().window().color().rgba())
                            .arg(paint(Theme::Token::accent, widget).rgba())
                            .arg(secondary(1, widget).rgba());
    copyAt(painter, bounds.topLeft(), madeOnce(key, bounds.size(), widget, [&](QPainter& on) {
               drawSelectMark(on, QRectF(QPointF(0, 0), bounds.size()), mark, widget);
           }));
}

// Paints from back to front: the picture area, the outline over it, then the mark and badges, so
// the outline never covers them. The text comes last, below the area, and is as wide as the
// picture whatever the width of `bounds`.
void tile(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
          const std::optional<QPixmap>& thumbnail, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(bounds.topLeft(), QSizeF(tilePicture));
    // This flag says whether the file is one to show a thumbnail for, not whether one has arrived;
    // until it does, thumbnailBox() draws the symbol. Other files get the desktop's icon.
    if (cell.thumbnail) {
        thumbnailBox(painter, area, cell.placeholderSymbol, thumbnail, widget);
    } else {
        roundedBox(painter, area, corner, secondary(0.08, widget), 0, widget);
        drawCentred(painter, area, fileIcon(cell.fileType, cell.placeholderSymbol, tileIcon, widget), tileIcon);
    }
    if (cell.outline != Outline::none) {
        const bool selected = cell.outline == Outline::selection;
        roundedBox(painter, area, corner, selected ? paint(Theme::Token::accent, widget) : secondary(0.5, widget),
                   selected ? 3 : 1.5, widget);
    }
    // The top right corner: in an area at the origin the mark starts at x = 160 - 6 - 20 = 134, y
    // = 6.
    selectMark(painter, QRectF(area.right() - markInset - 20, area.top() + markInset, 20, 20), cell.mark, widget);
    if (cell.playBadge) playBadge(painter, area, widget);
    if (cell.openSessionBadge) openSessionBadge(painter, area);

    const double nameTop = area.bottom() + tileGap;
    const double nameHeight = QFontMetricsF(nameFont()).height();
    painter.setFont(nameFont());
    painter.setPen(widget->palette().windowText().color());
    // Elided in the middle, so both the start of the name and its extension stay readable.
    elided(painter, QRectF(bounds.left(), nameTop, tilePicture.width(), nameHeight), cell.name, Qt::ElideMiddle,
           Qt::AlignLeft);
    painter.setFont(captionFont());
    painter.setPen(secondary(1, widget));
    elided(painter,
           QRectF(bounds.left(), nameTop + nameHeight + tileGap, tilePicture.width(),
                  QFontMetricsF(captionFont()).height()),
           cell.caption, Qt::ElideRight, Qt::AlignLeft);
    painter.restore();
}

void row(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
         const std::optional<QPixmap>& thumbnail, const QWidget* widget) {
    constexpr double spacing = 10;
    // The fixed columns after the name, trailing edge first.
    struct Column {
        double width;
        int alignment;
    };
    constexpr Column kind{80, Qt::AlignLeft}, project{110, Qt::AlignLeft}, size{70, Qt::AlignRight},
        age{100, Qt::AlignRight}, level{100, Qt::AlignRight};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn first, beneath the contents. Filled directly and not through madeOnce(), as a row is
    // only 32 high and so well under the height where Qt's worker threads come in.
    if (cell.outline == Outline::selection)
        painter.fillPath(Painting::rounded(bounds, 6), paint(Theme::Paint(Theme::Token::accent, 0.12), widget));
    else if (cell.outline == Outline::focus) painter.fillPath(Painting::rounded(bounds, 6), secondary(0.08, widget));
    // Takes 4 off the top and bottom, so a row of 32 leaves exactly the 24 of the row picture.
    const QRectF inner = bounds.adjusted(6, 4, -6, -4);
    double x = inner.left();
    // Hands out slots from left to right, each call moving x past the slot and the spacing, so the
    // order of the calls is the order of the columns.
    const auto next = [&](double width) {
        const QRectF slot(x, inner.top(), width, inner.height());
        x += width + spacing;
        return slot;
    };
    selectMark(painter, next(22), cell.mark, widget);
    const QRectF picture = next(36);
    if (cell.thumbnail)
        thumbnailBox(painter, QRectF(picture.center() - QPointF(18, 12), QSizeF(rowPicture)), cell.placeholderSymbol,
                     thumbnail, widget);
    else drawCentred(painter, picture, fileIcon(cell.fileType, cell.placeholderSymbol, rowIcon, widget), rowIcon);
    // The columns add up to 460, and five gaps of 10, one before each column, make 510. The name
    // takes what is left: in a row 900 wide at the origin it runs from 84 to 384.
    const double fixed = kind.width + project.width + size.width + age.width + level.width + 5 * spacing;
    // In a narrow row the remainder can fall below zero; the name then gets no width, while the
    // other columns keep theirs.
    const QRectF name(x, inner.top(), std::max(0.0, inner.right() - fixed - x), inner.height());
    painter.setFont(Typography::body());
    painter.setPen(widget->palette().windowText().color());
    elided(painter, name, cell.name, Qt::ElideMiddle, Qt::AlignLeft);

    // Starts again from the right edge, so the columns line up from row to row whatever the name's
    // length. In that row of 900 the kind begins at 394 and the level ends at 894, the inner edge.
    x = inner.right() - fixed + spacing;
    painter.setFont(Typography::body());
    painter.setPen(secondary(1, widget));
    elided(painter, next(kind.width), cell.kind, Qt::ElideRight, kind.alignment);
    elided(painter, next(project.width), cell.project, Qt::ElideRight, project.alignment);
    elided(painter, next(size.width), cell.size, Qt::ElideRight, size.alignment);
    elided(painter, next(age.width), cell.age, Qt::ElideRight, age.alignment);
    const QRectF levelSlot = next(level.width);
    // The pill is as wide as its level needs, so it is placed against the slot's right edge and
    // centred in height.
    const QSizeF pill = QSizeF(LevelPillPainting::size(cell.level));
    LevelPillPainting::paint(
        painter, QRectF(QPointF(levelSlot.right() - pill.width(), levelSlot.center().y() - pill.height() / 2), pill),
        cell.level, widget);
    painter.restore();
}

} // namespace FilePainting
