#pragma once
// The update sheet: the offered version with its release notes, and a check, a download or an
// installation followed as it runs. Everything comes from the updater's state; the sheet keeps
// none. Only a copy that can replace itself offers "Install and Relaunch"; any other copy says
// why it can't and where the new version comes from instead.

#include "Model/Updater.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

struct UpdateSheetViewModel {
    struct Inputs {
        Updater::State state;
        std::optional<std::string> installingVersion;
        std::string currentVersion;
        // Why this copy can't replace itself (the updater's sentence); none when it can.
        std::optional<std::string> cannotInstall;
        // Whether that is known yet: until then Install is shown, and can't be pressed.
        bool installChecked = true;
    };
    enum class StatusStyle { none, busy, plain, failure };

    QString title;
    QString youHave;                  // "You have 0.1.0."
    std::optional<QString> notesHtml; // while an offer stands; may be empty
    // The release on offer, which "Install and Relaunch" hands on.
    std::optional<UpdateFeed::Release> release;
    StatusStyle statusStyle = StatusStyle::none;
    QString status;
    std::optional<QUrl> releasePage;
    bool showInstall = false;
    bool installEnabled = false;
    // In place of the install button, for a copy that cannot replace itself.
    std::optional<QString> elsewhere;

    static UpdateSheetViewModel build(const Inputs& inputs);
    static constexpr int width = 460;
    static constexpr int notesMaximumHeight = 260;
};
