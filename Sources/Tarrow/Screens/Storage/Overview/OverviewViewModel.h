#pragma once
// The storage Overview: how much room the assistants' files take, how it splits into what is
// safe to remove, what to check first and what is kept, which kinds of items take the most,
// and the three ways on (clean up every safe item, go through the items to check, choose in
// Projects or Locations). Worked out afresh from the shown scan on every refresh.

#include "Kit/Theme.h"

#include "ZovazozErar/ScanModel.h"
#include "ZovazozErar/Warning.h"

#include "Support/Instant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One line of "What’s taking up space": the items of one category at one level.
struct OverviewRow {
    QString id; // "appCache:safe": the category's and the level's stored names
    QString title;
    QString subtitle; // the first non-empty explanation among the group's items
    int64_t bytes = 0;
    ZovazozErar::Level level = ZovazozErar::Level::safe;
    bool operator==(const OverviewRow&) const = default;
};

struct OverviewViewModel {
    struct Card {
        QString label;
        QString value;
        QString note;
        std::optional<Theme::Paint> color; // none: the primary text colour
        bool operator==(const Card&) const = default;
    };
    struct Banner {
        Theme::Paint tint = Theme::Token::review;
        QString title;
        QString detail;
        bool operator==(const Banner&) const = default;
    };
    struct Line {
        OverviewRow row;
        QString size;
        bool operator==(const Line&) const = default;
    };

    QString subtitle; // "1.2 GB of Claude’s files · scanned 5 minutes ago"
    std::optional<Banner> warning;
    Card safe;
    Card review;
    Card kept;
    bool goThroughEnabled = false;                       // "Go through them…"
    std::vector<std::pair<double, Theme::Paint>> levels; // the level bar: safe, review, in use, keep
    std::vector<Line> lines;
    std::optional<QString> emptyNote; // under "What’s taking up space" when nothing takes any
    int64_t largest = 1;              // the full scale of every line's gauge
    std::optional<QString> partialNote;
    QString cleanUpTitle;          // "Clean up 3 GB of safe items…"
    std::set<std::string> safeIds; // what that button sends; empty: it is disabled

    struct Inputs {
        const ZovazozErar::Scan& shown;      // the scan narrowed to the assistant filter
        std::string agentsOwn;               // "Claude’s", "Codex’s", "your AI agents’"
        const ZovazozErar::Warning& warning; // from the whole scan
        std::string locale;                  // empty: the user's
    };
    static OverviewViewModel build(const Inputs& inputs, Instant now);

    // The items grouped by category and level, items of no size left out, largest first.
    static std::vector<OverviewRow> rows(const std::vector<ZovazozErar::Item>& items);
};
