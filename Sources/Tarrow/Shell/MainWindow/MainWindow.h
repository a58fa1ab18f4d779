#pragma once
// The main window: the sidebar and the detail column side by side, the detail column's
// toolbar over the screen of the selected section, one result toast over both columns (a
// failure or a notice over the detail column, which keeps clear of it), and the menu bar. It shows what it is given
// and reports what the user does; the controller that owns it talks to the models.

#include "Shell/MainWindow/MainWindowViewModel.h"

#include <QMainWindow>

#include <map>
#include <optional>

class DetailToolbar;
class QAction;
class QSplitter;
class ScreenRegistry;
class Sidebar;
class Toast;

// Shows in `sidebar` the rows and cards of the window's sidebar.
void fillSidebar(Sidebar& sidebar, const MainWindowViewModel& vm);

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumWindowSize{1040, 660};
    static constexpr QSize defaultWindowSize{1280, 820};

    explicit MainWindow(const ScreenRegistry& screens, QWidget* parent = nullptr);

    Sidebar* sidebar() const { return sidebar_; }
    DetailToolbar* toolbar() const { return toolbar_; }
    Toast* toast() const { return toast_; }

    // Shows the sidebar, its cards, the toolbar, the menus, the routed screen and the toast.
    void apply(const MainWindowViewModel& vm);
    void applyMenus(const MenuViewModel& menus);
    QAction* action(MenuCommand::Id id) const;
    // Replaces the detail screen when the route changes; the screen starts afresh.
    void showScreen(Navigation::Screen screen);
    std::optional<Navigation::Screen> screen() const { return screen_; }
    QWidget* screenWidget() const { return screenWidget_; }
    void showToast(const std::optional<QString>& text, bool notice);

signals:
    void command(MenuCommand::Id id);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeToast();

    const ScreenRegistry& screens_;
    Sidebar* sidebar_;
    DetailToolbar* toolbar_;
    QSplitter* splitter_;
    QWidget* detail_;
    QWidget* screenWidget_ = nullptr;
    std::optional<Navigation::Screen> screen_;
    Toast* toast_;
    std::map<MenuCommand::Id, QAction*> actions_;
};
