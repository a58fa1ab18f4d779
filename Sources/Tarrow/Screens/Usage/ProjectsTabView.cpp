/*
 * Builds the tab's widgets once and refills them on each apply, which flattens the groups and
 * their sessions into one list of lines. Choices go out through the callbacks in Actions. Nothing
 * here recomputes the model, so a new period or a folded group reaches the list only when the
 * owner calls apply again. The picker alone is replaced instead of updated, whenever its titles
 * change.
 */
#include "Screens/Usage/ProjectsTabView.h"

#include "Kit/Widgets/EmptyState.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Usage/UsageLines.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

constexpr int pickerWidth = 340;

} // namespace

ProjectsTabView::ProjectsTabView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("usageProjects"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    header_ = new QHBoxLayout;
    note_ = new SecondaryLabel(QString(), Typography::callout(), this);
    note_->setWordWrap(true);
    header_->addWidget(note_, 1);
    header_->addSpacing(12);
    column->addLayout(header_);
    // Four blank titles create the first picker, because apply reads picker_->titles() before it
    // sets anything.
    setPeriods({QString(), QString(), QString(), QString()});
    dayNote_ = new SecondaryLabel(QString(), Typography::caption(), this);
    column->addWidget(dayNote_);
    empty_ = new EmptyState(this);
    column->addWidget(empty_);
    lines_ = new UsageLines(this);
    lines_->onToggle = [this](const QString& group) {
        if (actions_.toggleGroup) actions_.toggleGroup(group.toStdString());
    };
    column->addWidget(lines_);
}

void ProjectsTabView::setPeriods(const QStringList& titles) {
    auto* fresh = new SegmentedPicker(titles, pickerWidth, this);
    if (picker_) {
        // The swap needs the old picker still in the row: deleting it first would take its layout
        // item away and leave no place to fill.
        delete header_->replaceWidget(picker_, fresh); // the layout hands back the old item
        delete picker_;
    } else {
        header_->addWidget(fresh, 0, Qt::AlignVCenter);
    }
    picker_ = fresh;
    // The old connection went with the old picker, so each new one is connected again. The index
    // is cast straight to Period, so the titles must keep the enum's order: index 1 is yesterday.
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        period_ = static_cast<ProjectsPeriod::Period>(index);
        if (actions_.choosePeriod) actions_.choosePeriod(period_);
    });
}

void ProjectsTabView::apply(const ProjectsTabViewModel& vm) {
    // The picker's labels follow the day (yesterday's name).
    if (vm.periods != picker_->titles()) setPeriods(vm.periods);
    vm_ = vm;
    // Set after a possible rebuild, so that a fresh picker gets the selection too.
    picker_->setIndex(vm.period);
    note_->setText(vm.note);
    dayNote_->setText(vm.dayNote.value_or(QString()));
    dayNote_->setVisible(vm.dayNote.has_value());
    empty_->setTexts(QStringLiteral("gauge"), vm.emptyNote.value_or(QString()), QString());
    empty_->setVisible(vm.emptyNote.has_value());

    std::vector<UsageLine> lines;
    for (const ProjectGroupViewModel& group : vm.groups) {
        UsageLine header;
        header.id = group.name;
        header.groupHeader = true;
        header.title = group.name;
        header.detail = group.total;
        header.toggle = group.toggle;
        // A header goes in directly before its own sessions; a folded group has no rows and leaves
        // only this line.
        lines.push_back(std::move(header));
        for (const UsageProjectRowViewModel& row : group.rows) {
            UsageLine line;
            line.id = row.id;
            line.title = row.title;
            line.detail = row.detail;
            line.fraction = row.fraction;
            line.barColor = Theme::Token::container;
            line.figures = {{row.value, 70, std::nullopt, false, false, false},
                            {row.today, 80, std::nullopt, true, false, true}};
            lines.push_back(std::move(line));
        }
    }
    lines_->setLines(std::move(lines));
}
