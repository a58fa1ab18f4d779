/*
 * Works out what the check sheet shows, without touching a widget. The walk is an index from 0 to
 * the item count plus a map of answers by id. CheckSheetViewModel::build combines it with the
 * items and an optional report into the page of the shown item and a summary of the whole list,
 * leaving the report part to CheckReportViewModel::build and VerdictStyle. Nothing is carried over
 * between builds, so the caller builds again after each change.
 */
#include "Screens/Storage/Checks/CheckSheetViewModel.h"

#include "ZovazozErar/Format.h"

#include <algorithm>

using namespace ZovazozErar;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
// A string_view need not end in a null character, so the length is passed along.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

} // namespace

// The last answer moves the index to `count`, the summary: index 2 of 3 becomes 3, and another
// step stays at 3. The upper bound also pulls in an index left too high by a shorter list.
void CheckWalk::decide(const std::string& id, bool remove, int count) {
    decided[id] = remove;
    index = std::min(std::max(index + 1, 0), count);
}

// Index 3 of 3 goes back to 2, and 0 stays 0. If the list shrank to 2 while the index was 5, the
// result is 2, the summary.
void CheckWalk::back(int count) { index = std::min(std::max(index - 1, 0), count); }

VerdictStyle VerdictStyle::of(CheckReport::Verdict verdict) {
    using Verdict = CheckReport::Verdict;
    switch (verdict) {
    case Verdict::looksSafe:
        return {QStringLiteral("Looks safe to remove"), QStringLiteral("checkmark-seal-fill"), Theme::Token::accent};
    case Verdict::keep:
        return {QStringLiteral("Better keep this"), QStringLiteral("hand-raised-fill"), Theme::Token::inUse};
    case Verdict::yourCall:
        return {QStringLiteral("Your call"), QStringLiteral("person-questionmark-fill"), Theme::Token::review};
    case Verdict::inUse: return {QStringLiteral("In use"), QStringLiteral("lock-fill"), Theme::Token::inUse};
    case Verdict::protected_:
        return {QStringLiteral("Never removed"), QStringLiteral("lock-shield-fill"), Theme::Token::secondary};
    }
    // Reached only by a value that no case names; the style then has no title or symbol and keeps
    // the secondary colour.
    return {};
}

CheckReportViewModel CheckReportViewModel::build(const CheckReport& report, const std::string& locale) {
    CheckReportViewModel vm;
    vm.verdict = VerdictStyle::of(report.verdict);
    vm.headline = text(report.headline);
    for (const std::string& fact : report.facts) vm.facts << text(fact);
    // With 43 chats, 40 become rows and moreChats counts the other 3; with exactly 40 it stays
    // unset.
    const size_t shown = std::min(report.chats.size(), maxChats);
    for (size_t i = 0; i < shown; ++i) {
        const ChatSummary& chat = report.chats[i];
        vm.chats.push_back({text(chat.path), text(chat.title), text(Format::date(chat.date, locale)),
                            text(Format::bytes(chat.bytes, locale))});
    }
    if (report.chats.size() > maxChats)
        vm.moreChats = QStringLiteral("…and %1 more").arg(report.chats.size() - maxChats);
    if (!report.files.empty())
        vm.filesButton = QStringLiteral("Look through ") +
                         text(Format::count(static_cast<int64_t>(report.files.size()), "file", std::nullopt, locale)) +
                         QStringLiteral(" in Files");
    return vm;
}

// Goes through the ids, not the scan, to hold the request's order. Without a scan the walk is
// empty.
std::vector<Item> CheckSheetViewModel::items(const std::vector<std::string>& ids, const std::optional<Scan>& scan) {
    std::vector<Item> out;
    if (!scan) return out;
    for (const std::string& id : ids) {
        auto found =
            std::find_if(scan->items.begin(), scan->items.end(), [&](const Item& item) { return item.id == id; });
        if (found != scan->items.end()) out.push_back(*found);
    }
    return out;
}

CheckSheetViewModel CheckSheetViewModel::build(const std::vector<Item>& items, const CheckWalk& walk,
                                               const std::optional<CheckReport>& report, const std::string& locale) {
    CheckSheetViewModel vm;
    vm.count = static_cast<int>(items.size());
    if (walk.index >= 0 && walk.index < vm.count) {
        const Item& item = items[static_cast<size_t>(walk.index)];
        CheckPageViewModel page;
        page.id = item.id;
        page.paths = item.paths;
        // The index counts from 0 and the text from 1: index 1 of 5 reads "Checking 2 of 5".
        page.position = vm.count >= 2 ? QStringLiteral("Checking %1 of %2").arg(walk.index + 1).arg(vm.count)
                                      : QStringLiteral("Checking");
        page.title = text(item.title);
        page.subtitle = text(Format::bytes(item.bytes, locale)) + QStringLiteral(" · ") + text(title(item.category));
        if (report) page.report = CheckReportViewModel::build(*report, locale);
        page.back = walk.index > 0;
        page.keepIsDefault = report && report->verdict == CheckReport::Verdict::keep;
        // Removal needs a removable level and a report that has come back. The verdict does not
        // block it: even with a keep verdict the user may remove.
        page.removeEnabled = isRemovable(item.level) && report.has_value();
        vm.page = std::move(page);
    }

    CheckSummaryViewModel& summary = vm.summary;
    int64_t total = 0;
    int64_t removed = 0;
    for (const Item& item : items) {
        // An item without an answer counts as kept. Answers are looked up from the current items,
        // so one given for an item that has left the list adds nothing to the removal or the
        // total.
        auto answer = walk.decided.find(item.id);
        const bool remove = answer != walk.decided.end() && answer->second;
        summary.rows.push_back({remove, text(item.title), remove ? QStringLiteral("Remove") : QStringLiteral("Keep"),
                                text(Format::bytes(item.bytes, locale))});
        if (!remove) continue;
        summary.removal.insert(item.id);
        total += item.bytes;
        ++removed;
    }
    const QString size = text(Format::bytes(total, locale));
    // Decided by the number of items, not their bytes, so items of zero size can still be cleaned
    // up.
    if (removed > 0) {
        summary.sentence = QStringLiteral("You chose to remove ") +
                           text(Format::count(removed, "item", std::nullopt, locale)) + QStringLiteral(", ") + size +
                           QStringLiteral(".");
        summary.cleanUpTitle = QStringLiteral("Clean up ") + size + QStringLiteral("…");
    } else {
        summary.sentence = QStringLiteral("You chose to keep everything.");
    }
    return vm;
}
