/*
 * Turns a removal plan, the memories that go with it and the user's choices into the texts, rows
 * and button state of the clean-up sheet. `build` leads: without a plan it returns early,
 * otherwise it takes the rows from `summary` and the project names from `openProjects`, then works
 * out whether confirming is allowed. Nothing is kept between calls, so a change of the choices
 * shows only in a newly built view model. `leaveOut` stands apart and derives a new request from
 * an old one.
 */
#include "Screens/Storage/Cleanup/CleanupSheetViewModel.h"

#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/Format.h"

#include <algorithm>
#include <map>
#include <set>

using namespace ZovazozErar;

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Nine memories give eight lines and "and 1 more"; exactly eight give no closing line.
constexpr size_t maxMemoryLines = 8;

} // namespace

void CleanupChoices::choose(RemovalAction next) {
    action = next;
    // Cleared on every call, even when the action stays the same, so a tick given for permanent
    // deletion can't survive a switch to the Trash and back. The other two ticks stay, as they
    // concern what goes and not how.
    understood = false;
}

// Works in two passes: each item becomes a row of its own, while files are first added up by
// `groupKey` and then give one row per group.
std::vector<CleanupSheetViewModel::Row> CleanupSheetViewModel::summary(const RemovalPlan& plan,
                                                                       const std::string& locale) {
    std::vector<Row> rows;
    for (const Item& item : plan.items)
        rows.push_back(
            {text(item.title), text(item.why), item.bytes, text(Format::bytes(item.bytes, locale)), item.level});
    struct Group {
        int64_t files = 0;
        int64_t bytes = 0;
        Level level = Level::safe;
    };
    std::map<std::string, Group> groups;
    // The map iterates in key order, so the order in which groups first appear is kept here; it
    // decides between groups of equal size after the stable sort.
    std::vector<std::string> order;
    for (const FileEntry& file : plan.files) {
        const std::string key = file.groupKey();
        // Leaves an existing group as it is and sets `added` only for the first file of a key, so
        // each key enters `order` once.
        auto [at, added] = groups.try_emplace(key);
        if (added) order.push_back(key);
        Group& group = at->second;
        ++group.files;
        group.bytes += file.bytes;
        // A group takes its gravest level whatever the order of its files: review, then in use,
        // then safe ends as in use, since no branch ever lowers it.
        if (file.level == Level::inUse) group.level = Level::inUse;
        else if (file.level == Level::review && group.level != Level::inUse) group.level = Level::review;
    }
    for (const std::string& key : order) {
        const Group& group = groups[key];
        rows.push_back(
            {text(key),
             text(Format::count(group.files, "file", std::nullopt, locale)) + QStringLiteral(" you selected"),
             group.bytes, text(Format::bytes(group.bytes, locale)), group.level});
    }
    // Compares the raw byte counts, not the rounded texts. On a tie, items stay ahead of file
    // groups because they were added first.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.bytes > b.bytes; });
    return rows;
}

// The set drops repeated projects and sorts the names. Files without a project add nothing, so the
// list can be empty although the plan has open files.
QStringList CleanupSheetViewModel::openProjects(const RemovalPlan& plan) {
    std::set<std::string> projects;
    for (const FileEntry& file : plan.openFiles)
        if (file.project) projects.insert(*file.project);
    QStringList out;
    for (const std::string& project : projects) out << text(project);
    return out;
}

CleanupRequest CleanupSheetViewModel::leaveOut(const CleanupRequest& request, const RemovalPlan& plan) {
    CleanupRequest next{CleanupRecord::newId(), request.itemIDs, request.filePaths};
    // Only the copy loses paths; the request passed in and the item ids stay unchanged.
    for (const FileEntry& file : plan.openFiles) next.filePaths.erase(file.path);
    return next;
}

CleanupSheetViewModel CleanupSheetViewModel::build(const Inputs& in) {
    const RemovalPlan* plan = in.plan;
    const std::vector<Memory>& memories = in.memories;
    const CleanupChoices& choices = in.choices;
    const std::string& locale = in.locale;
    CleanupSheetViewModel vm;
    // The blocks, rows and fingerprint keep their empty defaults here, and the plan must not be
    // dereferenced before this check.
    if (!plan) {
        vm.empty = true;
        vm.heading = QStringLiteral("Nothing to clean up.");
        vm.confirmEnabled = false;
        return vm;
    }
    // Taken from the same plan as the rows below, so the fingerprint handed on at confirmation
    // stands for what the sheet lists.
    vm.fingerprint = plan->fingerprint();
    const QString size = text(Format::bytes(plan->bytes, locale));
    const QString count = text(Format::count(plan->count(), "item", std::nullopt, locale));
    vm.heading = QStringLiteral("Clean up ") + count + QStringLiteral(" · ") + size;
    vm.subheading = QStringLiteral("Check what’s going, then choose how to remove it.");
    vm.rows = summary(*plan, locale);

    if (!memories.empty()) {
        const auto n = static_cast<int64_t>(memories.size());
        MemoriesBlock block;
        block.heading = text(Format::count(n, "memory", "memories", locale)) + QStringLiteral(" will go with ") +
                        (n == 1 ? QStringLiteral("its project") : QStringLiteral("their projects"));
        QStringList lines;
        for (size_t i = 0; i < memories.size() && i < maxMemoryLines; ++i)
            lines << text(memories[i].project) + QStringLiteral(": ") + text(memories[i].name);
        if (memories.size() > maxMemoryLines)
            lines << QStringLiteral("and %1 more").arg(memories.size() - maxMemoryLines);
        block.lines = lines.join(QLatin1Char('\n'));
        block.note = QStringLiteral(
            "Memories are notes Claude keeps for a project. Without them, Claude starts that project afresh.");
        vm.memories = block;
    }

    if (!plan->openFiles.empty()) {
        const auto n = static_cast<int64_t>(plan->openFiles.size());
        const bool one = n == 1;
        OpenBlock block;
        block.heading = text(Format::count(n, "file", std::nullopt, locale)) + QStringLiteral(" ") +
                        (one ? QStringLiteral("belongs") : QStringLiteral("belong")) +
                        QStringLiteral(" to a session that’s open now");
        const QStringList projects = openProjects(*plan);
        if (!projects.isEmpty())
            block.heading += QStringLiteral(" (") + projects.join(QStringLiteral(", ")) + QStringLiteral(")");
        // The general phrase would not fit the singular "still needs", so it becomes "its agent".
        // A name goes in as it is: "If that session or Claude still needs it, it’ll be missing."
        const QString assistant = in.agents == "your AI agents" ? QStringLiteral("its agent") : text(in.agents);
        block.explanation = QStringLiteral("If that session or ") + assistant + QStringLiteral(" still needs ") +
                            (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(", ") +
                            (one ? QStringLiteral("it") : QStringLiteral("they")) +
                            QStringLiteral(
                                "’ll be missing. Older images and output from long-open sessions are "
                                "usually fine to remove.");
        const QString it = one ? QStringLiteral("it") : QStringLiteral("them");
        block.checkbox = QStringLiteral("Remove ") + it + QStringLiteral(" anyway");
        block.leaveOut = QStringLiteral("Leave ") + it + QStringLiteral(" out");
        vm.open = block;
    }

    if (plan->skipped > 0)
        vm.skipped = text(Format::count(plan->skipped, "item", std::nullopt, locale)) +
                     QStringLiteral(" in use or kept will be skipped.");

    const bool permanent = choices.action == RemovalAction::permanent;
    if (permanent)
        vm.permanentAcknowledgement = QStringLiteral("I understand these ") + count +
                                      QStringLiteral(" can’t be recovered. They won’t go to the Trash.");
    vm.footnote = permanent ? QStringLiteral("Space is freed straight away.")
                            : QStringLiteral("Space is freed when you empty the Trash.");

    // Each acknowledgement counts only when its block is shown: with two open files and no
    // memories, `openUnderstood` alone decides. A plan without paths can't be confirmed, whatever
    // is ticked.
    const bool rule = !plan->paths.empty() && (plan->openFiles.empty() || choices.openUnderstood) &&
                      (memories.empty() || choices.memoriesUnderstood);
    // Comes before the choice of action, so a running clean-up shows the spinner either way, and
    // `confirmEnabled` keeps its default of false.
    if (in.isCleaning) {
        vm.confirm = Confirm::spinner;
    } else if (permanent) {
        vm.confirm = Confirm::permanent;
        vm.confirmTitle = QStringLiteral("Permanently delete ") + size;
        // Permanent deletion needs its own tick on top of the shared rule; for the Trash that tick
        // isn't looked at.
        vm.confirmEnabled = rule && choices.understood;
    } else {
        vm.confirm = Confirm::trash;
        vm.confirmTitle = QStringLiteral("Move ") + size + QStringLiteral(" to Trash");
        vm.confirmEnabled = rule;
    }
    return vm;
}
