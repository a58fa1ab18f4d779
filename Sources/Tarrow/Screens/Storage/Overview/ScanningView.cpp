/*
 * Centres a spinner over three texts that `apply` fills from the view model, and calls `appeared_`
 * when the application shows the view.
 */
#include "Screens/Storage/Overview/ScanningView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QShowEvent>

ScanningView::ScanningView(std::function<void()> appeared, QWidget* parent)
    : QWidget(parent), appeared_(std::move(appeared)) {
    setObjectName(QStringLiteral("storageScanning"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the group in the
    // middle.
    column->addStretch();
    column->addWidget(new Spinner(32, this), 0, Qt::AlignHCenter);
    heading_ = new QLabel(this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setFont(Typography::system(15, QFont::DemiBold));
    column->addWidget(heading_, 0, Qt::AlignHCenter);
    count_ = new SecondaryLabel(QString(), Typography::body(), this);
    column->addWidget(count_, 0, Qt::AlignHCenter);
    note_ = new SecondaryLabel(QString(), Typography::callout(), this);
    column->addWidget(note_, 0, Qt::AlignHCenter);
    column->addStretch();
}

void ScanningView::apply(const ScanningViewModel& vm) {
    vm_ = vm;
    heading_->setText(vm.heading);
    count_->setText(vm.count);
    note_->setText(vm.note);
}

void ScanningView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; these do not run the callback.
    if (!event->spontaneous() && appeared_) appeared_();
}
