#pragma once
// The About tab: the app's name and version, its maker with a link to the maker's site, the
// line on Anthropic, and the update rows: the automatic-check toggle, one button ("Check Now",
// or "Install …" while a version is on offer) and a status line. Without an updater, or in a
// build that doesn't check for updates, the rows say so and their controls stay disabled.

#include "Model/Updater.h"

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
    // The button opens the update sheet (an offer) rather than checking.
    bool checkOpensSheet = false;

    // What the update rows read of the updater.
    struct UpdateInputs {
        Updater::State state;
        std::optional<Instant> lastCheck;
        bool autoCheck = true;
        Instant now;
        // False in a build without a feed: the rows say so and their controls stay disabled.
        bool checksForUpdates = true;
        bool lastCheckFailed = false;
        bool demo = false; // the demo never checks, and says so
    };

    static SettingsAboutViewModel build(const std::optional<std::string>& appVersion, const QString& makerAddress,
                                        const std::optional<UpdateInputs>& update = std::nullopt);
    // "Last checked 5 min ago", or "Last check failed 5 min ago"; empty before any check.
    static QString lastChecked(std::optional<Instant> lastCheck, Instant now, bool failed = false);
    // An http or https address with a host; none for anything else.
    static std::optional<QUrl> webLink(const QString& address);
    // The maker's site.
    static QString makerAddress();
};
