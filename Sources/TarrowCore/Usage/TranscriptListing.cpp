/*
 * Collects the ".jsonl" files changed after a cutoff, both those directly in a project folder and
 * those in a "subagents" folder one level further down. Project folders are handled in parallel,
 * each filling its own list and passing it to `measure`; the lists are then joined and sorted
 * newest first. Folders that cannot be opened are skipped.
 */
#include "Usage/TranscriptListing.h"

#include "Platform/Files.h"
#include "Platform/Parallel.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view transcriptSuffix = ".jsonl"sv;
// Listing pays off on a thread of its own from this many project folders per thread.
constexpr size_t foldersPerThread = 16;

} // namespace

namespace TranscriptListing {

std::vector<Transcript> list(const std::string& projects, double cutoff, size_t threads,
                             const std::function<void(std::vector<Transcript>& files)>& measure) {
    auto root = Files::OpenFolder::open(projects);
    if (!root) return {};
    std::vector<Files::OpenFolder::Entry> folders = root->entries();
    std::erase_if(folders, [](const Files::OpenFolder::Entry& entry) { return !entry.mayBeFolder; });

    // Sized before the parallel work starts, so each index writes only to its own list and no lock
    // is needed.
    std::vector<std::vector<Transcript>> found(folders.size());
    auto listProject = [&](size_t index) {
        auto folder = root->folder(folders[index].name);
        if (!folder) return;
        std::vector<Transcript>& out = found[index];
        // Keeps a transcript of the window; false when it is certainly no folder.
        auto consider = [&](const Files::OpenFolder& in, const std::string& name, const std::string& path) {
            auto info = in.info(name);
            if (!info) return false;
            // The size is checked for a negative value before the cast to unsigned, which would
            // turn it into a huge number.
            if (info->isRegular && info->size >= 0 && info->modified > cutoff)
                out.push_back(Transcript{path, static_cast<uint64_t>(info->size), info->modified});
            return info->isDirectory;
        };
        const std::string folderPath = projects + "/" + folders[index].name;
        for (const Files::OpenFolder::Entry& entry : folder->entries()) {
            const std::string path = folderPath + "/" + entry.name;
            // A transcript is no folder: its "subagents" cannot be listed, so that is not tried.
            if (entry.name.ends_with(transcriptSuffix) ? !consider(*folder, entry.name, path) : !entry.mayBeFolder)
                continue;
            auto agents = folder->folder(entry.name + "/subagents");
            if (!agents) continue;
            for (const Files::OpenFolder::Entry& name : agents->entries())
                if (name.name.ends_with(transcriptSuffix))
                    consider(*agents, name.name, path + "/subagents/" + name.name);
        }
        // Runs once for each project folder that could be opened, even if its list is empty. It
        // may be called from several threads at once.
        measure(out);
    };
    // With 40 folders and 8 threads allowed, 40 / 16 limits the count to 2; fewer than 16 folders
    // give 0.
    Parallel::forEachIndex(folders.size(), std::min(threads, folders.size() / foldersPerThread), listProject);

    std::vector<Transcript> out;
    for (std::vector<Transcript>& project : found) std::move(project.begin(), project.end(), std::back_inserter(out));
    // Files with equal times keep the order in which their folders were listed, whichever thread
    // finished first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Transcript& a, const Transcript& b) { return a.modified > b.modified; });
    return out;
}

} // namespace TranscriptListing
