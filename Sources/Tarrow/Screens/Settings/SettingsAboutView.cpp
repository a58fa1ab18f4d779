/*
 * Lays out the About column and keeps its update rows in step with the updater. The constructor
 * builds everything that stays the same and ends with applyUpdateRows(), which creates the check
 * button and can be called again whenever the updater's state changes. User actions leave through
 * two signals and the `open` callback, so the view itself neither checks for updates nor stores a
 * setting.
 */
#include "Screens/Settings/SettingsAboutView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/FocusRing.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Texts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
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
        // Both values are escaped because the label parses them as HTML. They go into one arg()
        // call, which fills both places in a single pass: a percent sequence such as %20 in the
        // encoded address is not taken for a placeholder.
        maker_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                            .arg(vm.makerLink->toString(QUrl::FullyEncoded).toHtmlEscaped(), vm.maker.toHtmlEscaped()));
        maker_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        ringWhileFocused(maker_); // the style draws nothing round a focused link
        // The lambda owns its own copies of the callback and the address, so `vm` need not outlive
        // the constructor.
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
    connect(autoCheck_, &QCheckBox::toggled, this, &SettingsAboutView::autoCheckToggled);
    column->addWidget(autoCheck_, 0, Qt::AlignHCenter);
    updateRow_ = new QHBoxLayout;
    updateRow_->setSpacing(8);
    updateRow_->addStretch(1);
    status_ = new SecondaryLabel(QString(), Typography::caption(), this);
    // A failure's sentence can be long (a leftover's folder and why it stayed): it wraps within
    // the sheet rather than running past its edge.
    status_->setWordWrap(true);
    updateRow_->addWidget(status_);
    updateRow_->addStretch(1);
    column->addLayout(updateRow_);
    column->addStretch(1);
    // Comes last because it uses the checkbox, the row and the status label created above.
    applyUpdateRows(vm);
}

void SettingsAboutView::applyUpdateRows(const SettingsAboutViewModel& vm) {
    {
        // Without the blocker, setChecked() would emit toggled and the updater's own state would
        // go out through autoCheckToggled as if the user had chosen it.
        const QSignalBlocker quiet(autoCheck_);
        autoCheck_->setChecked(vm.autoCheckOn);
    }
    autoCheck_->setEnabled(vm.autoCheckEnabled);
    // The offer's button is the prominent kind; the two are different widgets.
    if (!checkButton_ || opensSheet_ != vm.checkOpensSheet) {
        if (checkButton_) {
            // This can run inside the old button's own click, when a receiver of checkPressed
            // refreshes the rows, so the button is deleted later. Until then it is out of the
            // layout and hidden, and doesn't show beside its successor.
            updateRow_->removeWidget(checkButton_);
            checkButton_->hide();
            checkButton_->deleteLater();
        }
        checkButton_ =
            vm.checkOpensSheet ? new ProminentButton(vm.checkButton, this) : new QPushButton(vm.checkButton, this);
        checkButton_->setAutoDefault(false);
        // opensSheet_ is read at the time of the click, so the signal matches the kind of button
        // then shown.
        connect(checkButton_, &QPushButton::clicked, this, [this] { emit checkPressed(opensSheet_); });
        // Index 0 is the leading stretch, so 1 puts the button just before the status text, for
        // the first button as for a replacement.
        updateRow_->insertWidget(1, checkButton_);
        opensSheet_ = vm.checkOpensSheet;
    }
    // A button that is kept still needs its text, for instance when the version on offer changes.
    checkButton_->setText(vm.checkButton);
    checkButton_->setEnabled(vm.checkEnabled);
    status_->setText(vm.updateStatus);
}
