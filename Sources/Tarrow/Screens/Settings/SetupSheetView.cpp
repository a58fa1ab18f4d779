/*
 * Builds the setup sheet's widgets once, as a scrolling page with a header and two steps over a
 * fixed footer, and then fills them from a view model. What the user does goes out through
 * Actions; the owner answers by calling apply() with a new model, which sets texts, visibility and
 * enabled states. The footer button, Escape and the window's close button all end in reject(),
 * which reports a dismissal unless the app itself closed the window.
 */
#include "Screens/Settings/SetupSheetView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/AppLogo.h"
#include "Kit/Widgets/Divider.h"
#include "Kit/Widgets/ProminentButton.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/FocusRing.h"
#include "Kit/Widgets/ScrollingPage.h"
#include "Screens/Settings/SetupSheetParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QToolButton>

namespace {

QLabel* bodyLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::body());
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// The column starts without a parent, and the constructor's addLayout() later gives it to the
// page's column, which then owns it. The steps' widgets are made with the page as their parent, so
// they do not depend on the column for one.
QVBoxLayout* stepColumn() {
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    return column;
}

} // namespace

SetupSheetView::SetupSheetView(Actions actions, QWidget* parent) : QDialog(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("setupSheet"));
    setFixedSize(SetupSheetViewModel::width, SetupSheetViewModel::height);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width and its labels wrap to that, so only the height needs
    // scrolling.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollsByKeyboard(scroll);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new AppLogo(48, content), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    title_ = new QLabel(content);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::system(17, QFont::Bold));
    titles->addWidget(title_);
    subtitle_ = new SecondaryLabel(QString(), Typography::body(), content);
    subtitle_->setWordWrap(true);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Step 1: the hook.
    auto* hook = stepColumn();
    hookTitle_ = new StepTitleView(content);
    hook->addWidget(hookTitle_);
    hookText_ = bodyLabel(content);
    hook->addWidget(hookText_);
    // What stands in the way on this computer, where it is seen before the long preview.
    settingsNote_ = new ToneLabel(Typography::callout(), content);
    settingsNote_->setObjectName(QStringLiteral("settingsNote"));
    hook->addWidget(settingsNote_);
    auto* compare = new QHBoxLayout;
    compare->setSpacing(12);
    withHook_ = new CompareView(content);
    compare->addWidget(withHook_, 1);
    withoutHook_ = new CompareView(content);
    compare->addWidget(withoutHook_, 1);
    hook->addLayout(compare);

    changeToggle_ = new QToolButton(content);
    changeToggle_->setObjectName(QStringLiteral("whatChanges"));
    changeToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    changeToggle_->setAutoRaise(true);
    changeToggle_->setFont(Typography::body());
    changeToggle_->setCursor(Qt::PointingHandCursor);
    ringWhileFocused(changeToggle_); // the style draws nothing round a raised-on-hover button
    connect(changeToggle_, &QToolButton::clicked, this, [this] {
        // Asks for the opposite of what the last apply() showed: if the box is open, this sends
        // false. The arrow and the box move only when the owner applies a model with the new
        // state.
        if (actions_.showChange) actions_.showChange(!shown_.changeExpanded);
    });
    hook->addWidget(changeToggle_, 0, Qt::AlignLeft);
    // The intro, the preview and the note share this holder, so that one setVisible() folds all
    // three.
    change_ = new QWidget(content);
    auto* changeColumn = new QVBoxLayout(change_);
    changeColumn->setContentsMargins(0, 0, 0, 0);
    changeColumn->setSpacing(6);
    changeIntro_ = new ToneLabel(Typography::callout(), change_);
    changeColumn->addWidget(changeIntro_);
    preview_ = new PreviewBox(change_);
    preview_->setObjectName(QStringLiteral("preview"));
    changeColumn->addWidget(preview_);
    changeNote_ = new ToneLabel(Typography::callout(), change_);
    changeColumn->addWidget(changeNote_);
    hook->addWidget(change_);

    backup_ = new QCheckBox(content);
    backup_->setFont(Typography::body());
    // Unlike the arrow toggle, the check box changes by itself at once and the action only tells
    // the owner. The owner has to keep the value, because the next apply() sets the box from the
    // model.
    connect(backup_, &QCheckBox::toggled, this, [this](bool on) {
        if (actions_.chooseBackup) actions_.chooseBackup(on);
    });
    hook->addWidget(backup_);
    hookErrorLine_ = new ToneLabel(Typography::callout(), content);
    hookErrorLine_->setObjectName(QStringLiteral("hookError"));
    hook->addWidget(hookErrorLine_);
    // The done label, the spinner and the button share this line. apply() shows either the label
    // or the button, with the spinner before the button while the step is busy.
    auto* hookEnd = new QHBoxLayout;
    hookEnd->setSpacing(10);
    hookEnd->addStretch();
    hookDone_ = new DoneLabel(content);
    hookEnd->addWidget(hookDone_);
    hookSpinner_ = new Spinner(16, content);
    hookEnd->addWidget(hookSpinner_, 0, Qt::AlignVCenter);
    hookButton_ = new ProminentButton(QString(), content);
    hookButton_->setAutoDefault(false);
    connect(hookButton_, &QPushButton::clicked, this, [this] {
        if (actions_.addHook) actions_.addHook();
    });
    hookEnd->addWidget(hookButton_);
    hook->addLayout(hookEnd);
    column->addLayout(hook);

    column->addWidget(divider(content));

    // Step 2: the companion plug-in.
    auto* plugin = stepColumn();
    pluginTitle_ = new StepTitleView(content);
    plugin->addWidget(pluginTitle_);
    pluginText_ = bodyLabel(content);
    plugin->addWidget(pluginText_);
    pluginNote_ = new ToneLabel(Typography::callout(), content);
    plugin->addWidget(pluginNote_);
    pluginResultLine_ = new ToneLabel(Typography::callout(), content);
    pluginResultLine_->setObjectName(QStringLiteral("pluginResult"));
    plugin->addWidget(pluginResultLine_);
    pluginHint_ = new ToneLabel(Typography::callout(), content);
    pluginHint_->setObjectName(QStringLiteral("pluginHint"));
    plugin->addWidget(pluginHint_);
    auto* pluginEnd = new QHBoxLayout;
    pluginEnd->setSpacing(10);
    pluginEnd->addStretch();
    pluginDone_ = new DoneLabel(content);
    pluginEnd->addWidget(pluginDone_);
    spinner_ = new Spinner(16, content);
    pluginEnd->addWidget(spinner_, 0, Qt::AlignVCenter);
    pluginButton_ = new ProminentButton(QString(), content);
    pluginButton_->setAutoDefault(false);
    connect(pluginButton_, &QPushButton::clicked, this, [this] {
        if (actions_.installPlugin) actions_.installPlugin();
    });
    pluginEnd->addWidget(pluginButton_);
    plugin->addLayout(pluginEnd);
    column->addLayout(plugin);
    // Takes the spare height when the steps are shorter than the viewport, so they stay at the
    // top.
    column->addStretch();

    // Footer: left outside the scrolling part, so leaving is always at hand.
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 16);
    footer_ = new SecondaryLabel(QString(), Typography::caption(), this);
    footer->addWidget(footer_, 1, Qt::AlignVCenter);
    leave_ = new QPushButton(this);
    leave_->setFont(Typography::body());
    leave_->setAutoDefault(false);
    // Connected to reject() and not to accept(), so that leaving by this button is reported
    // through dismiss, as Escape is.
    connect(leave_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(leave_);
    outer->addWidget(divider(this));
    outer->addLayout(footer);
}

QPushButton* SetupSheetView::hookButton() const { return hookButton_; }

QPushButton* SetupSheetView::pluginButton() const { return pluginButton_; }

// spinner_ is the one in the plug-in step; the hook step has its own.
QWidget* SetupSheetView::busyIndicator() const { return spinner_; }

QWidget* SetupSheetView::hookBusyIndicator() const { return hookSpinner_; }

// Can be called again at any time, since the sheet's widgets are reused and none is made twice. An
// optional line without a value is hidden and not touched further: it keeps its old text unseen
// until a model brings a new one.
void SetupSheetView::apply(const SetupSheetViewModel& vm) {
    shown_ = vm;
    setWindowTitle(vm.windowTitle);
    title_->setText(vm.title);
    subtitle_->setText(vm.subtitle);

    hookTitle_->apply(vm.hookStep);
    hookText_->setText(vm.hookText);
    withHook_->apply(vm.withHook);
    withoutHook_->apply(vm.withoutHook);
    changeToggle_->setText(vm.changeTitle);
    changeToggle_->setArrowType(vm.changeExpanded ? Qt::DownArrow : Qt::RightArrow);
    change_->setVisible(vm.changeExpanded);
    // Without a colour of its own, the line takes ToneLabel's secondary one.
    changeIntro_->apply({vm.changeIntro, std::nullopt});
    preview_->setText(vm.preview);
    changeNote_->apply({vm.changeNote, std::nullopt});
    settingsNote_->setVisible(vm.settingsNote.has_value());
    if (vm.settingsNote) settingsNote_->apply(*vm.settingsNote);
    backup_->setVisible(vm.backupCheckbox.has_value());
    if (vm.backupCheckbox) backup_->setText(*vm.backupCheckbox);
    {
        // toggled is emitted for changes made in code as well. Without the blocker, setting the
        // box from the model would call chooseBackup as if the user had clicked it.
        const QSignalBlocker quiet(backup_);
        backup_->setChecked(vm.backupChecked);
    }
    hookErrorLine_->setVisible(vm.hookError.has_value());
    if (vm.hookError) hookErrorLine_->apply(*vm.hookError);
    hookDone_->setVisible(vm.hookAction.done);
    hookDone_->setText(vm.hookAction.doneLabel);
    // done outranks busy: with both true only the done label shows, while busy alone shows the
    // spinner next to the button.
    hookSpinner_->setVisible(!vm.hookAction.done && vm.hookAction.busy);
    hookButton_->setVisible(!vm.hookAction.done);
    hookButton_->setText(vm.hookAction.button);
    hookButton_->setEnabled(vm.hookAction.enabled);

    pluginTitle_->apply(vm.pluginStep);
    pluginText_->setText(vm.pluginText);
    pluginNote_->apply({vm.pluginNote, std::nullopt});
    pluginResultLine_->setVisible(vm.pluginResult.has_value());
    if (vm.pluginResult) pluginResultLine_->apply(*vm.pluginResult);
    pluginHint_->setVisible(vm.pluginHint.has_value());
    if (vm.pluginHint) pluginHint_->apply({*vm.pluginHint, std::nullopt});
    pluginDone_->setVisible(vm.pluginAction.done);
    pluginDone_->setText(vm.pluginAction.doneLabel);
    spinner_->setVisible(!vm.pluginAction.done && vm.pluginAction.busy);
    pluginButton_->setVisible(!vm.pluginAction.done);
    pluginButton_->setText(vm.pluginAction.button);
    pluginButton_->setEnabled(vm.pluginAction.enabled);

    footer_->setText(vm.footer);
    leave_->setText(vm.leave);
}

void SetupSheetView::reject() {
    // takenDown_ is set by closeEvent() when the app closed the window, and the user then has
    // dismissed nothing. The action runs before the base call, which hides the dialog and emits
    // its finished and rejected signals.
    if (!takenDown_ && actions_.dismiss) actions_.dismiss();
    QDialog::reject();
}

void SetupSheetView::keyPressEvent(QKeyEvent* event) {
    // Return presses the button that holds the focus. None of the sheet's buttons is a default
    // one: Return elsewhere does nothing, so it never adds the hook unasked.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only a QPushButton matches. With the focus on the arrow toggle or the check box the cast
        // gives null, and the key goes on to QDialog; a disabled button lets it through in the
        // same way. After a click the return keeps QDialog from handling the same key as well.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void SetupSheetView::closeEvent(QCloseEvent* event) {
    // The window manager's close button is the user's; a close() from the app is the window
    // taking the sheet down.
    if (!event->spontaneous()) takenDown_ = true;
    // For a visible dialog QDialog's handler calls reject(), which reads takenDown_, so the flag
    // has to be set before this call.
    QDialog::closeEvent(event);
}
