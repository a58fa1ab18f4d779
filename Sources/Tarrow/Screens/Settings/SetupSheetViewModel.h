#pragma once
// What the first-run setup sheet shows: two optional steps, adding the hook to Claude Code's
// settings and installing the companion plug-in, each with what it gives, whether it is done,
// and the result of the last attempt. Besides the installers' own sentences it tells a new
// user beforehand what stands in the way on this computer: no Claude Code folder, a settings
// file that is missing, a link, unreadable or not JSON (never overwritten), and after a
// failed plug-in install without Claude Code's tool, where it was looked for.

#include "Kit/Theme.h"
#include "Model/AppModel.h"

#include "Setup/HookInstaller.h"
#include "Support/Instant.h"

#include <QString>
#include <QStringList>

#include <optional>

struct SetupSheetViewModel {
    struct Inputs {
        // The model's setup status.
        bool hookInstalled = false;
        bool connectorInstalled = false;
        bool carriesHook = true;   // the app has its copy of the hook program
        bool carriesPlugin = true; // and of the plug-in folder
        QString preview;           // the installer's own text of what it writes
        QString settingsFile;      // Claude Code's settings.json, as shown ("~/.claude/settings.json")
        QString claudeFolder;      // Claude Code's folder, as shown
        QString supportFolder;     // Tarrow's data folder, as shown
        // None until the model has read the file.
        std::optional<HookInstaller::SettingsCheck> settings;
        // The sheet's own state, for one showing.
        bool backup = true; // save a copy of settings.json first
        bool showChange = true;
        std::optional<QString> hookError;
        bool addingHook = false;
        std::optional<AppModel::SetupOutcome> pluginResult;
        bool installingPlugin = false;
    };

    // A numbered step heading: the badge shows the number, or a tick once done.
    struct StepTitle {
        int number = 0;
        QString title;
        bool done = false;
        bool operator==(const StepTitle&) const = default;
    };
    // One column of the hook's with/without comparison.
    struct Compare {
        QString title;
        Theme::Paint color = Theme::Token::accent;
        bool tick = true; // ticks, or dashes
        QStringList lines;
        bool operator==(const Compare&) const = default;
    };
    // A line of text in a colour; none: the secondary text colour.
    struct Line {
        QString text;
        std::optional<Theme::Paint> color;
        bool operator==(const Line&) const = default;
    };
    // The trailing end of a step: the done label, or the button (and the busy indicator).
    struct Action {
        bool done = false;
        QString doneLabel; // "Added", "Installed"
        QString button;
        bool enabled = true;
        bool busy = false;
        bool operator==(const Action&) const = default;
    };

    static constexpr int width = 680;
    static constexpr int height = 720;

    QString windowTitle;
    QString title;
    QString subtitle;

    StepTitle hookStep;
    QString hookText;
    Compare withHook;
    Compare withoutHook;
    QString changeTitle;
    bool changeExpanded = true;
    QString changeIntro;
    QString preview;
    QString changeNote;
    std::optional<Line> settingsNote; // what this computer's settings file means for the step
    std::optional<QString> backupCheckbox;
    bool backupChecked = true;
    std::optional<Line> hookError;
    Action hookAction;

    StepTitle pluginStep;
    QString pluginText;
    QString pluginNote;
    std::optional<Line> pluginResult;
    std::optional<QString> pluginHint; // after a failure, what to do about it
    Action pluginAction;

    QString footer;
    QString leave; // "Done" or "Not now"

    // Nothing here depends on the time; `now` keeps the builder's shape.
    static SetupSheetViewModel build(const Inputs& inputs, Instant now);
};

namespace SetupSheetTexts {
// What the main window's banner says after the hook was added from the sheet.
QString hookAdded();
} // namespace SetupSheetTexts
