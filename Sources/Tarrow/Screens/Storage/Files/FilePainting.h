#pragma once
// How one file of the Files screen is drawn, without a widget of its own, so a view can paint
// thousands of them as they scroll by: the tile (a 160 by 108 picture area with its badges, the
// name and "size · age"), the row (fixed columns for mark, picture, name, kind, project, size,
// age and level), the select mark, and the thumbnail box with its kind symbol while no picture
// is there. `widget` is the one painted on: its palette and pixel ratio are used.

#include "Screens/Storage/Files/FileCellViewModel.h"
#include "Screens/Storage/Files/FilesViewModel.h"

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
inline constexpr int headerHeight = 48;
// Grid columns: at least 160 and at most 180 wide, 14 apart, as many as fit.
inline constexpr int columnMinimum = 160;
inline constexpr int columnMaximum = 180;
inline constexpr int gridGap = 14;

// The tile's whole size: the picture area, the name and the caption line.
QSize tileSize();

void tile(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
          const std::optional<QPixmap>& thumbnail, const QWidget* widget);
void row(QPainter& painter, const QRectF& bounds, const FileCellViewModel& cell,
         const std::optional<QPixmap>& thumbnail, const QWidget* widget);
// The mark centred in `bounds`.
void selectMark(QPainter& painter, const QRectF& bounds, FileCellViewModel::Mark mark, const QWidget* widget);
// A group's header across `bounds`: the chevron, the key and its counts, and the select button.
void groupHeader(QPainter& painter, const QRectF& bounds, const FilesPage::GroupHeader& header, const QWidget* widget);
// Where the header's select button lies; empty when it has none.
QRectF groupHeaderButton(const QRectF& bounds, const FilesPage::GroupHeader& header);
// The width of one grid cell (a tile and the gap after it) for a width of view.
int gridCellWidth(int width);

// The rounded box with the picture filling it, or the kind's symbol in the middle.
void thumbnailBox(QPainter& painter, const QRectF& box, const QString& symbol, const std::optional<QPixmap>& picture,
                  const QWidget* widget);

// The icon the desktop shows for files of that type (a MIME name), else the kind's symbol,
// `size` points square; made once per type, size, pixel ratio and colour.
QPixmap fileIcon(const QString& fileType, const QString& fallbackSymbol, int size, const QWidget* widget);

} // namespace FilePainting
