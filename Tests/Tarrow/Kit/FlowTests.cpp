// The flow rule that wraps boxes into rows, and the layout that places widgets by it.

#include "Kit/Flow.h"
#include "Kit/Widgets/FlowLayout.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One call of the flow rule and its expected result. An empty width means no limit, and size is
// the extent reported for all rows together, which is not always the width offered.
struct FlowCase {
    const char* name;
    std::vector<QSize> sizes;
    std::optional<int> width;
    std::vector<QPoint> origins;
    QSize size;
};

const std::vector<QSize> three{{100, 20}, {60, 30}, {80, 20}};

TEST(Flow, PlacesBoxesInRowsThatWrapAtTheWidth) {
    // With spacing 8, the first two boxes end at 168 and the third would end at 256, too far for
    // 200. It wraps to y 38, the tallest box's 30 plus 8, and the height becomes 58. The reported
    // width never exceeds the limit, hence 300 for the box of 400 and 0 for width 0.
    const std::vector<FlowCase> cases{
        {"all in one row", three, 300, {{0, 0}, {108, 0}, {176, 0}}, {256, 30}},
        {"third wraps below the tallest", three, 200, {{0, 0}, {108, 0}, {0, 38}}, {168, 58}},
        {"no width keeps one row", three, std::nullopt, {{0, 0}, {108, 0}, {176, 0}}, {256, 30}},
        {"a box wider than the width keeps its row and its size", {{400, 20}}, 300, {{0, 0}}, {300, 20}},
        {"width 0 puts each box in a row of its own", three, 0, {{0, 0}, {0, 28}, {0, 66}}, {0, 86}},
        {"no boxes", {}, 300, {}, {0, 0}},
    };
    for (const FlowCase& each : cases) {
        SCOPED_TRACE(each.name);
        const FlowPlacement placement = flow(each.sizes, each.width, 8);
        EXPECT_EQ(placement.origins, each.origins);
        EXPECT_EQ(placement.size, each.size);
    }
}

// A widget whose only trait is a fixed size hint, so the layout's results can be compared with the
// plain rule's numbers for the same sizes.
class Box : public QWidget {
public:
    explicit Box(QSize size, QWidget* parent) : QWidget(parent), size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

TEST(FlowLayout, PlacesChildrenAtTheirIdealSizeAndWrapsWithTheWidth) {
    QWidget holder;
    auto* layout = new FlowLayout(8, &holder);
    std::vector<Box*> boxes;
    for (const QSize& size : three) {
        boxes.push_back(new Box(size, &holder));
        layout->addWidget(boxes.back());
    }
    EXPECT_EQ(layout->sizeHint(), QSize(256, 30));
    EXPECT_EQ(layout->heightForWidth(300), 30);
    EXPECT_EQ(layout->heightForWidth(200), 58);

    // The rectangle's corner shifts every box: 10 + 108 gives x 118, and 5 + 38 gives y 43.
    layout->setGeometry(QRect(10, 5, 200, 58));
    EXPECT_EQ(boxes[1]->geometry(), QRect(118, 5, 60, 30));
    EXPECT_EQ(boxes[2]->geometry(), QRect(10, 43, 80, 20));
    layout->setGeometry(QRect(0, 0, 300, 30));
    EXPECT_EQ(boxes[2]->geometry(), QRect(176, 0, 80, 20));

    // A hidden child takes no room.
    boxes[1]->hide();
    // 100 + 8 + 80 is 188. The holder was never shown, so only an explicit hide may count, not
    // mere invisibility.
    EXPECT_EQ(layout->sizeHint(), QSize(188, 20));
}

TEST(FlowLayout, ItsMinimumWidthIsNotItsWidestChild) {
    QWidget holder;
    auto* layout = new FlowLayout(8, &holder);
    auto* wide = new Box({400, 20}, &holder);
    layout->addWidget(wide);
    // A minimum of 400 would keep the holder from shrinking to 300, and its rows could not wrap to
    // a narrower window.
    EXPECT_EQ(layout->minimumSize().width(), 0);
    holder.resize(300, 20);
    holder.show();
    QApplication::processEvents();
    EXPECT_EQ(holder.width(), 300);
    EXPECT_EQ(wide->geometry(), QRect(0, 0, 400, 20)); // reaches past the edge
}

} // namespace
