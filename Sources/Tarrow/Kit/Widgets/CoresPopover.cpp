#include "Kit/Widgets/CoresPopover.h"

#include "Kit/CpuFigure.h"
#include "Model/OffGuiThread.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/CoreGrid.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

namespace {

int activeCores() { return QThread::idealThreadCount(); }

// The computer's cores as the screen was told them (the demo's are made up); a figure built
// without them falls back to this computer's.
int machineCores(const CoresSpec& spec) { return spec.machineCores > 0 ? spec.machineCores : activeCores(); }

// The number of cores the popover reads, and the bars it expects.
int coreCount(const CoresSpec& spec) { return spec.cores.value_or(machineCores(spec)); }

} // namespace

CoresPopover::CoresPopover(CoresSpec spec, const CoreLoadSource& loads, QWidget* parent)
    : CoresPopover(spec, loads(spec.vmPID, coreCount(spec)), std::chrono::seconds(1), parent) {}

CoresPopover::CoresPopover(CoresSpec spec, Reader reader, std::chrono::milliseconds pause, QWidget* parent)
    : QWidget(parent), reader_(std::make_shared<Reader>(std::move(reader))), pause_(pause) {
    const CpuFigures::CoresText text =
        CpuFigures::coresText(spec.title, spec.perCore, spec.cores, spec.vmPID.has_value(), machineCores(spec));
    setFixedWidth(330);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    if (text.headline) {
        auto* header = new QVBoxLayout;
        header->setSpacing(2);
        auto* headline = new QLabel(*text.headline, this);
        headline->setTextFormat(Qt::PlainText);
        headline->setFont(Typography::headline());
        header->addWidget(headline);
        header->addWidget(new SecondaryLabel(*text.busy, Typography::callout(), this));
        column->addLayout(header);
    }
    auto* subtitle = new SecondaryLabel(text.subtitle, Typography::caption(QFont::DemiBold), this);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    area_ = new QStackedWidget(this);
    auto* spinner = new QProgressBar(area_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumSize(80, 8);
    area_->addWidget(spinner);
    grid_ = new CoreGrid(CoreGrid::Layout{2, 14, 5, 16, 38, 6}, area_);
    // The bars' room from the start: the popover opens at the height it keeps once they come.
    grid_->reserve(coreCount(spec));
    area_->addWidget(grid_);
    area_->addWidget(new SecondaryLabel(QStringLiteral("Couldn’t read the cores."), Typography::caption(), area_));
    column->addWidget(area_);

    if (text.footnote) {
        auto* footnote = new SecondaryLabel(*text.footnote, Typography::system(10), this);
        footnote->setWordWrap(true);
        column->addWidget(footnote);
    }
    cycle();
}

QString CoresPopover::showing() const {
    switch (area_->currentIndex()) {
    case 1: return QStringLiteral("bars");
    case 2: return QStringLiteral("unreadable");
    default: return QStringLiteral("waiting");
    }
}

void CoresPopover::cycle() {
    // The reading may outlast the popover: it then finishes and its result is dropped.
    OffGuiThread::run(
        this, [reader = reader_] { return (*reader)(); },
        [](CoresPopover& popover, const std::optional<std::vector<double>>& reading) { popover.arrived(reading); });
}

void CoresPopover::arrived(const std::optional<std::vector<double>>& reading) {
    unreadable_ = !reading || reading->empty();
    if (!unreadable_) {
        bars_ = *reading;
        grid_->setCores(bars_);
    }
    // The popover's window fits itself to a change of size (HoverPopover); sizing this widget
    // here would pull it out of its window's layout, to the height its first lines need.
    area_->setCurrentIndex(unreadable_ ? 2 : 1);
    QTimer::singleShot(pause_, this, &CoresPopover::cycle);
}

std::optional<HoverPopover::Spot> coresSpot(const QString& key, const QRect& rect, const std::optional<CoresSpec>& spec,
                                            const CoreLoadSource& loads) {
    if (!spec) return std::nullopt;
    return HoverPopover::Spot{key, rect, [spec = *spec, loads] { return new CoresPopover(spec, loads); }};
}
