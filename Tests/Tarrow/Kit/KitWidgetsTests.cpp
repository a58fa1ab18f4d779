// The kit's widgets on the offscreen platform: what their layouts promise, and a gallery of
// every view in light and dark (saved to TARROW_GALLERY_DIR when it is set, to look at).

#include "Kit/SessionStyles.h"
#include "Kit/Theme.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/DetailCards.h"
#include "Kit/Widgets/Divider.h"
#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/LevelViews.h"
#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Toast.h"

#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Theme::Token;
using ZovazozErar::Level;

TEST(KitWidgets, PillsKeepTheirFullWidth) {
    Pill short_(SessionStyles::state(SessionInfo::State::working, 0));
    Pill long_(SessionStyles::state(SessionInfo::State::waiting, 0));
    EXPECT_GT(long_.sizeHint().width(), short_.sizeHint().width());
    EXPECT_EQ(short_.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // In a row far too narrow, the pill keeps its ideal width.
    QWidget row;
    // The layout squeezes whatever may shrink when the row has just 80 pixels, and the pill's
    // fixed policy must leave that to the label beside it.
    auto* layout = new QHBoxLayout(&row);
    // 125 seconds are two whole minutes and a rest, which the label drops: "Idle 2 min".
    auto* pill = new Pill(SessionStyles::state(SessionInfo::State::idle, 125));
    layout->addWidget(new QLabel("A session title that is long"));
    layout->addWidget(pill);
    row.resize(80, 30);
    row.show();
    EXPECT_EQ(pill->width(), pill->sizeHint().width());
    EXPECT_EQ(pill->style().text, "Idle 2 min");

    // Both pills carry the same words, so the 12 pixels between their widths come from the dot and
    // its gap alone.
    Pill noDot(SessionStyles::link(std::nullopt, false));
    Pill withDot({noDot.style().text, Token::gray, std::nullopt, true});
    EXPECT_EQ(withDot.sizeHint().width() - noDot.sizeHint().width(), 12);
    EXPECT_EQ(KindBadge(PillStyles::kind(Resource::Kind::vm, false, false)).sizeHint(), QSize(26, 20));
}

TEST(KitWidgets, CardValuesShrinkBeforeTheyAreCutAndNotesStopAtTwoLines) {
    // The last argument is the smallest scale allowed: 28 × 0.6 = 16.8, which becomes 16 whole
    // pixels. At a width of 250 the text needs a size between the two limits.
    FittedText value("12,345,678,901 tokens", Typography::system(28, QFont::Bold), Token::accent, 0.6);
    EXPECT_EQ(value.fittedFont(10000).pixelSize(), 28);
    EXPECT_LT(value.fittedFont(250).pixelSize(), 28);
    EXPECT_GT(value.fittedFont(250).pixelSize(), 16);
    EXPECT_EQ(value.fittedFont(1).pixelSize(), 16); // 0.6 of 28, never smaller

    ClampedText note("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen",
                     QFont("DejaVu Sans", 11), Token::secondary, 2);
    // At 90 pixels the words need more than the two lines allowed, so the second ends in an
    // ellipsis (U+2026). At 5000 they fit on one line.
    const QStringList lines = note.lines(90);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_EQ(note.lines(5000).size(), 1);
}

TEST(KitWidgets, DescriptionLinesAreCutInTheMiddle) {
    MiddleElidedLabel line(QFont("DejaVu Sans", 11));
    const QString text = "~/work/shop · Terminal (CLI) · Opus 4.5 · open 25 min · process 4242";
    // The label keeps the full text apart from what it shows, so widening it later can bring back
    // the part that was cut.
    line.setFullText(text);
    line.resize(180, 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the text is read
    // only after this.
    line.show();
    EXPECT_TRUE(line.text().startsWith("~/work")) << line.text().toStdString();
    EXPECT_TRUE(line.text().endsWith("4242")) << line.text().toStdString();
    EXPECT_TRUE(line.text().contains(QChar(0x2026)));
    // With the middle cut out, the tooltip is where the whole line can still be read.
    EXPECT_EQ(line.toolTip(), text);
    line.resize(2000, 20);
    EXPECT_EQ(line.text(), text);
    EXPECT_EQ(line.minimumSizeHint().width(), 0); // never widens what holds it
}

// An empty state's words wrap onto as many lines as they take, whatever room it is given: none
// is cut off under the last one shown.
TEST(KitWidgets, AnEmptyStatesWordsAreShownWhole) {
    for (int width : {420, 690, 1000}) {
        SCOPED_TRACE(width);
        EmptyState empty;
        empty.setTexts(QStringLiteral("photo"), QStringLiteral("No files yet"),
                       QStringLiteral("Files lists the images, videos and documents that the assistants made or "
                                      "saved. None have turned up yet."));
        empty.resize(width, 500);
        empty.show();
        // Lets queued layout requests run, so the labels have their final sizes before they are
        // measured.
        QApplication::processEvents();
        for (QLabel* label : empty.findChildren<QLabel*>()) {
            // A label that does not wrap has no height that depends on its width, and an empty one
            // has no words to lose.
            if (!label->wordWrap() || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->text().toStdString());
            // Compares the height the layout gave with the height the wrapped text needs at the
            // label's actual width; any less would cut off its last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    }
}

TEST(KitWidgets, LevelKeyOpensAndClosesItsHelp) {
    // The help starts closed, and two toggles must bring it back to that state.
    LevelKey key;
    key.show();
    EXPECT_FALSE(key.helpShown());
    key.toggleHelp();
    EXPECT_TRUE(key.helpShown());
    key.toggleHelp();
    EXPECT_FALSE(key.helpShown());
}

// A figure card stands out from the page it sits on, and a filled button that is off does not
// look like one to press, in both appearances.
TEST(KitWidgets, FigureCardsShowOnTheirPageAndOffButtonsLookOff) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QPalette palette = Theme::palette(appearance);
        QWidget page;
        page.setPalette(palette);
        // Both calls are needed: the first makes the page paint its own background, the second
        // picks the Base colour for it in place of the default Window colour.
        page.setAutoFillBackground(true);
        page.setBackgroundRole(QPalette::Base);
        page.resize(400, 200);
        auto* card = new InfoCard("Tokens", "1.2M", "this week", std::nullopt, nullptr, &page);
        card->setGeometry(20, 20, 300, 140);
        page.show();
        const QImage image = page.grab().toImage();
        // The card covers x 20 to 319 and y 20 to 159. The point (314, 90) is just inside its
        // right edge at half height, away from the corners, while (8, 8) lies on the bare page.
        const QColor fill = image.pixelColor(20 + 300 - 6, 20 + 70);
        const QColor around = image.pixelColor(8, 8);
        EXPECT_EQ(around, palette.color(QPalette::Base));
        // Lightness runs from 0 to 255; a difference of 8 either way counts, so a card may be
        // lighter or darker than its page.
        EXPECT_GE(std::abs(fill.lightness() - around.lightness()), 8) << fill.name().toStdString();

        ProminentButton button("Clean up 0 bytes of safe items…");
        button.setPalette(palette);
        button.setEnabled(false);
        // The button derives its own palette from the one it was given, so its colours for both
        // states can be read here without drawing it.
        const QPalette colours = button.palette();
        EXPECT_EQ(colours.color(QPalette::Active, QPalette::Button), Theme::color(Token::accent, appearance));
        // Saturation runs from 0 for pure grey to 255, so a limit of 60 lets through a greyish
        // fill but not a strong colour.
        const QColor off = colours.color(QPalette::Disabled, QPalette::Button);
        EXPECT_LT(off.hsvSaturation(), 60) << off.name().toStdString(); // no tint of the accent left
        // The text of a button that is off must still be the given palette's disabled text,
        // untouched by the accent fill.
        EXPECT_EQ(colours.color(QPalette::Disabled, QPalette::ButtonText),
                  palette.color(QPalette::Disabled, QPalette::ButtonText));
    }
}

// A filled button's label reads on its fill (WCAG's 4.5:1 for text) in every tint and both
// appearances, at rest and pressed: the leftovers' orange "Stop…" too, which the style lightened
// and greyed to about 2:1 under its white label.
TEST(KitWidgets, AFilledButtonsLabelReadsOnItsFill) {
    // Tries the measure itself on its two ends before relying on it: black on white gives 21, and
    // a colour on itself gives 1.
    EXPECT_NEAR(Theme::contrast(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(Theme::contrast(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 0.001);
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        for (Token tint : {Token::accent, Token::leftover}) {
            SCOPED_TRACE(std::string(appearance == Appearance::dark ? "dark, " : "light, ") +
                         (tint == Token::accent ? "accent" : "leftover"));
            QWidget window;
            window.setPalette(Theme::palette(appearance));
            auto* button = new ProminentButton(QStringLiteral("Stop 3…"), &window, tint);
            button->resize(button->sizeHint());
            window.show();
            // Setting the button down draws its pressed look without a mouse and without a click
            // being sent.
            for (bool down : {false, true}) {
                button->setDown(down);
                const QImage picture = button->grab().toImage();
                // The picture is in device pixels, so the 8 is scaled: at a ratio of 2 the sample
                // is taken at x = 16. The picture's height is in device pixels already.
                const double ratio = picture.devicePixelRatio();
                // Beside the label, inside the rounded edge.
                const QColor fill = picture.pixelColor(static_cast<int>(8 * ratio), picture.height() / 2);
                // Taken from the palette and not from the picture, where smoothed letter edges mix
                // the label's colour with the fill.
                const QColor label = button->palette().color(QPalette::ButtonText);
                EXPECT_GE(Theme::contrast(label, fill), Theme::textContrast)
                    << (down ? "pressed: " : "") << label.name().toStdString() << " on " << fill.name().toStdString();
            }
        }
}

// Keyboard focus on a filled button shows as a ring that stands out from the fill, in both
// appearances (the style's own ring is drawn in the fill's colour).
TEST(KitWidgets, AFocusedProminentButtonShowsItsRing) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget window;
        window.setPalette(Theme::palette(appearance));
        auto* button = new ProminentButton(QStringLiteral("Clean up"), &window);
        // A second widget to hold the focus, so that the first button can be pictured without it.
        // It is placed at y = 60, clear of the other's 32 pixels.
        auto* other = new QPushButton(QStringLiteral("Cancel"), &window);
        other->move(0, 60);
        // Set before both pictures, so that a style's frame for a default button appears in both
        // and is not taken for the focus ring.
        button->setDefault(true);
        button->resize(160, 32);
        window.show();
        window.activateWindow();
        // A widget reports focus only while its window is active, so the waits below would fail
        // without this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, Patience::milliseconds));
        const QImage resting = button->grab().toImage();
        // The reason is that of the Tab key, because a style may show focus by keyboard
        // differently from focus by mouse.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }, Patience::milliseconds));
        const QImage focused = button->grab().toImage();
        // The pictures are compared pixel by pixel, which makes sense only at equal sizes.
        ASSERT_EQ(resting.size(), focused.size());
        // Pixels that change clearly, away from the label in the middle.
        int changed = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                // Skips the middle, where the label is. For a picture of 160 by 32 that is x from
                // 41 to 119 and y from 9 to 23, so the edges stay in the count on all four sides.
                if (x > focused.width() / 4 && x < focused.width() * 3 / 4 && y > 8 && y < focused.height() - 8)
                    continue;
                const QColor a = resting.pixelColor(x, y), b = focused.pixelColor(x, y);
                // Adds up the differences of the three channels, 765 at most, so faint changes of
                // shade do not count.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 150)
                    ++changed;
            }
        // A single line along one long edge cannot pass: at 160 by 32 it has 160 pixels and more
        // are needed, while a full ring one pixel wide has 380.
        EXPECT_GT(changed, focused.width()) << "a ring around the button";
    }
}

TEST(KitWidgets, ADividerIsDrawnInTheMutedLineColourInBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
            SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
            QWidget page;
            const QPalette palette = Theme::palette(appearance);
            page.setPalette(palette);
            // The page is the line's parent, so it passes on its palette and deletes the line at
            // the end of the round.
            QFrame* line = divider(&page, orientation);
            // No layout sizes the line here, so it gets its length and its one pixel of thickness
            // by hand.
            line->resize(orientation == Qt::Horizontal ? QSize(40, 1) : QSize(1, 40));
            const QImage image = line->grab().toImage();
            const QColor drawn = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_EQ(drawn.rgb(), palette.color(QPalette::Mid).rgb());
            // Makes sure the muted colour differs from the text colour; if a palette had them
            // equal, the check above would pass for a line drawn in either.
            EXPECT_NE(drawn.rgb(), palette.color(QPalette::WindowText).rgb());
        }
    }
}

TEST(KitWidgets, SymbolsAreDrawnInTheirColour) {
    for (const char* name : {"info-circle-fill", "info-circle", "exclamationmark-triangle-fill", "circle-fill",
                             "circle", "lock-fill", "filter-circle"}) {
        const QImage image = Painting::symbol(name, QColor(200, 10, 10), 16, nullptr).toImage();
        int painted = 0;
        // Only fully opaque pixels are compared, since smoothed edges are partly transparent and
        // their stored colour may be rounded.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255) {
                    ++painted;
                    EXPECT_EQ(qRed(image.pixel(x, y)), 200);
                }
        // Without a minimum, an empty picture would pass, as the loop would find no pixel to
        // compare.
        EXPECT_GT(painted, 5) << name;
    }
}

// Every view of the kit on one page.
QWidget* gallery() {
    // The page is returned without a parent, so the caller owns it and deletes all that is on it
    // along with it.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // The row's layout has no widget yet; its pills become children of the page when the column
    // takes the row in with addLayout.
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(new Dot(Token::working, 8));
    for (auto state : {SessionInfo::State::working, SessionInfo::State::waiting, SessionInfo::State::idle,
                       SessionInfo::State::background})
        pills->addWidget(new Pill(SessionStyles::state(state, 125)));
    // The stretch takes the spare width, so the pills stay together on the left.
    pills->addStretch();
    column->addLayout(pills);

    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    links->addWidget(new Pill(SessionStyles::link(std::nullopt, true)));
    for (auto how : {Attribution::How::child, Attribution::How::hook, Attribution::How::history}) {
        Attribution link;
        link.how = how;
        links->addWidget(new Pill(SessionStyles::link(link, false)));
    }
    links->addWidget(new KindBadge(PillStyles::kind(Resource::Kind::vm, false, false)));
    links->addWidget(new KindBadge(PillStyles::kind(Resource::Kind::container, false, true)));
    links->addWidget(new KindBadge(PillStyles::kind(Resource::Kind::container, false, false)));
    links->addWidget(new KindBadge(PillStyles::kind(Resource::Kind::process, false, false)));
    links->addWidget(new KindBadge(PillStyles::kind(Resource::Kind::process, true, false)));
    links->addWidget(new BetaTag);
    links->addWidget(new AssistantBadge(SessionStyles::assistant(Assistant::claude)));
    links->addWidget(new AssistantBadge(SessionStyles::assistant(Assistant::codex)));
    links->addStretch();
    column->addLayout(links);

    auto* cards = new QHBoxLayout;
    cards->addWidget(new InfoCard("Tokens today", "1,284,113",
                                  "Across 6 sessions in 3 projects; the busiest was tarrow-core at 41 %.",
                                  Token::accent, new QPushButton("Details")));
    cards->addWidget(new InfoCard("Left running", "3", "Started by sessions that have ended.", Token::leftover));
    auto* stats = new QHBoxLayout;
    stats->addWidget(new MiniStat("CPU", "12%", Token::working));
    stats->addWidget(new MiniStat("Memory", "1.2 GB", Token::accent));
    // The stretch factor of 1 lets the two figures take the row's spare width, as the cards beside
    // them have a factor of 0.
    cards->addLayout(stats, 1);
    column->addLayout(cards);

    column->addWidget(new Banner(Token::amber, "The hook isn’t installed",
                                 "Links are matched from the chat history and marked as likely.", false,
                                 new QPushButton("Install…")));
    column->addWidget(new Banner(Token::accent, "Codex is in beta", "Its sessions show beside Claude’s.", true));

    auto* legend = new QHBoxLayout;
    legend->addWidget(new LegendItem(Theme::series()[0], "opus-4"));
    legend->addWidget(new LegendItem(Theme::series()[1], "sonnet-4"));
    legend->addWidget(new LegendItem(Theme::series()[2], "haiku-4"));
    legend->addStretch();
    column->addLayout(legend);
    column->addWidget(new SubHeader("Projects", QString("7 in the last 30 days")));
    column->addWidget(new EmptyNote("Nothing is left running."));

    auto* bars = new QVBoxLayout;
    bars->setSpacing(8);
    bars->addWidget(new SizeBar(0.62, Theme::usage(Theme::UsageLevel::ok)));
    // A share of zero, to show how a bar with nothing in it looks.
    bars->addWidget(new SizeBar(0, Theme::usage(Theme::UsageLevel::red)));
    bars->addWidget(new SizeBar(0.75, Theme::usage(Theme::UsageLevel::amber)));
    bars->addWidget(new StackedBar({{1, Theme::series()[0]},
                                    {3, Theme::series()[1]},
                                    {2, Theme::series()[2]},
                                    {1, Theme::series()[3]},
                                    {1, Theme::series()[4]}}));
    // The four amounts add up to 950, less than the 1000 passed after them, so the gauge is
    // pictured with a remainder.
    bars->addWidget(new LevelGauge(
        levelGaugeParts({{Level::safe, 500}, {Level::review, 300}, {Level::inUse, 100}, {Level::keep, 50}}), 1000));
    column->addLayout(bars);

    auto* levels = new QHBoxLayout;
    // Takes its order from the same list as the legends, so the pills follow when that order
    // changes.
    for (Level level : LevelStyles::legendOrder()) levels->addWidget(new LevelPill(level));
    levels->addStretch();
    column->addLayout(levels);
    column->addWidget(new LevelKey);
    auto* panelContent = new QLabel("Bash · npm test");
    column->addWidget(new Panel("Timeline", QString("12 tool calls"), panelContent));
    column->addWidget(new LevelHelp);

    auto* controls = new QHBoxLayout;
    auto* picker = new SegmentedPicker({"All", "Claude", "Codex"}, 220);
    // The index counts from zero, so the second choice, "Claude", is picked.
    picker->setIndex(1);
    controls->addWidget(picker);
    controls->addWidget(new ProminentButton("Clean up…"));
    controls->addWidget(new QPushButton("Clear"));
    controls->addWidget(new Spinner(16));
    auto* toast = new Toast;
    toast->showText("Moved 4 items to the Trash.");
    controls->addWidget(toast);
    controls->addStretch();
    column->addLayout(controls);
    auto* header = new SectionHeader("Storage", false, "What Claude keeps that isn’t tied to a project.");
    header->setStorageParts({QString("Rescanning · 12,345 looked at"), true, AssistantFilter::all});
    column->addWidget(header);
    auto* menu = new QVBoxLayout;
    menu->addWidget(new MenuRow("Open Tarrow?", "Ctrl+O"));
    menu->addWidget(new MenuRow("Quit", ""));
    column->addLayout(menu);
    // Takes the height left over, so the views above are not spread apart.
    column->addStretch();
    return page;
}

TEST(KitWidgets, GalleryInLightAndDark) {
    TempDir scratch;
    // With the variable set, the pictures go to a folder that outlasts the run; otherwise the
    // scratch folder takes them.
    const QString folder = qEnvironmentVariableIsSet("TARROW_GALLERY_DIR") ? qEnvironmentVariable("TARROW_GALLERY_DIR")
                                                                           : QString::fromStdString(scratch.path());
    // Creates missing parent folders too and accepts a folder that is there already, so repeated
    // runs can share one.
    QDir().mkpath(folder);
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // A new page for each appearance, deleted with its views at the end of the round, so no
        // state passes from light to dark.
        std::unique_ptr<QWidget> page(gallery());
        // Set on the page alone; its children inherit what they do not set themselves. The fill is
        // needed for the page to paint its own background.
        page->setPalette(Theme::palette(appearance));
        page->setAutoFillBackground(true);
        // The width is fixed and the height is what the views ask for, so the picture takes in the
        // whole column.
        page->resize(900, page->sizeHint().height());
        page->show();
        // Queued layout and style work has to run first, or the picture could show views that are
        // not yet in place.
        QApplication::processEvents();
        const QImage image = page->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString name = appearance == Appearance::light ? "kit-light.png" : "kit-dark.png";
        EXPECT_TRUE(image.save(folder + "/" + name));
        // The page paints its own appearance's window colour.
        EXPECT_EQ(Theme::appearanceOf(page->palette()), appearance);
    }
}

} // namespace
