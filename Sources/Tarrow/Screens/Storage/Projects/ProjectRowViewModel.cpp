/*
 * Computes the texts, sizes and button states of a project row from the scan's project and its
 * items, with no widget involved. build sums the bytes by level, then lets the open sessions and
 * the mark decide between no pill, an alert and a countdown. The current time is passed in as now,
 * so the countdown moves on only when it is computed again with a later now.
 */
#include "Screens/Storage/Projects/ProjectRowViewModel.h"

#include "Kit/Fmt.h"
#include "ZovazozErar/Format.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

using namespace ZovazozErar;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The mark's time of day in the user's short format.
QString timeOfDay(Instant when) {
    // Instant counts in seconds, which may have a fraction; Qt takes whole milliseconds and gives
    // the result in local time.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when.seconds * 1000));
    return Fmt::shortTime(local.time(), QLocale());
}

} // namespace

ProjectRowViewModel ProjectRowViewModel::build(const Project& project, const std::vector<Item>& items, bool isOpen,
                                               std::optional<Instant> mark, bool hasFiles, bool excluded, Instant now,
                                               const std::string& locale) {
    ProjectRowViewModel vm;
    vm.name = text(project.name);
    vm.folderGone = project.isGone;
    vm.subtitle = project.cwd ? text(*project.cwd) : QStringLiteral("Folder unknown");
    if (project.memories > 0)
        vm.subtitle += QStringLiteral(" · ") + text(Format::count(project.memories, "memory", "memories", locale)) +
                       QStringLiteral(" kept");

    int64_t total = 0, canGo = 0;
    const Level order[] = {Level::safe, Level::review, Level::inUse, Level::keep};
    // All four levels are entered with zero, so levels keeps its order and length whatever the
    // items hold. Items of 5 bytes safe and 3 bytes keep give 5, 0, 0, 3.
    for (Level level : order) vm.levels.emplace_back(level, 0);
    for (const Item& item : items) {
        total += item.bytes;
        if (isRemovable(item.level)) canGo += item.bytes;
        for (auto& [level, bytes] : vm.levels)
            if (level == item.level) bytes += item.bytes;
    }
    vm.total = text(Format::bytes(total, locale));
    vm.canGo = canGo > 0;
    vm.removable =
        vm.canGo ? text(Format::bytes(canGo, locale)) + QStringLiteral(" can go") : QStringLiteral("Nothing to remove");
    vm.headerHint = isOpen ? QStringLiteral("Hides its items") : QStringLiteral("Shows its items");

    const auto n = static_cast<int64_t>(project.openSessions.size());
    // A mark matters only while sessions are open; for a project without any, it is dropped and
    // the pill and the mark button stay off.
    if (n > 0) {
        vm.mark = mark;
        if (mark) {
            vm.sessions = Sessions::marked;
            vm.countdownText = countdown(*mark, now);
            vm.sessionHelp = QStringLiteral("Open, but marked not in use. At ") + timeOfDay(*mark) +
                             QStringLiteral(" it’s checked again, or sooner with Check Again.");
            vm.markButton = QStringLiteral("Check Again");
            vm.markHelp = QStringLiteral("Check now whether ") +
                          (n == 1 ? QStringLiteral("its open session is") : QStringLiteral("its open sessions are")) +
                          QStringLiteral(" in use");
        } else {
            vm.sessions = Sessions::openNow;
            vm.sessionHelp = QStringLiteral("A session is open in this project. Open the row to mark it not in use");
            vm.markButton = QStringLiteral("Mark Not in Use");
            vm.markHelp = text(Format::count(n, "session", std::nullopt, locale)) +
                          QStringLiteral(" open here. For the next 10 minutes, clean up ") +
                          (n == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
                          QStringLiteral(" chats and temp files as if closed; then ") +
                          (n == 1 ? QStringLiteral("it’s") : QStringLiteral("they’re")) +
                          QStringLiteral(" checked again.");
        }
    }
    if (hasFiles) vm.showAll = QStringLiteral("Show all of ") + vm.name + QStringLiteral("’s files");
    // The choice needs a known folder that is not gone. Otherwise neverTouch is false even if
    // excluded is true.
    vm.offersNeverTouch = project.cwd.has_value() && !project.isGone;
    vm.neverTouch = vm.offersNeverTouch && excluded;
    return vm;
}

QString ProjectRowViewModel::countdown(Instant mark, Instant now) {
    // Rounding up shows a started second in full: 61.2 seconds left become 62, shown as 1:02. A
    // mark already past gives 0:00, not a negative time.
    const auto seconds = static_cast<int64_t>(std::max(0.0, std::ceil(mark.seconds - now.seconds)));
    return QStringLiteral("Not in use · rechecks in %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}
