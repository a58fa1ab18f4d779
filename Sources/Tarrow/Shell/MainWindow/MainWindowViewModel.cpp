/*
 * Turns one set of inputs into everything the window shows, leaving each part to its own builder.
 * It keeps nothing between calls.
 */
#include "Shell/MainWindow/MainWindowViewModel.h"

MainWindowViewModel MainWindowViewModel::build(const Inputs& in) {
    MainWindowViewModel vm;
    vm.navigation = NavigationViewModel::build(in.navigation);
    vm.monitoring = MonitoringCardViewModel::build(in.hookInstalled);
    vm.memory = MemoryCardViewModel::build(in.memory);
    vm.update = UpdateCardViewModel::build(in.updateVersion);
    vm.live = LiveIndicatorViewModel::build(in.paused, in.refreshSeconds, in.demo);
    vm.pause = ToolbarButtonViewModel::pause(in.paused, in.demo);
    vm.refresh = ToolbarButtonViewModel::refresh(in.storageScanning);
    vm.menus = MenuViewModel::build({in.paused, in.sidePanelShown, in.trayMissing, in.checksForUpdates, in.demo});
    // The scan flag matters only in the storage section, where it chooses between the waiting
    // screen and the chosen one.
    vm.screen = Navigation::route(in.navigation.section, in.navigation.storageSection, in.hasStorageScan);
    if (const auto message = Sheets::toast(in.appMessage, in.storageMessage)) {
        vm.toast = message->text;
        // A failure is shown the way a notice is, so it rests over the detail column and stays
        // until closed.
        vm.toastIsNotice = message->failure;
    } else if (in.notice) {
        // A notice waits for the messages of what the user just did, and then stays.
        vm.toast = in.notice;
        vm.toastIsNotice = true;
    }
    return vm;
}
