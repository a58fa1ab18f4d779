#pragma once
// One project line of the Projects screen: its name with the "Folder gone" and session pills,
// where it is and the memories it keeps, its sizes by level, what can go, and the actions of
// the opened row (show its files, set its open sessions aside or check them again, never touch
// it). While its open sessions are set aside, the pill counts down to the recheck.

#include "Kit/Theme.h"
#include "Support/Instant.h"

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct ProjectRowViewModel {
    enum class Sessions { none, openNow, marked };

    QString name;
    bool folderGone = false;
    Sessions sessions = Sessions::none;
    QString sessionHelp;         // the session pill's tooltip
    std::optional<Instant> mark; // until when the open sessions are set aside
    QString countdownText;       // while they are: "Not in use · rechecks in 9:59"
    QString subtitle;
    std::vector<std::pair<ZovazozErar::Level, int64_t>> levels; // safe, review, in use, keep
    QString total;
    QString removable; // "2 MB can go" or "Nothing to remove"
    bool canGo = false;
    QString headerHint;
    // The opened row's actions.
    std::optional<QString> showAll;    // "Show all of <name>’s files"
    std::optional<QString> markButton; // "Mark Not in Use" or "Check Again"
    QString markHelp;
    bool offersNeverTouch = false;
    bool neverTouch = false;

    // `mark` is the model's answer for the project; `hasFiles`: the shown scan has files of it;
    // `excluded`: the project's folder is on the never-touch list; `now`: the countdown's.
    static ProjectRowViewModel build(const ZovazozErar::Project& project, const std::vector<ZovazozErar::Item>& items,
                                     bool isOpen, std::optional<Instant> mark, bool hasFiles, bool excluded,
                                     Instant now, const std::string& locale = {});
    // "Not in use · rechecks in 9:59": the whole seconds left until `mark`, never below zero.
    static QString countdown(Instant mark, Instant now);
    bool operator==(const ProjectRowViewModel&) const = default;
};
