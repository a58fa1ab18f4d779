#include "Shell/Tray/TrayIcon.h"

#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/Painting.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Shell/Tray/MenuBarPanelScreen.h"
#include "Shell/Tray/MenuBarPanelView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

namespace {

// The mark's colour in each appearance.
QColor glyphColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1F, 0x1F, 0x1F);
}

// A badge's text: small and bold, so that a badge of two digits leaves the mark in sight.
QFont badgeFont() {
    QFont font = QApplication::font();
    font.setPixelSize(8);
    font.setBold(true);
    return font;
}

// A badge with a clear ring around it, so it stands apart from the mark under it.
void badge(QPainter& painter, const QRectF& rect, const QColor& fill, const QString& text) {
    const QPainterPath shape = Painting::capsule(rect);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.strokePath(shape, QPen(Qt::black, 3));
    painter.restore();
    painter.fillPath(shape, fill);
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

TrayIcon::TrayIcon(AppModel& model, QObject* parent, std::function<bool()> hasTray)
    : QObject(parent), model_(model), hasTray_(std::move(hasTray)), menu_(new QMenu) {
    // A thin frame sets the popup off from the windows under it where the desktop draws no shadow.
    auto* popup = new QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    popup_ = popup;
    popup->installEventFilter(this);
    makePanel(nullptr);
    connect(menu_, &QMenu::aboutToShow, this, &TrayIcon::fillMenu);
    connect(&model_, &AppModel::activityChanged, this, &TrayIcon::refresh);
}

TrayIcon::~TrayIcon() {
    delete tray_;
    delete menu_;
    delete popup_;
}

bool TrayIcon::available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool TrayIcon::show() {
    if (!following_) {
        following_ = true;
        connect(&model_, &AppModel::showInMenuBarChanged, this, [this] {
            const bool before = shown();
            if (show() != before) emit shownChanged(shown());
        });
    }
    if (!model_.showInMenuBar() || !hasTray_()) {
        if (tray_) tray_->hide();
        if (popup_) popup_->hide();
        return false;
    }
    if (!tray_) {
        tray_ = new QSystemTrayIcon;
        tray_->setContextMenu(menu_);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePanel();
        });
    }
    refresh();
    tray_->show();
    return true;
}

bool TrayIcon::shown() const { return tray_ && tray_->isVisible(); }

MenuBarPanelView* TrayIcon::panel() const { return popup_->findChild<MenuBarPanelView*>(); }

void TrayIcon::setUpdater(Updater* updater) {
    updater_ = updater;
    makePanel(updater);
}

void TrayIcon::makePanel(Updater* updater) {
    // The panel follows the updater it was made with: a new one takes the old one's place.
    delete panel();
    MenuBarPanelView* panel = menuBarPanelScreen(model_, updater, false, popup_);
    popup_->layout()->addWidget(panel);
    connect(panel, &MenuBarPanelView::openMainWindow, this, &TrayIcon::openMainWindow);
    connect(panel, &MenuBarPanelView::openSettings, this, &TrayIcon::openSettings);
    connect(panel, &MenuBarPanelView::showUpdate, this, &TrayIcon::showUpdate);
    connect(panel, &MenuBarPanelView::stopLeftovers, this, &TrayIcon::stopLeftovers);
    connect(panel, &MenuBarPanelView::acted, popup_, &QWidget::hide);
}

void TrayIcon::refresh() {
    if (!tray_) return;
    const ActivitySnapshot& activity = model_.activity();
    const int working = static_cast<int>(activity.working().size());
    // The tooltip counts as the panel does: Codex's working sessions too while Codex is on.
    const int allWorking = static_cast<int>(model_.workingSessions().size());
    const size_t leftovers = activity.leftovers().size();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const Look look{working, allWorking, leftovers, Theme::appearanceOf(QGuiApplication::palette()),
                    std::max<qreal>(screen ? screen->devicePixelRatio() : 2.0, 1)};
    // Each new icon goes to the desktop's tray over D-Bus and is drawn again there; most
    // refreshes change nothing it shows.
    if (look == shownLook_) return;
    shownLook_ = look;
    tray_->setIcon(QIcon(QPixmap::fromImage(render(working, leftovers > 0, look.appearance, look.ratio))));
    tray_->setToolTip(tooltip(allWorking, leftovers));
}

void TrayIcon::fillMenu() {
    // The panel is drawn only while it is up, and the menu mostly opens without it: the panel
    // is drawn from the model as it is now first, so the menu says what each command does now
    // and the command acts on what the menu showed (the leftovers a stop names).
    drawMenuBarPanel(*panel(), model_, false, updater_);
    menu_->clear();
    for (const PanelCommand& command : panel()->shown().commands) {
        QAction* action = menu_->addAction(command.title);
        action->setEnabled(command.enabled);
        const PanelCommand::Id id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { panel()->run(id); });
        if (id == PanelCommand::Id::settings || id == PanelCommand::Id::open) menu_->addSeparator();
    }
}

void TrayIcon::togglePanel() {
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    const QRect icon = tray_ ? tray_->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(icon.isValid() ? icon.center() : pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    openPanel(icon, pointer, screen ? screen->availableGeometry() : QRect());
}

void TrayIcon::openPanel(const QRect& icon, const QPoint& pointer, const QRect& area) {
    place_ = Place{icon, pointer, area};
    popup_->adjustSize();
    placePopup();
    popup_->show();
    popup_->activateWindow();
}

void TrayIcon::placePopup() {
    const QRect area = place_.area.isValid() ? place_.area : QRect(QPoint(), popup_->size());
    popup_->move(popupPosition(place_.icon, place_.pointer, popup_->size(), area));
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // The panel's rows arrive with the readings and change its height while it is open: it is
    // placed again so that it never runs past the screen's edge.
    if (watched == popup_ && event->type() == QEvent::Resize && popup_->isVisible()) placePopup();
    // The panel opens with no row chosen, as a menu does: the first arrow key chooses one.
    if (watched == popup_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && PressableRow::focusNeighbour(popup_, key == Qt::Key_Down))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

QImage TrayIcon::render(int working, bool warn, Appearance appearance, qreal ratio) {
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int glyph = side - 4;
    const auto mark = [&](Appearance in) {
        return Painting::symbol(QStringLiteral("waveform"), glyphColor(in), qRound(glyph * ratio), nullptr).toImage();
    };
    // The tray's background is the desktop's, which the app cannot read (a dark top bar under a
    // light app is common): a soft ring in the other appearance's colour keeps the mark readable
    // on either.
    QImage ring(image.size(), QImage::Format_ARGB32_Premultiplied);
    ring.setDevicePixelRatio(ratio);
    ring.fill(Qt::transparent);
    {
        QPainter stamp(&ring);
        const QImage other = mark(appearance == Appearance::dark ? Appearance::light : Appearance::dark);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) stamp.drawImage(QRectF(2 + dx, 2 + dy, glyph, glyph), other);
    }
    // With a count under it, the mark stands higher: the badge then takes only the bottom of its
    // dip, not its line.
    const double lift = working > 0 ? 2 : 0;
    painter.setOpacity(0.7);
    painter.drawImage(QPointF(0, -lift), ring);
    painter.setOpacity(1);
    painter.drawImage(QRectF(2, 2 - lift, glyph, glyph), mark(appearance));
    if (warn) badge(painter, QRectF(side - 10, 0, 10, 10), Theme::color(Theme::Token::leftover, appearance), "!");
    if (working > 0) {
        const QString count = working > 99 ? QStringLiteral("99+") : QString::number(working);
        constexpr double height = 9;
        const double width = std::max(height, QFontMetricsF(badgeFont()).horizontalAdvance(count) + 4);
        badge(painter, QRectF(side - width, side - height, width, height),
              Theme::color(Theme::Token::working, appearance), count);
    }
    return image;
}

QString TrayIcon::tooltip(int working, size_t leftovers) {
    QStringList lines{QStringLiteral("Tarrow?")};
    if (working == 0) lines << QStringLiteral("No session working");
    else
        lines << (working == 1 ? QStringLiteral("1 session working")
                               : QStringLiteral("%1 sessions working").arg(working));
    if (leftovers == 1) lines << QStringLiteral("1 item left running");
    else if (leftovers > 1) lines << QStringLiteral("%1 items left running").arg(leftovers);
    return lines.join(QLatin1Char('\n'));
}

QPoint TrayIcon::popupPosition(const QRect& icon, const QPoint& pointer, const QSize& size, const QRect& available) {
    constexpr int gap = 4;
    const QRect anchor = icon.isValid() && !icon.isEmpty() ? icon : QRect(pointer, QSize(1, 1));
    // The tray lies along the screen edge the icon is nearest to; a bar along the top or the
    // bottom wins a tie, as in a corner.
    const int toTop = anchor.top() - available.top(), toBottom = available.bottom() - anchor.bottom();
    const int toLeft = anchor.left() - available.left(), toRight = available.right() - anchor.right();
    const bool beside = std::min(toLeft, toRight) < std::min(toTop, toBottom);
    int x = 0, y = 0;
    if (beside) {
        x = toLeft <= toRight ? anchor.right() + 1 + gap : anchor.left() - gap - size.width();
        y = anchor.center().y() - size.height() / 2;
    } else {
        x = anchor.center().x() - size.width() / 2;
        y = toTop <= toBottom ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    }
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}
