/*
 * Turns a snapshot of the updater into the texts and switches of the sheet, with no state of its
 * own. Title, installed version and status are filled for every kind of state. Notes, release page
 * and the way to update follow only while a release is on offer, and the early return in the
 * middle separates the two parts.
 */
#include "Screens/Update/UpdateSheetViewModel.h"

#include "Kit/InlineMarkdown.h"

UpdateSheetViewModel UpdateSheetViewModel::build(const Inputs& in) {
    using Kind = Updater::State::Kind;
    UpdateSheetViewModel vm;
    const bool offered = in.state.kind == Kind::available || in.state.kind == Kind::downloading;
    // The offer stands while its download runs, so notes and page stay visible then. In other
    // states a release carried by the state is ignored.
    const std::optional<UpdateFeed::Release> release = offered ? in.state.release : std::nullopt;

    // A version being installed takes precedence over an offer in the title.
    if (in.installingVersion)
        vm.title = QStringLiteral("Installing Tarrow? ") + QString::fromStdString(*in.installingVersion);
    else if (release)
        vm.title = QStringLiteral("Tarrow? %1 is available").arg(QString::fromStdString(release->version));
    else vm.title = QStringLiteral("Software update");
    vm.youHave = QStringLiteral("You have %1.").arg(QString::fromStdString(in.currentVersion));

    switch (in.state.kind) {
    case Kind::checking:
        vm.statusStyle = StatusStyle::busy;
        vm.status = QStringLiteral("Checking\u2026");
        break;
    case Kind::downloading:
        vm.statusStyle = StatusStyle::busy;
        vm.status = QStringLiteral("Downloading and checking\u2026");
        break;
    case Kind::installing:
        vm.statusStyle = StatusStyle::busy;
        vm.status = QStringLiteral("Installing. The app reopens in a moment.");
        break;
    case Kind::upToDate:
        vm.statusStyle = StatusStyle::plain;
        vm.status = QStringLiteral("You have the latest version.");
        break;
    case Kind::failed:
        vm.statusStyle = StatusStyle::failure;
        vm.status = QString::fromStdString(in.state.message);
        break;
    case Kind::idle:
    case Kind::available: break;
    }

    // Without an offer showInstall keeps its default of false, which also makes Later the sheet's
    // default button.
    if (!release) return vm;
    vm.release = release;
    vm.notesHtml = InlineMarkdown::toHtml(QString::fromStdString(release->notes));
    if (release->page) {
        const QUrl page(QString::fromStdString(*release->page), QUrl::StrictMode);
        const QString scheme = page.scheme().toLower();
        // Only web addresses become a link; a "file:" address, for example, is dropped, and the
        // sentence below then says "website" instead of "release page".
        if (page.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            vm.releasePage = page;
    }
    if (!in.cannotInstall) {
        vm.showInstall = true;
        // During a download the button stays in place but can't be pressed again.
        vm.installEnabled = in.state.kind == Kind::available && in.installChecked;
    } else {
        vm.elsewhere = QStringLiteral(
                           "This copy can\u2019t update itself. %1 Download the new version from the %2, or "
                           "update it the way you installed it.")
                           .arg(QString::fromStdString(*in.cannotInstall),
                                vm.releasePage ? QStringLiteral("release page") : QStringLiteral("website"));
    }
    return vm;
}
