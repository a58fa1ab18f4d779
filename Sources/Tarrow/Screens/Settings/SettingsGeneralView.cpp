/*
 * Builds the General tab and keeps its controls equal to the stored settings. The constructor
 * creates the sections in display order, connects each control to its callback in Actions, and
 * finishes with apply(), which can be called again whenever the settings change. A user's change
 * goes out through a callback, and the settings come back in through apply(). Section titles, row
 * labels and the app and beta footers are set only at construction; apply() refreshes the values,
 * the enabled states, the Codex detail and the side panel's footer.
 */
#include "Screens/Settings/SettingsGeneralView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"

#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int sliderWidth = 220;

} // namespace

SettingsGeneralView::SettingsGeneralView(const SettingsGeneralViewModel& vm, Actions a, QWidget* parent)
    : SettingsForm(parent) {
    setObjectName(QStringLiteral("settingsGeneral"));

    SettingsSection* appearance = addSection(vm.appearance.label);
    appearance_ = new SegmentedChoice<AppAppearance>(vm.appearance, a.appearance, this);
    appearance->addRow(vm.appearance.label, appearance_);

    SettingsSection* app = addSection(QStringLiteral("App"));
    openAtLogin_ = new ToggleRow(a.openAtLogin, this);
    showInTray_ = new ToggleRow(a.showInMenuBar, this);
    showInTaskbar_ = new ToggleRow(a.showInTaskbar, this);
    for (ToggleRow* toggle : {openAtLogin_, showInTray_, showInTaskbar_}) app->addWide(toggle);
    app->setFooter(vm.appFooter);

    // Created without a header text, because setHeaderWidget() below supplies a title with the
    // beta tag beside it.
    SettingsSection* beta = addSection();
    auto* betaHeader = new QWidget(this);
    auto* betaTitle = new QHBoxLayout(betaHeader);
    betaTitle->setContentsMargins(0, 0, 0, 0);
    betaTitle->setSpacing(6);
    betaTitle->addWidget(new SecondaryLabel(vm.betaHeader, Typography::caption(QFont::DemiBold), betaHeader));
    betaTitle->addWidget(new BetaTag(betaHeader));
    betaTitle->addStretch(1);
    beta->setHeaderWidget(betaHeader);
    codexRow_ = new QWidget(this);
    auto* codexLine = new QHBoxLayout(codexRow_);
    codexLine->setContentsMargins(0, 0, 0, 0);
    codexLine->setSpacing(8);
    // The checkbox carries no text of its own, since the dot, title and detail are separate
    // widgets next to it. The accessible name tells a screen reader what it switches.
    codex_ = new QCheckBox(codexRow_);
    codex_->setAccessibleName(vm.codex.label);
    connect(codex_, &QCheckBox::toggled, this, a.codexBeta);
    codexLine->addWidget(codex_, 0, Qt::AlignVCenter);
    codexLine->addWidget(new Dot(Theme::Token::codex, 8, codexRow_), 0, Qt::AlignVCenter);
    auto* codexTexts = new QVBoxLayout;
    codexTexts->setSpacing(1);
    auto* codexTitle = new QLabel(vm.codex.label, codexRow_);
    codexTitle->setFont(Typography::body());
    codexTitle->setBuddy(codex_);
    codexTexts->addWidget(codexTitle);
    codexDetail_ = new SecondaryLabel(QString(), Typography::caption(), codexRow_);
    codexDetail_->setWordWrap(true);
    codexTexts->addWidget(codexDetail_);
    codexLine->addLayout(codexTexts, 1);
    beta->addWide(codexRow_);
    beta->setFooter(vm.betaFooter);

    // Kept in a member because apply() changes this section's footer.
    sidePanelSection_ = addSection(vm.sidePanelHeader);
    sidePanel_ = new ToggleRow(a.sidePanelEnabled, this);
    sidePanelSection_->addWide(sidePanel_);
    sidePanelEdge_ = new PickerBox<SidePanelEdge>(a.sidePanelEdge, this);
    sidePanelSection_->addRow(vm.sidePanelEdge.label, sidePanelEdge_);
    sidePanelMode_ = new PickerBox<SidePanelMode>(a.sidePanelMode, this);
    sidePanelSection_->addRow(vm.sidePanelMode.label, sidePanelMode_);
    sidePanelPinned_ = new ToggleRow(a.sidePanelPinned, this);
    sidePanelSection_->addWide(sidePanelPinned_);
    heightRow_ = new QWidget(this);
    auto* heightLine = new QHBoxLayout(heightRow_);
    heightLine->setContentsMargins(0, 0, 0, 0);
    heightLine->setSpacing(8);
    heightLine->addWidget(new SecondaryLabel(vm.heightTop, Typography::caption(), heightRow_));
    height_ = new QSlider(Qt::Horizontal, heightRow_);
    height_->setRange(0, sliderSteps);
    height_->setFixedWidth(sliderWidth);
    height_->setAccessibleName(QStringLiteral("Height"));
    heightLine->addWidget(height_);
    heightLine->addWidget(new SecondaryLabel(vm.heightBottom, Typography::caption(), heightRow_));
    // Turns the slider's whole steps into a position from 0 to 1, going through double so that the
    // fraction is kept. valueChanged also fires during a drag, so the callback runs for each step
    // passed.
    connect(height_, &QSlider::valueChanged, this, [position = a.sidePanelPosition](int value) {
        // The ends store exactly 0 and 1.
        position(static_cast<double>(value) / sliderSteps);
    });
    // The whole line with its two end captions is the row's control, so disabling heightRow_ also
    // dims the row's label.
    sidePanelSection_->addRow(vm.heightLabel, heightRow_);

    SettingsSection* live = addSection(QStringLiteral("Live updates"));
    refresh_ = new PickerBox<double>(a.refreshSeconds, this);
    live->addRow(vm.refresh.label, refresh_);
    leftovers_ = new ToggleRow(a.notifyLeftovers, this);
    live->addWide(leftovers_);
    // Must follow the last section, as it closes the page with a stretch.
    finish();
    // Gives the controls their first values, and needs every one of them to exist.
    apply(vm);
}

void SettingsGeneralView::apply(const SettingsGeneralViewModel& vm) {
    appearance_->apply(vm.appearance);
    openAtLogin_->apply(vm.openAtLogin);
    showInTray_->apply(vm.showInTray);
    showInTaskbar_->apply(vm.showInTaskbar);
    {
        // codex_ is a plain checkbox without ToggleRow's apply(), so its signals are blocked here;
        // otherwise loading the setting would call the codexBeta callback.
        const QSignalBlocker quiet(codex_);
        codex_->setChecked(vm.codex.on);
    }
    // Disabling the row also disables the checkbox, title and detail inside it.
    codexRow_->setEnabled(vm.codex.enabled);
    codexDetail_->setText(vm.codexDetail);
    sidePanelSection_->setFooter(vm.sidePanelFooter);
    sidePanel_->apply(vm.sidePanel);
    sidePanelEdge_->apply(vm.sidePanelEdge);
    sidePanelMode_->apply(vm.sidePanelMode);
    sidePanelPinned_->apply(vm.sidePanelPinned);
    // While the user holds the handle, the stored height is left out, so a refresh can't pull the
    // handle away from the pointer.
    if (!height_->isSliderDown()) {
        // Without this, setting the value would send the position, rounded to a step, back as a
        // new setting.
        const QSignalBlocker quiet(height_);
        // Out-of-range heights go to the nearest end: 1.3 becomes 1.0 and so the last step.
        // Rounding matters because a stored step divided and multiplied again can come out just
        // under the whole number, and cutting it off would move the handle one step back.
        height_->setValue(static_cast<int>(std::lround(std::clamp(vm.height, 0.0, 1.0) * sliderSteps)));
    }
    heightRow_->setEnabled(vm.heightEnabled);
    refresh_->apply(vm.refresh);
    leftovers_->apply(vm.leftovers);
}
