/*
 * Builds the widgets of the Models tab once and refills them from a view model.
 * `ModelsTabView::apply` shows or hides the four sections and hands each its part, and
 * `RankList::apply` turns ranked rows into lines. Widgets are kept and hidden when not needed,
 * except the heading of a `RankList`, which is replaced when its words change. Qt parents own the
 * widgets.
 */
#include "Screens/Usage/ModelsTabView.h"

#include "Kit/Widgets/Cards.h"
#include "Screens/Usage/TokenChartsView.h"
#include "Screens/Usage/UsageLines.h"

#include <QBoxLayout>

RankList::RankList(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Only the lines exist from the start; `apply` inserts the heading and the empty note above
    // them.
    lines_ = new UsageLines(this);
    column->addWidget(lines_);
}

void RankList::apply(const RankListViewModel& vm) {
    // Valid because the constructor installs a `QVBoxLayout`; another layout there needs a change
    // here too.
    auto* column = static_cast<QVBoxLayout*>(layout());
    // `vm_` must still hold the previous model here, so it is overwritten only further down. The
    // first call deletes a null pointer, which does nothing; later, deleting the heading also
    // takes it out of the layout, so position 0 is free for the new one.
    if (!header_ || vm.title != vm_.title || vm.note != vm_.note) {
        delete header_;
        header_ = new SubHeader(vm.title, vm.note, this);
        column->insertWidget(0, header_);
    }
    // Made when first needed, then only shown or hidden. It keeps its first text, which holds as
    // long as `RankListViewModel::build` writes one fixed text.
    if (!empty_ && vm.emptyNote) {
        empty_ = new EmptyNote(*vm.emptyNote, this);
        column->insertWidget(1, empty_);
    }
    if (empty_) empty_->setVisible(vm.emptyNote.has_value());
    vm_ = vm;
    std::vector<UsageLine> lines;
    for (const RankListViewModel::Row& row : vm.rows) {
        UsageLine line;
        line.id = row.name;
        line.title = row.name;
        line.detail = row.detail.value_or(QString());
        line.fraction = row.fraction;
        line.barColor = row.color;
        line.figures = {{row.value, 70, std::nullopt, false, false, false},
                        {row.share, 50, std::nullopt, true, false, false}};
        lines.push_back(std::move(line));
    }
    lines_->setLines(std::move(lines));
}

ModelsTabView::ModelsTabView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("usageModels"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    // Heading and lines share a container, so hiding it removes both, and the column leaves no gap
    // for it.
    limits_ = new QWidget(this);
    auto* limitsColumn = new QVBoxLayout(limits_);
    limitsColumn->setContentsMargins(0, 0, 0, 0);
    limitsColumn->setSpacing(4);
    limitsColumn->addWidget(new SubHeader(QStringLiteral("Model limits"),
                                          QStringLiteral("Weekly limits per model, across all your devices"), limits_));
    limitLines_ = new UsageLines(limits_);
    limitsColumn->addWidget(limitLines_);
    column->addWidget(limits_);

    models_ = new RankList(this);
    column->addWidget(models_);

    mix_ = new QWidget(this);
    auto* mixColumn = new QVBoxLayout(mix_);
    mixColumn->setContentsMargins(0, 0, 0, 0);
    mixColumn->setSpacing(8);
    mixColumn->addWidget(new SubHeader(QStringLiteral("Model mix per day"),
                                       QStringLiteral("Share of each day’s tokens, last 14 days"), mix_));
    mixChart_ = new StackedBarChart(170, mix_);
    mixColumn->addWidget(mixChart_);
    column->addWidget(mix_);

    entrypoints_ = new RankList(this);
    column->addWidget(entrypoints_);
}

void ModelsTabView::apply(const ModelsTabViewModel& vm) {
    vm_ = vm;
    limits_->setVisible(!vm.modelLimits.empty());
    std::vector<UsageLine> lines;
    for (const LimitRowViewModel& row : vm.modelLimits) lines.push_back(limitLine(row));
    // Set even when empty, so that no lines of an earlier plan stay behind.
    limitLines_->setLines(std::move(lines));
    // A section without a model keeps its old contents while hidden; they are replaced before it
    // is used again.
    models_->setVisible(vm.models.has_value());
    if (vm.models) models_->apply(*vm.models);
    mix_->setVisible(vm.mix.has_value());
    if (vm.mix) mixChart_->apply(*vm.mix);
    entrypoints_->setVisible(vm.entrypoints.has_value());
    if (vm.entrypoints) entrypoints_->apply(*vm.entrypoints);
}
