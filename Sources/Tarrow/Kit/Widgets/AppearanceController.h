#pragma once
// Applies the appearance setting to the whole app: the Fusion style with the project's light
// or dark palette. "Automatic" follows the desktop's colour-scheme preference, read from the
// XDG settings portal and followed when it changes; without a portal, the palette the
// platform started the app with decides.

#include "Kit/Theme.h"

#include <QDBusVariant>
#include <QObject>

enum class AppearanceSetting { automatic, light, dark };

class AppearanceController : public QObject {
    Q_OBJECT

public:
    explicit AppearanceController(QObject* parent = nullptr);
    void apply(AppearanceSetting setting);
    Appearance current() const { return current_; }

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void use(Appearance appearance);

    AppearanceSetting setting_ = AppearanceSetting::automatic;
    Appearance desktop_;
    Appearance current_;
};
