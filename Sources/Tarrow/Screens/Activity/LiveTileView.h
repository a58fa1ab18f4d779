#pragma once
// One chart tile of the Activity and System screens, and the range picker above them. A
// tile keeps its widgets across refreshes: new readings replace the drawn series in place.

#include "Screens/Activity/LiveTileViewModel.h"

#include "Kit/OneShotTimer.h"
#include "Kit/Widgets/SegmentedPicker.h"

#include "Model/CoreLoads.h"

#include <QWidget>

#include <vector>

class ClampedText;
class FittedText;
class HoverPopover;

// The line chart of a tile: every series drawn unstacked, each area under its own line.
class LiveChart : public QWidget {
public:
    explicit LiveChart(QWidget* parent = nullptr);
    void setTile(const LiveTile& tile);
    QSize sizeHint() const override { return {10, 46}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiveTile tile_;
};

// A tile whose model names a popover opens it while the pointer rests on the tile.
class LiveTileView : public QWidget {
public:
    explicit LiveTileView(QWidget* parent = nullptr, const OneShotTimers& timers = eventLoopTimer);
    void setTile(const LiveTile& tile);
    void setCoreLoads(CoreLoadSource loads) { coreLoads_ = std::move(loads); }
    const LiveTile& tile() const { return tile_; }
    HoverPopover* hover() const { return hover_; }
    // Tiles share a row in equal parts whatever their texts.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines the note needs at the tile's width (at most two), and the lines it is given.
    int noteLinesNeeded() const;
    void setNoteLines(int lines);
    const ClampedText* note() const { return note_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LiveTile tile_;
    CoreLoadSource coreLoads_;
    FittedText* label_;
    FittedText* value_;
    ClampedText* note_;
    LiveChart* chart_;
    HoverPopover* hover_;
};

// A row of tiles in equal columns, 10 points apart. A note too long for its narrow tile
// takes a second line, and every tile of the row gives its note as many.
class LiveTileRow : public QWidget {
public:
    LiveTileRow(int count, QWidget* parent = nullptr, const OneShotTimers& timers = eventLoopTimer);
    void setTiles(const std::vector<LiveTile>& tiles);
    // Where the tiles' per-core popovers read the cores.
    void setCoreLoads(const CoreLoadSource& loads);
    const std::vector<LiveTileView*>& tiles() const { return tiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitNotes();

    std::vector<LiveTileView*> tiles_;
};

// Live, 1 h, 24 h, 7 d as one segmented control; the chosen segment is reported by position.
class ChartRangePicker : public SegmentedPicker {
    Q_OBJECT

public:
    explicit ChartRangePicker(QWidget* parent = nullptr);
    void setRange(int index) { setIndex(index); }
    int range() const { return index(); }

signals:
    void rangeChosen(int index);
};
