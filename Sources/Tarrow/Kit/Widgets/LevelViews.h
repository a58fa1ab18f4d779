#pragma once
// The storage levels in the interface: a level's pill, the legend of the four colours with
// its help popover, and the help itself.

#include "Kit/LevelStyles.h"
#include "Kit/Widgets/Bars.h"

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QPainter;

// A level's pill drawn without a widget of its own, for delegates; `widget` is the one painted on.
namespace LevelPillPainting {
QSize size(ZovazozErar::Level level);
void paint(QPainter& painter, const QRectF& bounds, ZovazozErar::Level level, const QWidget* widget);
} // namespace LevelPillPainting

class LevelPill : public QWidget {
public:
    explicit LevelPill(ZovazozErar::Level level, QWidget* parent = nullptr);
    void setLevel(ZovazozErar::Level level);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ZovazozErar::Level level_;
};

// The four level colours with their labels, and a button that opens LevelHelp.
class LevelKey : public QWidget {
public:
    explicit LevelKey(QWidget* parent = nullptr);
    // Opens or closes the help popover.
    void toggleHelp();
    bool helpShown() const;

private:
    QWidget* button_;
    QWidget* popover_ = nullptr;
};

// What each level means, one row per level, and how bars compare.
class LevelHelp : public QWidget {
public:
    explicit LevelHelp(QWidget* parent = nullptr);
};

// A row's bytes by level as a gauge's parts, in the given order.
std::vector<LevelGauge::Part> levelGaugeParts(const std::vector<std::pair<ZovazozErar::Level, int64_t>>& parts);
