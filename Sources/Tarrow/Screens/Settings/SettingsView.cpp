/*
 * Shows one tab's body at a time under the tab strip. A click only reports the tab's id through
 * chooseTab; strip and body change when apply() is next called with a view model that selects it.
 * For the tab already shown, apply() refreshes the body instead of making a new one.
 */
#include "Screens/Settings/SettingsView.h"

#include "Screens/Settings/SettingsTabBar.h"

#include "Kit/Widgets/Divider.h"

#include <QVBoxLayout>

SettingsView::SettingsView(Actions actions, QWidget* parent) : QDialog(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("settingsSheet"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(SettingsViewModel::size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar_ = new SettingsTabBar(
        [this](const std::string& id) {
            if (actions_.chooseTab) actions_.chooseTab(id);
        },
        [this] { accept(); }, this);
    column->addWidget(tabBar_);
    column->addWidget(divider(this));
    bodyHolder_ = new QVBoxLayout;
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyHolder_, 1);
}

void SettingsView::apply(const SettingsViewModel& vm) {
    tabBar_->apply(vm.tabs);
    // shown_ is empty before the first call and equals no body then, so the first apply() makes
    // one.
    if (shown_ == vm.body) {
        refreshBody();
        return;
    }
    if (body_.widget) {
        bodyHolder_->removeWidget(body_.widget);
        // Deletion waits for the event loop, so a handler of the old body that led here can still
        // return into a live widget.
        body_.widget->deleteLater();
    }
    shown_ = vm.body;
    body_ = {};
    if (actions_.makeBody) body_ = actions_.makeBody(vm.body, *this);
    if (body_.widget) bodyHolder_->addWidget(body_.widget);
}

void SettingsView::refreshBody() {
    if (body_.refresh) body_.refresh();
}
