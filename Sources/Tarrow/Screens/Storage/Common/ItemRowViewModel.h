#pragma once
// One storage item as a line of a list: a checkbox when it can be chosen for removal or a lock
// when it cannot, its title and explanation, the one button that leads on (check it, or look
// at its files), its size gauge against the largest item of the list, its size and level, and
// the entries of its context menu.

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ItemRowViewModel {
    enum class NextStep { none, check, showFiles };

    QString id;
    bool checkable = false; // a checkbox; otherwise a lock
    bool checked = false;   // the checkbox is on
    QString checkLabel;     // the checkbox's accessible name, "Select <title>"
    QString lockHelp;       // the lock's tooltip
    QString title;
    QString why;
    bool codexBadge = false;
    NextStep next = NextStep::none;
    QString nextTitle; // "Check…", "Show in Files"
    QString nextHelp;
    std::optional<int64_t> gaugeLargest; // none: no gauge
    int64_t bytes = 0;
    QString size;
    ZovazozErar::Level level = ZovazozErar::Level::keep;
    // The context menu: "Show in Files" while files lie under the item's paths, and the first
    // path to show in the file manager.
    bool menuShowsFiles = false;
    std::optional<std::string> revealPath;
    std::vector<std::string> paths;

    // `hasFiles`: some file of the scan lies at or under one of the item's paths.
    static ItemRowViewModel build(const ZovazozErar::Item& item, int64_t largest, bool selected, bool hasFiles,
                                  const std::string& locale = {});

    bool operator==(const ItemRowViewModel&) const = default;
};

// Answers, for many items in a row, whether some file of a scan lies at or under a path:
// the file paths are sorted once so that each question is one search. The files must outlive it.
class FilesUnder {
public:
    explicit FilesUnder(const std::vector<ZovazozErar::FileEntry>& files);
    explicit FilesUnder(const std::vector<ZovazozErar::FileEntry>&& files) = delete;
    bool any(const std::vector<std::string>& paths) const;

private:
    std::vector<std::string_view> sorted_;
};
