#pragma once
// One Tarrow per user. The first run holds a lock file and listens on a local socket beside
// it in the user's runtime folder; a later run finds the lock taken, asks the first to show
// its main window and ends.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // $XDG_RUNTIME_DIR/tarrow.socket when that is an absolute path to a folder, else the
    // temporary folder's tarrow-<uid>.socket.
    static QString standardSocket();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the one instance (it then listens for later runs); false
    // when another instance holds the lock, which has been asked to show its window when
    // `showOther`.
    bool claim(bool showOther = true);

signals:
    // A later run asked for the main window.
    void showRequested();

private:
    QString socketPath_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};
