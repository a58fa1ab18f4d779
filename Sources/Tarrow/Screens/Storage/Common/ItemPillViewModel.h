#pragma once
// The level pills that open a popover: an item's pill, whose popover is a quick check of the
// item (verdict, the first facts, its conversations, the ways on), and the pill that explains
// a level.

#include "Screens/Storage/Checks/CheckSheetViewModel.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ItemPillViewModel {
    QString tooltip; // "Why this is Check first"
    QString title;
    std::optional<VerdictStyle> verdict; // none while the first check runs
    QString headline;
    QStringList facts;              // the first four
    std::optional<QString> chats;   // "2 conversations, newest Dec 14, 2026."
    bool openFullCheck = false;     // only for an item to review
    bool showInFiles = false;       // files lie under the item's paths
    bool showInFileManager = false; // the item has a path on disk

    static constexpr int maxFacts = 4;
    // `hasFiles`: files of the scan lie under the item's paths; `hasPath`: it has a path to show.
    static ItemPillViewModel build(const QString& title, ZovazozErar::Level level,
                                   const std::optional<ZovazozErar::CheckReport>& report, bool hasFiles, bool hasPath,
                                   const std::string& locale = {});
    // The tooltip of the pill that explains a level: "What Keep means".
    static QString levelTooltip(ZovazozErar::Level level);
    bool operator==(const ItemPillViewModel&) const = default;
};
