/*
 * Shows the file filters as a row of drop-down pickers with a Reset button. The pickers are made
 * empty, once, and apply fills them by position from the view model. A pick is turned into new
 * filters by the view model, starting from the last filters applied, and goes out through the
 * actions.
 */
#include "Screens/Storage/Files/FilterBar.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/FlowLayout.h"
#include "Kit/Widgets/Painting.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>

using PickerKind = FilterBarViewModel::PickerKind;

namespace {

constexpr int spacing = 8;
constexpr int pickerCount = 5;

} // namespace

FilterBar::FilterBar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* flow = new FlowLayout(spacing, this);
    for (int i = 0; i < pickerCount; ++i) {
        auto* picker = new QComboBox(this);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // activated fires only for the user's own picks, so setCurrentIndex in apply does not come
        // back here as a choice.
        connect(picker, &QComboBox::activated, this, [this, i](int index) {
            if (actions_.choose && static_cast<size_t>(i) < vm_.pickers.size())
                actions_.choose(vm_.choose(vm_.pickers[static_cast<size_t>(i)].which, index, filters_));
        });
        pickers_.push_back(picker);
        flow->addWidget(picker);
    }
    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    reset_->setFlat(true);
    reset_->setCursor(Qt::PointingHandCursor);
    reset_->setFont(Typography::body());
    colourReset();
    reset_->hide();
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (actions_.reset) actions_.reset();
    });
    flow->addWidget(reset_);
}

void FilterBar::apply(const FilterBarViewModel& vm, const FileFilters& filters) {
    filters_ = filters;
    for (size_t i = 0; i < vm.pickers.size() && i < pickers_.size(); ++i) {
        const FilterBarViewModel::Picker& wanted = vm.pickers[i];
        QComboBox* picker = pickers_[i];
        // Items are rebuilt only when the titles differ from those of the last view model, so vm_
        // must not be replaced until the loop is done. The index is set afterwards, because
        // clearing loses it.
        if (vm_.pickers.size() <= i || vm_.pickers[i].titles != wanted.titles) {
            picker->clear();
            for (const QString& title : wanted.titles) picker->addItem(title);
        }
        picker->setCurrentIndex(wanted.chosen);
        picker->setAccessibleName(wanted.name);
        picker->setMaximumWidth(wanted.maximumWidth > 0 ? wanted.maximumWidth : QWIDGETSIZE_MAX);
    }
    reset_->setVisible(vm.showsReset);
    vm_ = vm;
    updateGeometry();
}

void FilterBar::colourReset() {
    QPalette link = reset_->palette();
    link.setColor(QPalette::ButtonText, Painting::resolve(Theme::Token::accent, this));
    reset_->setPalette(link);
}

// The accent colour is stored in the button's own palette, so it has to be resolved again when the
// bar's palette changes.
void FilterBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) colourReset();
}

// Null for a picker the last view model did not have, and so for all of them before the first
// apply.
QComboBox* FilterBar::picker(PickerKind which) const {
    for (size_t i = 0; i < vm_.pickers.size(); ++i)
        if (vm_.pickers[i].which == which) return pickers_[i];
    return nullptr;
}
