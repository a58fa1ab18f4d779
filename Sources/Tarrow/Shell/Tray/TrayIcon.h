#pragma once
// The app's place in the desktop's tray (a StatusNotifierItem where the desktop has one):
// an icon with the number of sessions at work and a mark while something is left running,
// the full text in its tooltip, a menu with the panel's commands, and the panel itself as a
// frameless popup beside the icon. Without a tray nothing is shown and the main window's
// menu reaches the panel.

#include "Kit/Theme.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

class AppModel;
class MenuBarPanelView;
class QMenu;
class QSystemTrayIcon;
class Updater;

class TrayIcon : public QObject {
    Q_OBJECT

public:
    // The icon's side in points; a tray slot is square.
    static constexpr int side = 22;

    // `hasTray` tells whether the desktop shows tray icons now.
    explicit TrayIcon(AppModel& model, QObject* parent = nullptr, std::function<bool()> hasTray = &available);
    ~TrayIcon() override;

    // Whether the desktop shows tray icons.
    static bool available();
    // Shows the icon while the stored "show in the menu bar" setting asks for it and the
    // desktop has a tray, and follows the setting from now on; whether it is shown.
    bool show();
    bool shown() const;

    // The icon: the app's mark in `appearance`'s text colour, ringed in the other's so it
    // reads on a tray of either colour, the count of working sessions as a badge when there
    // are any, and a warning mark. `ratio` is the screen's pixel ratio.
    static QImage render(int working, bool warn, Appearance appearance, qreal ratio);
    // "Tarrow?", then how many sessions are working and what is left running.
    static QString tooltip(int working, size_t leftovers);
    // Where the popup of `size` goes: beside the icon's geometry when the tray gives one, else
    // beside the pointer — under it on a top bar, above it on a bottom one, to its right on a
    // left one, to its left on a right one; always within `available`.
    static QPoint popupPosition(const QRect& icon, const QPoint& pointer, const QSize& size, const QRect& available);

    // Opens the panel as a popup, or closes it when it is open.
    void togglePanel();
    // Opens the panel beside `icon` (none: `pointer`), within `area` also as its height changes.
    void openPanel(const QRect& icon, const QPoint& pointer, const QRect& area);
    MenuBarPanelView* panel() const;
    // The panel offers the update command from now on (a new panel, which follows the updater).
    void setUpdater(Updater* updater);
    QWidget* popup() const { return popup_; }
    // The icon in the desktop's tray; none until it is first shown.
    const QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* menu() const { return menu_; }

signals:
    // The icon came or went with the setting.
    void shownChanged(bool shown);
    void openMainWindow();
    void openSettings();
    void showUpdate();
    void stopLeftovers(const QStringList& ids);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the open panel was asked for.
    struct Place {
        QRect icon;
        QPoint pointer;
        QRect area;
    };

    // What the icon and its tooltip show.
    struct Look {
        int working = 0;    // Claude's, on the icon
        int allWorking = 0; // with Codex's, in the tooltip
        size_t leftovers = 0;
        Appearance appearance = Appearance::light;
        qreal ratio = 1;
        bool operator==(const Look&) const = default;
    };

    void refresh();
    void makePanel(Updater* updater);
    void placePopup();
    void fillMenu();

    AppModel& model_;
    std::function<bool()> hasTray_;
    bool following_ = false;
    QSystemTrayIcon* tray_ = nullptr;
    std::optional<Look> shownLook_;
    QMenu* menu_;
    QPointer<QWidget> popup_;
    QPointer<Updater> updater_; // the panel's, for the menu's update command
    Place place_;
};
