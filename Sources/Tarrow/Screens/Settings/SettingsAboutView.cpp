#include "Screens/Settings/SettingsAboutView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SettingsAboutView::SettingsAboutView(const SettingsAboutViewModel& vm, std::function<void(const QUrl&)> open,
                                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsAbout"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new AppLogo(96, this), 0, Qt::AlignHCenter);
    auto* name = new QLabel(vm.name, this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Typography::system(22, QFont::Bold));
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(new SecondaryLabel(vm.version, Typography::body(), this), 0, Qt::AlignHCenter);

    maker_ = new QLabel(this);
    maker_->setFont(Typography::body());
    if (vm.makerLink) {
        // Rich text only for the link; the address was checked to be a web address.
        maker_->setTextFormat(Qt::RichText);
        maker_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                            .arg(vm.makerLink->toString(QUrl::FullyEncoded).toHtmlEscaped(), vm.maker.toHtmlEscaped()));
        maker_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(maker_, &QLabel::linkActivated, this,
                [open = std::move(open), link = *vm.makerLink](const QString&) { open(link); });
    } else {
        maker_->setTextFormat(Qt::PlainText);
        maker_->setText(vm.maker);
    }
    column->addWidget(maker_, 0, Qt::AlignHCenter);
    column->addWidget(new SecondaryLabel(vm.disclaimer, Typography::caption(), this), 0, Qt::AlignHCenter);

    column->addSpacing(10);
    autoCheck_ = new QCheckBox(vm.autoCheck, this);
    autoCheck_->setChecked(vm.autoCheckOn);
    autoCheck_->setEnabled(vm.autoCheckEnabled);
    column->addWidget(autoCheck_, 0, Qt::AlignHCenter);
    auto* updateRow = new QHBoxLayout;
    updateRow->setSpacing(8);
    updateRow->addStretch(1);
    check_ = new QPushButton(vm.checkButton, this);
    check_->setAutoDefault(false);
    check_->setEnabled(vm.checkEnabled);
    updateRow->addWidget(check_);
    updateRow->addWidget(new SecondaryLabel(vm.updateStatus, Typography::caption(), this));
    updateRow->addStretch(1);
    column->addLayout(updateRow);
    column->addStretch(1);
}
