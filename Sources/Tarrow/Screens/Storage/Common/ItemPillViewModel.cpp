/*
 * Derives what an item's pill popover shows from the item's level and an optional check report.
 * Without a report the verdict, headline, facts and conversations stay empty, while the tooltip,
 * title and button flags are set regardless.
 */
#include "Screens/Storage/Common/ItemPillViewModel.h"

#include "ZovazozErar/Format.h"

using namespace ZovazozErar;

namespace {

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

} // namespace

ItemPillViewModel ItemPillViewModel::build(const QString& title, Level level, const std::optional<CheckReport>& report,
                                           bool hasFiles, bool hasPath, const std::string& locale) {
    ItemPillViewModel vm;
    vm.tooltip = QStringLiteral("Why this is ") + text(label(level));
    vm.title = title;
    if (report) {
        vm.verdict = VerdictStyle::of(report->verdict);
        vm.headline = text(report->headline);
        // With six facts in the report only the first four are kept; a shorter list is taken
        // whole.
        for (size_t i = 0; i < report->facts.size() && i < static_cast<size_t>(maxFacts); ++i)
            vm.facts << text(report->facts[i]);
        // The test also guards `front()`, which is undefined on an empty list. The text calls that
        // entry the newest, so the chats must come newest first.
        if (!report->chats.empty())
            vm.chats =
                text(Format::count(static_cast<int64_t>(report->chats.size()), "conversation", std::nullopt, locale)) +
                QStringLiteral(", newest ") + text(Format::date(report->chats.front().date, locale)) +
                QStringLiteral(".");
    }
    vm.openFullCheck = level == Level::review;
    vm.showInFiles = hasFiles;
    vm.showInFileManager = hasPath;
    return vm;
}

QString ItemPillViewModel::levelTooltip(Level level) {
    return QStringLiteral("What ") + text(label(level)) + QStringLiteral(" means");
}
