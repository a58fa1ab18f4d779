#include "Screens/Update/UpdateSheetScreen.h"

#include "Screens/Update/UpdateSheetView.h"

#include "Model/Updater.h"

UpdateSheetView* updateSheet(Updater& updater, std::function<void(const QUrl&)> openUrl, QWidget* parent) {
    UpdateSheetView::Actions actions;
    actions.install = [&updater](const UpdateFeed::Release& release) { updater.install(release); };
    actions.openUrl = std::move(openUrl);
    auto* sheet = new UpdateSheetView(std::move(actions), parent);
    auto refresh = [&updater, sheet] {
        sheet->apply(
            UpdateSheetViewModel::build({updater.state(), updater.installingVersion(), updater.currentVersion(),
                                         updater.cannotInstall(), updater.installChecked()}));
    };
    // At once rather than once per burst: the updater changes one value at a time, so there is
    // no burst to gather, and the sheet is current as soon as the state moves on (the release
    // Install hands on is always the one on offer).
    for (auto changed : {&Updater::stateChanged, &Updater::installingVersionChanged, &Updater::installCheckedChanged})
        QObject::connect(&updater, changed, sheet, refresh);
    updater.checkInstall();
    refresh();
    return sheet;
}
