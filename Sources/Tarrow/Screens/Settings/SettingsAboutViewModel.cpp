#include "Screens/Settings/SettingsAboutViewModel.h"

SettingsAboutViewModel SettingsAboutViewModel::build(const std::optional<std::string>& appVersion,
                                                     const QString& makerAddress) {
    SettingsAboutViewModel vm;
    vm.name = QStringLiteral("Tarrow?");
    const QString version = appVersion && !appVersion->empty() ? QString::fromStdString(*appVersion)
                                                               : QStringLiteral("dev");
    vm.version = QStringLiteral("Version ") + version;
    vm.maker = QStringLiteral("by Quenby Limited");
    vm.makerLink = webLink(makerAddress);
    vm.disclaimer = QStringLiteral("Not made by or affiliated with Anthropic.");
    vm.autoCheck = QStringLiteral("Check for updates automatically");
    vm.checkButton = QStringLiteral("Check Now");
    vm.updateStatus = QStringLiteral("Update checks aren\u2019t available in this version.");
    return vm;
}

std::optional<QUrl> SettingsAboutViewModel::webLink(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

QString SettingsAboutViewModel::makerAddress() { return QStringLiteral("https://quenby.example/tarrow"); }
