#pragma once
// The check sheet, one item at a time: which items the walk takes (those of the request still
// in the last scan, in request order), the page of the shown item with its check report once
// it has come, and the summary of every answer with the hand-off to the clean-up sheet. The
// walk's position and answers are the sheet's own state (`CheckWalk`); the rest is worked out
// afresh from it.

#include "Kit/Theme.h"

#include "ZovazozErar/Checker.h"
#include "ZovazozErar/ScanModel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Where the walk is and what the user answered (true: remove). Answers are kept when the user
// goes back, and a new answer for an item replaces the old one.
struct CheckWalk {
    int index = 0; // the shown item; the item count means the summary
    std::map<std::string, bool> decided;

    void decide(const std::string& id, bool remove, int count);
    void back(int count);
};

// How a verdict is shown: its title, symbol and colour.
struct VerdictStyle {
    QString title;
    QString symbol;
    Theme::Paint color = Theme::Token::secondary;

    static VerdictStyle of(ZovazozErar::CheckReport::Verdict verdict);
    bool operator==(const VerdictStyle&) const = default;
};

// A report as the check sheet and the item pill show it.
struct CheckReportViewModel {
    VerdictStyle verdict;
    QString headline;
    QStringList facts;
    struct Chat {
        QString id; // the transcript's path
        QString title;
        QString date;
        QString size;
        bool operator==(const Chat&) const = default;
    };
    std::vector<Chat> chats;            // the first 40
    std::optional<QString> moreChats;   // "…and 3 more"
    std::optional<QString> filesButton; // "Look through 2 files in Files"

    static constexpr size_t maxChats = 40;
    static CheckReportViewModel build(const ZovazozErar::CheckReport& report, const std::string& locale = {});
    bool operator==(const CheckReportViewModel&) const = default;
};

struct CheckPageViewModel {
    std::string id;
    std::vector<std::string> paths;
    QString position; // "Checking 2 of 5", or "Checking" for one item
    QString title;
    QString subtitle;                           // size · category
    std::optional<CheckReportViewModel> report; // none while the check runs
    bool back = false;
    // With a keep verdict "Keep it" comes last and is the default; otherwise "Remove it".
    bool keepIsDefault = false;
    bool removeEnabled = false;
    bool operator==(const CheckPageViewModel&) const = default;
};

struct CheckSummaryViewModel {
    QString sentence;
    struct Row {
        bool remove = false;
        QString title;
        QString answer; // "Remove" or "Keep"
        QString size;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    std::optional<QString> cleanUpTitle; // "Clean up 2 MB…" while something is to go
    std::set<std::string> removal;       // the ids answered remove
    bool operator==(const CheckSummaryViewModel&) const = default;
};

struct CheckSheetViewModel {
    int count = 0;                          // items in the walk
    std::optional<CheckPageViewModel> page; // none: the summary shows
    CheckSummaryViewModel summary;

    // The request's ids that the scan still has, each as the scan's first item of that id.
    static std::vector<ZovazozErar::Item> items(const std::vector<std::string>& ids,
                                                const std::optional<ZovazozErar::Scan>& scan);
    // `report` is the shown item's, when its check has come back.
    static CheckSheetViewModel build(const std::vector<ZovazozErar::Item>& items, const CheckWalk& walk,
                                     const std::optional<ZovazozErar::CheckReport>& report,
                                     const std::string& locale = {});
};
