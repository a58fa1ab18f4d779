#pragma once
// The About tab: the app's name and version, its maker with a link to the maker's site, the
// line on Anthropic, and the update rows. Until the app can check for updates the rows say so
// and their controls stay disabled.

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

struct SettingsAboutViewModel {
    QString name;
    QString version; // "Version 0.1.0", or "Version dev" without a version
    QString maker;
    std::optional<QUrl> makerLink; // none when the address is not a web address
    QString disclaimer;

    // The update rows.
    QString autoCheck;
    bool autoCheckOn = false;
    bool autoCheckEnabled = false;
    QString checkButton;
    bool checkEnabled = false;
    QString updateStatus;

    static SettingsAboutViewModel build(const std::optional<std::string>& appVersion, const QString& makerAddress);
    // An http or https address with a host; none for anything else.
    static std::optional<QUrl> webLink(const QString& address);
    // The maker's site.
    static QString makerAddress();
};
