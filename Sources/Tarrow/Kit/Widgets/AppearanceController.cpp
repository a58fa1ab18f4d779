/*
 * Keeps the application palette in step with the user's setting and the desktop's preference. The
 * constructor finds the preference and subscribes to its changes, and apply() records the setting
 * and chooses the appearance. Later portal signals update the remembered preference and reach the
 * palette only while the setting is automatic. Palette changes go through use().
 */
#include "Kit/Widgets/AppearanceController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStyleFactory>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal's color-scheme: 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<Appearance> fromColorScheme(const QVariant& value) {
    // The portal may answer with a variant inside a variant, so unwrap until a plain value is
    // left.
    QVariant inner = value;
    while (inner.canConvert<QDBusVariant>()) inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    // No usable preference: the callers keep the appearance they already have.
    if (!ok || scheme == 0) return std::nullopt;
    return scheme == 1 ? Appearance::dark : Appearance::light;
}

std::optional<Appearance> askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Blocks the caller for at most 500 ms, so a portal that does not answer cannot hold up the
    // start for longer.
    QDBusReply<QVariant> reply = bus.call(call, QDBus::Block, 500);
    if (!reply.isValid()) return std::nullopt;
    return fromColorScheme(reply.value());
}

} // namespace

AppearanceController::AppearanceController(QObject* parent)
    : QObject(parent), desktop_(Theme::appearanceOf(QApplication::palette())), current_(desktop_) {
    // desktop_ was read from the platform's palette in the initialisers, before this style can
    // bring in its own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (auto preferred = askPortal()) desktop_ = *preferred;
    // Connected by a signature in text, which must match the slot's parameter types; a mismatch
    // shows up at run time, not when compiling.
    QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"),
                                          this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void AppearanceController::apply(AppearanceSetting setting) {
    setting_ = setting;
    switch (setting) {
    case AppearanceSetting::automatic: use(desktop_); break;
    case AppearanceSetting::light: use(Appearance::light); break;
    case AppearanceSetting::dark: use(Appearance::dark); break;
    }
}

void AppearanceController::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The signal covers every portal setting, so others are dropped here.
    if (group != appearanceGroup || key != colorSchemeKey) return;
    // Remembered even under a fixed light or dark setting, so a return to automatic uses the
    // latest preference.
    if (auto preferred = fromColorScheme(value.variant())) desktop_ = *preferred;
    if (setting_ == AppearanceSetting::automatic) use(desktop_);
}

void AppearanceController::use(Appearance appearance) {
    // Set before the palette, so code that reacts to the palette change already reads the new
    // value from current().
    current_ = appearance;
    // Setting the application palette repaints every widget; the kit's colours follow it.
    QApplication::setPalette(Theme::palette(appearance));
}
