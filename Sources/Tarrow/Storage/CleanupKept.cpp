#include "Storage/CleanupKept.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/Paths.h"

#include <algorithm>
#include <map>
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
    }
    return {};
}

} // namespace

std::string nothingRemoved(const RemovalPlan& plan, const Remover::Result& result) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries; // title, paths
    for (const auto& item : plan.items) entries.emplace_back(item.title, item.paths);
    for (const auto& file : plan.files) entries.emplace_back(file.name, std::vector{file.path});
    std::map<Remover::Held, int64_t> counts;
    std::string only;
    Remover::Held onlyWhy = Remover::Held::inUse;
    for (const auto& [title, paths] : entries) {
        for (size_t i = 0; i < result.held.size(); ++i) {
            const std::string& held = result.held[i];
            if (std::none_of(paths.begin(), paths.end(),
                             [&](const std::string& path) { return Paths::isUnder(path, held); }))
                continue;
            ++counts[result.heldWhy[i]];
            only = title;
            onlyWhy = result.heldWhy[i];
            break;
        }
    }
    if (entries.size() == 1 && !only.empty()) return only + ": " + reasonText(onlyWhy);
    std::string out;
    for (const auto& [why, count] : counts) {
        if (!out.empty()) out += " · ";
        out += Format::count(count, "item") + " " + reasonText(why);
    }
    return out;
}

std::string beside(const Remover::Result& result) {
    std::map<Remover::Held, int64_t> counts;
    for (const Remover::Held why : result.heldWhy) ++counts[why];
    std::string out;
    for (const auto& [why, count] : counts) out += " · " + std::to_string(count) + " kept: " + reasonText(why);
    if (const auto emptied = static_cast<int64_t>(result.emptied.size()); emptied > 0)
        out += " · " + Format::count(emptied, "folder") + " kept: something new appeared in " +
               (emptied == 1 ? "it" : "them");
    return out;
}

} // namespace CleanupKept
