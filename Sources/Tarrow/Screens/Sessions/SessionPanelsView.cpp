/*
 * Builds the cards of a session's detail from view models: what the session started, its tokens,
 * its resource trail, its changed files and plain notes. The builders share a pattern: column
 * makes a bare content widget with its layout, the builder fills it with labels from secondary and
 * plain, and a Panel is wrapped around it. The panels come back without a parent, so the caller
 * has to give them one, as CardColumns::setPanels does. TrailChart is the one widget painted here,
 * drawing CPU bars above a memory line from samples it holds itself.
 */
#include "Screens/Sessions/SessionPanelsView.h"

#include "Support/PathNames.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/DetailCards.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include "Support/ClaudePaths.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

QLabel* secondary(const QString& text, const QFont& font, QWidget* parent, bool wrap = false) {
    auto* label = new SecondaryLabel(text, font, parent);
    label->setWordWrap(wrap);
    return label;
}

// Plain text format keeps QLabel from reading a name that contains markup, such as "<b>", as rich
// text.
QLabel* plain(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Returns the content widget and hands its layout back through the reference. The widget has no
// parent yet, so it must end up in a Panel or be deleted by the caller.
QWidget* column(QVBoxLayout*& layout, int spacing) {
    auto* content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return content;
}

} // namespace

// Samples must be in time order, as painting takes the first and last as the ends of the time
// axis.
TrailChart::TrailChart(std::vector<Sample> samples, double cpuTop, QWidget* parent)
    : QWidget(parent), samples_(std::move(samples)), cpuTop_(cpuTop) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 50 for the bars, a gap of 6 and 34 for the memory line. sizeHint repeats the sum and
    // paintEvent uses the same numbers, so they have to change together.
    setMinimumHeight(50 + 6 + 34);
}

QSize TrailChart::sizeHint() const { return {240, 50 + 6 + 34}; }

void TrailChart::paintEvent(QPaintEvent*) {
    // One reading gives no span to draw over, and the calls to front and back below need a sample
    // to exist.
    if (samples_.size() < 2) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double first = samples_.front().t.seconds, last = samples_.back().t.seconds;
    // The floor avoids dividing by zero when the samples share one time; they then all land at x =
    // 0.
    const double span = std::max(last - first, 1e-9);
    const double w = width();
    auto xOf = [&](const Sample& s) { return (s.t.seconds - first) / span * w; };

    // CPU bars, 50 high, from zero to the top of the scale.
    const double barWidth = std::max(1.0, w / double(samples_.size()) - 1);
    const QColor bars = Painting::resolve(Theme::Token::working, this);
    for (const Sample& s : samples_) {
        // With a top of 200, a reading of 50 gives a bar 12.5 high and one of 300 is capped at 50.
        // A top of zero or less gives no bars.
        const double h = cpuTop_ > 0 ? std::min(s.cpu / cpuTop_, 1.0) * 50 : 0;
        // The last sample maps to x = w, where its bar would fall outside the widget, so it is
        // pulled back: at width 240 with bars 3 wide it starts at 237.
        const double x = std::min(xOf(s), w - barWidth);
        painter.fillRect(QRectF(x, 50 - h, barWidth, h), bars);
    }

    // The memory line, 34 high, over the range of the readings.
    const auto [low, high] = std::minmax_element(samples_.begin(), samples_.end(),
                                                 [](const Sample& a, const Sample& b) { return a.memory < b.memory; });
    // At least 1, so unchanging memory draws a flat line along the bottom instead of dividing by
    // zero.
    const double range = std::max<double>(double(high->memory - low->memory), 1);
    QPainterPath line;
    for (size_t i = 0; i < samples_.size(); ++i) {
        // The lowest reading sits at y = 88 and the highest at 58, which leaves 2 free at both
        // edges of the band from 56 to 90 so the stroke is not cut.
        const double y = 56 + 34 - 2 - (double(samples_[i].memory - low->memory) / range) * 30;
        if (i == 0) line.moveTo(xOf(samples_[i]), y);
        else line.lineTo(xOf(samples_[i]), y);
    }
    // The accent is the sessions' navy on a light page and a lighter blue on a dark one, where
    // the navy would all but vanish.
    painter.setPen(QPen(Painting::resolve(Theme::Token::accent, this), 1.5));
    painter.drawPath(line);
}

namespace SessionPanelViews {

Panel* started(const StartedPanelViewModel& model, const std::function<void()>& stop) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(layout, 6);
    if (model.nothingRunning)
        layout->addWidget(secondary(QStringLiteral("Nothing running."), Typography::callout(), content));
    for (const StartedRow& row : model.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new KindBadge(row.badge, content));
        QLabel* name = plain(row.name, Typography::body(), content);
        name->setMinimumWidth(0);
        // Ignored leaves the name out of the row's minimum width: a long one is clipped at the
        // space left over instead of pushing the card wider.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(secondary(row.memory, Typography::caption(), content));
        layout->addLayout(line);
    }
    if (model.children) layout->addWidget(secondary(*model.children, Typography::caption(), content, true));
    if (model.ports) layout->addWidget(secondary(*model.ports, Typography::caption(), content, true));
    if (!model.stopTargets.empty()) {
        auto* button = new QPushButton(QStringLiteral("Stop everything it started…"), content);
        // The callback is captured by value because the click comes after this function has
        // returned, when the reference may no longer be valid. It takes no arguments: stopTargets
        // merely decides whether the button appears.
        QObject::connect(button, &QPushButton::clicked, content, [stop] { stop(); });
        auto* line = new QHBoxLayout;
        line->addWidget(button);
        line->addStretch();
        layout->addLayout(line);
    }
    return new Panel(QStringLiteral("Started by this session"), std::nullopt, content);
}

Panel* tokens(const TokensPanelViewModel& model) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(layout, 3);
    // A placeholder replaces the whole card body, so the lines and models are not looked at.
    if (model.placeholder) {
        layout->addWidget(secondary(*model.placeholder, Typography::callout(), content));
        return new Panel(QStringLiteral("Tokens"), QStringLiteral("Last 14 days"), content);
    }
    for (const TokenLineViewModel& token : model.lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(plain(token.label, Typography::callout(), content));
        if (token.note) line->addWidget(secondary(*token.note, Typography::caption(), content));
        line->addStretch();
        line->addWidget(plain(token.value, Typography::callout(), content));
        layout->addLayout(line);
    }
    layout->addSpacing(4);
    layout->addWidget(divider(content));
    layout->addSpacing(4);
    layout->addWidget(secondary(model.modelsHeader, Typography::caption(QFont::DemiBold), content));
    for (const ModelTokensViewModel& entry : model.models) {
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(new Dot(entry.color, 8, content));
        first->addWidget(plain(entry.name, Typography::callout(), content));
        first->addStretch();
        first->addWidget(plain(entry.total, Typography::callout(), content));
        layout->addLayout(first);
        QLabel* detail = secondary(entry.detail, Typography::caption(), content);
        // The left inset of 14 is the dot's 8 plus the row spacing of 6, which lines the detail up
        // under the model's name.
        detail->setContentsMargins(14, 0, 0, 2);
        layout->addWidget(detail);
    }
    return new Panel(QStringLiteral("Tokens"), QStringLiteral("Last 14 days"), content);
}

Panel* trail(const ResourcesPanelViewModel& model) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(layout, 6);
    if (model.collecting) {
        layout->addWidget(secondary(*model.collecting, Typography::caption(), content));
    } else {
        // The chart takes its own copy of the samples, so it can repaint after the model is gone.
        layout->addWidget(new TrailChart(model.samples, model.cpuTop, content));
        layout->addWidget(secondary(model.caption, Typography::caption(), content, true));
    }
    return new Panel(QStringLiteral("Since the app opened"), QStringLiteral("CPU · memory"), content);
}

Panel* files(const FilesPanelViewModel& model) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(layout, 4);
    // The empty text does not end the function; rows, if the model has any, are still listed below
    // it.
    if (model.empty) layout->addWidget(secondary(*model.empty, Typography::callout(), content));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    for (const FileRow& row : model.rows) {
        auto* line = new QHBoxLayout;
        QLabel* name = plain(QString::fromStdString(std::string(PathNames::baseName(row.path))), mono, content);
        // The row shows just the base name, so the tooltip's full path is what tells a/util.cpp
        // from b/util.cpp.
        name->setToolTip(QString::fromStdString(row.path));
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        line->addWidget(secondary(model.countText(row), Typography::caption(), content));
        layout->addLayout(line);
    }
    return new Panel(QStringLiteral("Files changed"), model.note, content);
}

// The text wraps, so a long note grows the card downwards rather than sideways.
Panel* note(const QString& title, const QString& text) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = column(layout, 0);
    layout->addWidget(secondary(text, Typography::callout(), content, true));
    return new Panel(title, std::nullopt, content);
}

} // namespace SessionPanelViews
