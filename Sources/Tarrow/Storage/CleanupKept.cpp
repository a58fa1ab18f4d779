#include "Storage/CleanupKept.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/Paths.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

using namespace ZovazozErar;

namespace CleanupKept {

namespace {

// Why a clean-up left something where it was, as the message says it.
std::string reasonText(Remover::Held why) {
    switch (why) {
    case Remover::Held::inUse: return "in use now";
    case Remover::Held::changed: return "changed since you looked";
    case Remover::Held::protectedPath: return "protected";
    case Remover::Held::mayBeInUse: return "maybe in use by a program that hides its open files";
    }
    return {};
}

// The plan's entries: each item and each file with its paths.
std::vector<std::pair<std::string, std::vector<std::string>>> entriesOf(const RemovalPlan& plan) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries; // title, paths
    for (const auto& item : plan.items) entries.emplace_back(item.title, item.paths);
    for (const auto& file : plan.files) entries.emplace_back(file.name, std::vector{file.path});
    return entries;
}

// Why the entry of `paths` was held back: the reason of the first held path at or above one of
// them; none when nothing of it was held.
std::optional<Remover::Held> heldWhy(const std::vector<std::string>& paths, const Remover::Result& result) {
    for (size_t i = 0; i < result.held.size(); ++i)
        if (std::any_of(paths.begin(), paths.end(),
                        [&](const std::string& path) { return Paths::isUnder(path, result.held[i]); }))
            return result.heldWhy[i];
    return std::nullopt;
}

} // namespace

std::map<Remover::Held, int64_t> heldEntries(const RemovalPlan& plan, const Remover::Result& result) {
    std::map<Remover::Held, int64_t> counts;
    for (const auto& [title, paths] : entriesOf(plan))
        if (auto why = heldWhy(paths, result)) ++counts[*why];
    return counts;
}

std::string nothingRemoved(const RemovalPlan& plan, const Remover::Result& result) {
    const auto entries = entriesOf(plan);
    if (entries.size() == 1)
        if (auto why = heldWhy(entries.front().second, result)) return entries.front().first + ": " + reasonText(*why);
    std::string out;
    for (const auto& [why, count] : heldEntries(plan, result)) {
        if (!out.empty()) out += " · ";
        out += Format::count(count, "item") + " " + reasonText(why);
    }
    return out;
}

std::string beside(const RemovalPlan& plan, const Remover::Result& result) {
    std::string out;
    for (const auto& [why, count] : heldEntries(plan, result))
        out += " · " + std::to_string(count) + " kept: " + reasonText(why);
    if (const auto emptied = static_cast<int64_t>(result.emptied.size()); emptied > 0)
        out += " · " + Format::count(emptied, "folder") + " kept: something new appeared in " +
               (emptied == 1 ? "it" : "them");
    return out;
}

} // namespace CleanupKept
