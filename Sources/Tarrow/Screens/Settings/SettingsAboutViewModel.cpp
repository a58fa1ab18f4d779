/*
 * Turns the app's version, the maker's address and a snapshot of the updater into the texts and
 * flags of the About tab. build() fills the fixed texts first, then leaves early if there is no
 * updater or it doesn't check, so that the update controls keep their disabled defaults. Otherwise
 * the updater's state decides the button and the status line separately. The current time is
 * passed in, so the same inputs give the same result.
 */
#include "Screens/Settings/SettingsAboutViewModel.h"

#include "Kit/Fmt.h"
#include "Model/DemoRefusal.h"

SettingsAboutViewModel SettingsAboutViewModel::build(const std::optional<std::string>& appVersion,
                                                     const QString& makerAddress,
                                                     const std::optional<UpdateInputs>& update) {
    SettingsAboutViewModel vm;
    vm.name = QStringLiteral("Tarrow?");
    // An empty version string counts as no version and also gives "Version dev".
    const QString version =
        appVersion && !appVersion->empty() ? QString::fromStdString(*appVersion) : QStringLiteral("dev");
    vm.version = QStringLiteral("Version ") + version;
    vm.maker = QStringLiteral("by Quenby Limited");
    vm.makerLink = webLink(makerAddress);
    vm.disclaimer = QStringLiteral("Not made by or affiliated with Anthropic.");
    vm.autoCheck = QStringLiteral("Check for updates automatically");
    vm.checkButton = QStringLiteral("Check Now");
    if (!update) {
        vm.updateStatus = QStringLiteral("Update checks aren\u2019t available in this version.");
        return vm;
    }
    if (!update->checksForUpdates) {
        const std::string_view noChecks = update->demo ? DemoRefusal::noUpdateChecks : Updater::noChecks;
        // A string_view need not end in a null character, so its length is passed along.
        vm.updateStatus = QString::fromUtf8(noChecks.data(), qsizetype(noChecks.size()));
        return vm;
    }
    using Kind = Updater::State::Kind;
    const Updater::State& state = update->state;
    vm.autoCheckOn = update->autoCheck;
    vm.autoCheckEnabled = true;
    // An offer needs the release itself, since the button shows its version. While downloading,
    // the button stays the install one, although the status line goes back to the last check.
    const bool offered = (state.kind == Kind::available || state.kind == Kind::downloading) && state.release;
    if (offered) {
        vm.checkButton = QStringLiteral("Install %1\u2026").arg(QString::fromStdString(state.release->version));
        vm.checkOpensSheet = true;
        vm.checkEnabled = true;
    } else {
        // The button is disabled during a check, so a second one can't be started from here.
        vm.checkEnabled = state.kind != Kind::checking;
    }
    switch (state.kind) {
    case Kind::available:
        vm.updateStatus = QStringLiteral("Version %1 is available")
                              .arg(state.release ? QString::fromStdString(state.release->version) : QString());
        break;
    case Kind::checking: vm.updateStatus = QStringLiteral("Checking\u2026"); break;
    case Kind::upToDate: vm.updateStatus = QStringLiteral("Up to date"); break;
    case Kind::failed: vm.updateStatus = QString::fromStdString(state.message); break;
    case Kind::idle:
    case Kind::downloading:
    case Kind::installing:
        vm.updateStatus = lastChecked(update->lastCheck, update->now, update->lastCheckFailed);
        break;
    }
    return vm;
}

// A check less than 10 seconds old reads "just now": 4 seconds gives "Last checked just now",
// while 300 goes through Fmt::duration. A check time ahead of `now` gives a negative span and also
// reads "just now".
QString SettingsAboutViewModel::lastChecked(std::optional<Instant> lastCheck, Instant now, bool failed) {
    if (!lastCheck) return {};
    const double elapsed = now - *lastCheck;
    const QString what = failed ? QStringLiteral("Last check failed ") : QStringLiteral("Last checked ");
    if (elapsed < 10) return what + QStringLiteral("just now");
    return what + Fmt::duration(elapsed) + QStringLiteral(" ago");
}

// A bare host name without a scheme parses as a path, so its scheme and host are empty and it
// gives none. A mail address link fails on both the host and the scheme.
std::optional<QUrl> SettingsAboutViewModel::webLink(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

QString SettingsAboutViewModel::makerAddress() { return QStringLiteral("https://quenby.example/tarrow"); }
