#pragma once
// The clean-up history: the rolling seven days' count and freed total, and one row per record
// with its title, detail line, removed titles and trailing control (a text, or a button that
// puts back what is still in the Trash).

#include "ZovazozErar/CleanupRecord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct HistoryRowViewModel {
    enum class Trailing { noUndo, putBack, undo, putBackSome, trashEmptied, nothingMoved, checking };

    QString id;
    bool permanent = false; // the icon: trash, or trash crossed out
    QString title;
    QString detail;
    std::optional<QString> titles;
    Trailing trailing = Trailing::trashEmptied;
    QString trailingText; // the text, or the button's title
    bool operator==(const HistoryRowViewModel&) const = default;

    bool isButton() const { return trailing == Trailing::undo || trailing == Trailing::putBackSome; }
    // `inTrash`: how many of the record's moved entries still have their copy in the Trash;
    // none while the Trash is still being looked at.
    static HistoryRowViewModel build(const ZovazozErar::CleanupRecord& record, std::optional<int> inTrash,
                                     const std::string& locale = {});
    // The date, what is left to undo, and the failed and skipped counts, joined by middle dots.
    static QString detailLine(const ZovazozErar::CleanupRecord& record, std::optional<int> inTrash);
};

struct HistoryViewModel {
    static constexpr double weekSeconds = 604'800;

    QString subtitle;
    std::vector<HistoryRowViewModel> rows;
    std::optional<QString> note;

    // `inTrash` counts a Trash record's copies still in the Trash (read from the disk); none
    // while not known yet.
    static HistoryViewModel build(const std::vector<ZovazozErar::CleanupRecord>& shown, Instant now,
                                  const std::function<std::optional<int>(const ZovazozErar::CleanupRecord&)>& inTrash,
                                  const std::string& locale = {});
    // While the history file is still being read (a long one takes a second or two): no rows,
    // and not "Nothing removed yet." before that is known.
    static HistoryViewModel reading();
};
