/*
 * Builds the window's fixed frame once, then brings it up to date from a whole view model in
 * apply(). Menu actions are created on the first call and updated afterwards, while the screen is
 * replaced only when the route changes. The toast lies outside the layouts, so placeToast() works
 * out its position again whenever its text, the window's size or the splitter changes.
 */
#include "Shell/MainWindow/MainWindow.h"

#include "Kit/Widgets/Toast.h"
#include "Shell/MainWindow/DetailToolbar.h"
#include "Shell/MainWindow/ScreenRegistry.h"
#include "Shell/MainWindow/Sidebar.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSplitter>

namespace {

constexpr int sidebarMinimum = 220;
constexpr int sidebarIdeal = 240;
constexpr int sidebarMaximum = 290;
constexpr int toastInset = 16;

} // namespace

MainWindow::MainWindow(const ScreenRegistry& screens, QWidget* parent) : QMainWindow(parent), screens_(screens) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tarrow?"));
    setMinimumSize(minimumWindowSize);
    resize(defaultWindowSize);

    // The toast floats over both columns: a child of the central widget, outside its layout.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, central);
    centralLayout->addWidget(splitter_);
    // Dragging the handle can't squeeze either column away to nothing.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    sidebar_ = new Sidebar(splitter_);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    splitter_->addWidget(sidebar_);

    detail_ = new QWidget(splitter_);
    detail_->setObjectName(QStringLiteral("detail"));
    detail_->setAutoFillBackground(true);
    detail_->setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new DetailToolbar(detail_);
    column->addWidget(toolbar_);
    splitter_->addWidget(detail_);
    // Width gained by enlarging the window goes to the detail column; the sidebar keeps its own.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // With the default window this is 240 for the sidebar and 1280 - 240 = 1040 for the detail
    // column.
    splitter_->setSizes({sidebarIdeal, defaultWindowSize.width() - sidebarIdeal});
    // Dragging the handle moves the detail column without resizing the window, so resizeEvent()
    // alone would miss it.
    connect(splitter_, &QSplitter::splitterMoved, this, &MainWindow::placeToast);
    setCentralWidget(central);

    toast_ = new Toast(central);
}

void fillSidebar(Sidebar& sidebar, const MainWindowViewModel& vm) {
    sidebar.apply(vm.navigation);
    sidebar.applyCards(vm.monitoring, vm.memory);
    sidebar.applyUpdateCard(vm.update);
}

void MainWindow::apply(const MainWindowViewModel& vm) {
    fillSidebar(*sidebar_, vm);
    toolbar_->apply(vm.live, vm.pause, vm.refresh);
    applyMenus(vm.menus);
    showScreen(vm.screen);
    showToast(vm.toast, vm.toastIsNotice);
}

void MainWindow::applyMenus(const MenuViewModel& vm) {
    // The first call decides which commands exist, their order and their shortcuts. Later calls
    // change only titles and enabled states.
    if (actions_.empty()) {
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
        for (const MenuCommand& command : vm.commands) {
            QMenu* menu = command.menu == MenuCommand::Menu::file ? file : help;
            if (command.separatorBefore) menu->addSeparator();
            QAction* action = menu->addAction(command.title);
            action->setShortcut(command.shortcut);
            // Keeps Qt on macOS from moving the action to the application menu because of its
            // title.
            action->setMenuRole(QAction::NoRole);
            // The lambda outlives the view model that `command` refers to, so it captures a copy
            // of the id.
            const MenuCommand::Id id = command.id;
            connect(action, &QAction::triggered, this, [this, id] { emit this->command(id); });
            actions_[id] = action;
        }
    }
    for (const MenuCommand& command : vm.commands)
        if (QAction* action = this->action(command.id)) {
            action->setText(command.title);
            action->setEnabled(command.enabled);
        }
}

// Null for a command the menus don't hold, which includes every command before the first
// applyMenus().
QAction* MainWindow::action(MenuCommand::Id id) const {
    auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainWindow::showScreen(Navigation::Screen screen) {
    // `screen_` starts empty, so the first call builds a screen whatever the route is.
    if (screen_ == screen) return;
    screen_ = screen;
    QWidget* next = screens_.make(screen);
    next->setParent(detail_);
    static_cast<QVBoxLayout*>(detail_->layout())->addWidget(next, 1);
    if (screenWidget_) {
        screenWidget_->hide();
        // Deletion waits for the event loop, since the switch may have started in a handler of the
        // old screen that is still running.
        screenWidget_->deleteLater();
    }
    screenWidget_ = next;
    next->show();
    toast_->raise();
}

void MainWindow::showToast(const std::optional<QString>& text, bool notice) {
    // No text is passed on as an empty string, which placeToast() reads as nothing resting.
    toast_->showText(text.value_or(QString()), notice ? Toast::Kind::notice : Toast::Kind::result);
    placeToast();
}

// For example, take a detail column 1040 by 780 at (240, 0) and a notice of 400 by 48. The width
// offered is 1040 - 32 = 1008, x is 240 + 320 = 560, y is 780 - 16 - 48 = 716, and the column's
// bottom margin becomes 48 + 32 = 80.
void MainWindow::placeToast() {
    // A notice stays until it is closed: it rests over the detail column, never over the sidebar,
    // and the screen under it keeps a band clear for it, so that every row and button of both
    // stays in reach while it is up. A result's few seconds take the whole window's width.
    // Hidden or on its way out, it stays where it rested.
    const bool resting = !toast_->text().isEmpty();
    const bool notice = resting && toast_->kind() == Toast::Kind::notice;
    const QWidget* central = centralWidget();
    // The toast is a child of the central widget, so the detail column's corner is mapped into
    // that widget's coordinates.
    const QRect area = notice ? QRect(detail_->mapTo(central, QPoint(0, 0)), detail_->size()) : central->rect();
    const QSize size = resting ? toast_->sizeWithin(area.width() - 2 * toastInset) : QSize();
    detail_->layout()->setContentsMargins(0, 0, 0, notice ? size.height() + 2 * toastInset : 0);
    if (!resting) return;
    // It comes in from the window's bottom edge.
    toast_->setResting(QRect(area.x() + (area.width() - size.width()) / 2,
                             area.bottom() + 1 - toastInset - size.height(), size.width(), size.height()),
                       toastInset + size.height());
    toast_->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeToast();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // An ignored close leaves the window open, so it isn't reported.
    if (event->isAccepted()) emit closed();
}
