#pragma once
// How one file of the Files screen is drawn, without a widget of its own, so a view can paint
// thousands of them as they scroll by: the tile (a 160 by 108 picture area with its badges, the
// name and "size · age"), the row (fixed columns for mark, picture, name, kind, project, size,
// age and level), the select mark, and the thumbnail box with its kind symbol while no picture
// is there. `widget` is the one painted on: its palette and pixel ratio are used.

#include "Screens/Storage/FileCellViewModel.h"

#include <QPixmap>
#include <QRectF>
#include <QSize>

#include <optional>

class QPainter;
class QWidget;

namespace FilePainting {

inline constexpr QSize tilePicture{160, 108};
inline constexpr QSize rowPicture{36, 24};
inline constexpr int rowHeight = 32;

// The tile's whole size: the picture area, the name and the caption line.
QSize tileSize();

void tile(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
          const std::optional<QPixmap>& thumbnail, const QWidget* widget);
void row(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
         const std::optional<QPixmap>& thumbnail, const QWidget* widget);
// The mark centred in `bounds`.
void selectMark(QPainter& painter, const QRectF& bounds, FileCellViewModel::Mark mark, const QWidget* widget);
// The rounded box with the picture filling it, or the kind's symbol in the middle.
void thumbnailBox(QPainter& painter, const QRectF& box, const QString& symbol, const std::optional<QPixmap>& picture,
                  const QWidget* widget);

// The icon the desktop shows for a file of that name, else the kind's symbol, `size` points
// square.
QPixmap fileIcon(const QString& path, const QString& fallbackSymbol, int size, const QWidget* widget);

} // namespace FilePainting
