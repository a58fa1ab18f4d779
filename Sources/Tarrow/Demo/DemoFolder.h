#pragma once
// Where the demo writes the transcripts and Codex files it reads back: a folder of this
// user's alone, made with a fresh name (never a fixed name in the shared temporary folder,
// where another user could have put something first), and removed with everything in it
// when the object goes, that is when the app quits.

#include <QString>
#include <QTemporaryDir>

#include <string>

class DemoFolder {
public:
    // Inside `runtimeDir` (XDG_RUNTIME_DIR) when that is this user's private folder named by
    // an absolute path, else inside the temporary folder; created with mode 0700.
    explicit DemoFolder(const QString& runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR"));

    // False when no folder could be made.
    bool isValid() const { return dir_.isValid(); }
    std::string path() const { return dir_.path().toStdString(); }
    // Where the transcripts and the Codex files go; empty without a folder.
    std::string usageFolder() const { return inside("tarrow-demo"); }
    std::string codexFolder() const { return inside("tarrow-demo-codex"); }

    // Whether `folder` is a real folder (not a link) owned by this user that no one else may
    // enter.
    static bool isPrivate(const QString& folder);

private:
    std::string inside(const char* name) const { return isValid() ? path() + "/" + name : std::string(); }

    QTemporaryDir dir_;
};
