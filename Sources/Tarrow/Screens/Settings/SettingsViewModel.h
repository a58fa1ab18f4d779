#pragma once
// The settings sheet's frame: its size, the strip of five tabs and which body shows. The
// selected tab is the model's `settingsTab`; an id the sheet does not know shows General and
// highlights it, without being written back.

#include <QSize>
#include <QString>

#include <string>
#include <vector>

struct SettingsViewModel {
    enum class Body { general, monitoring, usage, storage, about };

    struct Tab {
        std::string id;
        QString title;
        QString icon; // a symbol of Resources/icons
        bool selected = false;
    };

    static constexpr QSize size{600, 560};

    std::vector<Tab> tabs;
    Body body = Body::general;

    static SettingsViewModel build(const std::string& settingsTab);
};
