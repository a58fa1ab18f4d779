#pragma once
// Logout (SIGHUP), Ctrl+C (SIGINT) and `kill` (SIGTERM) end the app the way its Quit does:
// the event loop ends and what follows it runs, so the demo folder, the socket and the lock
// file go and what a quit saves is saved. A signal handler may do almost nothing safely; it
// writes the signal into a pipe that the event loop watches.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
public:
    // Catches the three signals for as long as the object lives; one instance at a time.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void received();

    QSocketNotifier* notifier_ = nullptr;
};
