#pragma once
// The texts of the one-time question whether the app should watch Codex as well.

#include <QString>

struct CodexPromptViewModel {
    QString title;
    QString intro;
    QString boxTitle;
    QString boxText; // names Codex's folder
    QString note;
    QString decline;
    QString accept;

    // `codexHome` is Codex's folder; `home` the user's home folder, written as "~".
    static CodexPromptViewModel build(const QString& codexHome, const QString& home);
};
