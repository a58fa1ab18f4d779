/*
 * Supplies the wording of the Codex question, in which the folder is the one part that varies.
 */
#include "Shell/MainWindow/CodexPromptViewModel.h"

#include "Support/ClaudePaths.h"

CodexPromptViewModel CodexPromptViewModel::build(const QString& codexHome, const QString& home) {
    // The folder is shortened before it goes into the box text, with the strings passing through
    // UTF-8 because shortPath works on std::string.
    const QString folder = QString::fromStdString(Folder::shortPath(codexHome.toStdString(), home.toStdString()));
    // These fill the struct by position: title, intro, boxTitle, boxText, note, decline, accept.
    // All are QString, so two in the wrong order would still compile and show in each other's
    // place.
    return {
        QStringLiteral("Watch Codex too?"),
        QStringLiteral("This version of Tarrow? can show OpenAI's Codex alongside Claude: its sessions, the commands "
                       "they run, what they start, your Codex plan's limits and the space it takes up. It's a beta, "
                       "so some figures may be missing, and an update to Codex can stop the app reading it until "
                       "Tarrow? catches up."),
        QStringLiteral("Codex"),
        QStringLiteral("Found in %1. Sessions, commands, what they start, tokens and your plan's limits, all from "
                       "Codex's own files: nothing to install.")
            .arg(folder),
        QStringLiteral("Everything stays on this computer. The app only reads Codex's files, and changes nothing "
                       "unless you clear storage yourself. You can turn the beta on or off at any time in Settings "
                       "\u203A General."),
        QStringLiteral("Not now"),
        QStringLiteral("Turn on Codex beta"),
    };
}
