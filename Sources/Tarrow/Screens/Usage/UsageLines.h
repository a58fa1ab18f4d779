#pragma once
// The usage screens' lists: lines of a 320-point name column (a title over a detail), a bar
// that takes what is left, and figures in fixed columns at the trailing end, each line ended by
// a faint divider; optionally group headers with a Hide/Show link. One widget paints the whole
// list, so a list of thousands of sessions costs one paint of the lines in view.

#include "Kit/Theme.h"
#include "Screens/Usage/LimitRowViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

struct UsageLine {
    struct Figure {
        QString text;
        int width = 70;
        std::optional<Theme::Paint> color; // none: the primary colour, or the secondary one when `secondary`
        bool secondary = false;
        bool bold = false;
        bool caption = false;
        bool operator==(const Figure&) const = default;
    };

    QString id;
    bool groupHeader = false; // the group's name, its total and a link; `toggle` holds the link's text
    QString title;
    bool boldTitle = true;
    QString detail;
    double fraction = 0;
    Theme::Paint barColor = Theme::Token::accent;
    std::vector<Figure> figures;
    QString toggle;
    bool operator==(const UsageLine&) const = default;
};

// A plan limit's line: its figure 110 points wide.
UsageLine limitLine(const LimitRowViewModel& row);

class UsageLines : public QWidget {
public:
    explicit UsageLines(QWidget* parent = nullptr);
    void setLines(std::vector<UsageLine> lines);
    const std::vector<UsageLine>& lines() const { return lines_; }
    // Called with a group header's id when its link is clicked.
    std::function<void(const QString& id)> onToggle;
    // Where a group header's link is drawn, for tests.
    QRect toggleRect(int line) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return contentHeight(); }
    QSize sizeHint() const override { return {600, contentHeight()}; }
    QSize minimumSizeHint() const override { return {300, contentHeight()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int contentHeight() const;
    int top(int line) const;
    void paintLine(QPainter& painter, const UsageLine& line, const QRect& rect);
    void paintHeader(QPainter& painter, const UsageLine& line, const QRect& rect, int index);

    std::vector<UsageLine> lines_;
    std::vector<int> tops_; // each line's top, and the end
};
