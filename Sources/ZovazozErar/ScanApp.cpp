// The Claude desktop app's data folder: its caches, its own copies of Claude Code, its VM
// image, and everything else as the app's own data.

#include "ZovazozErar/Scanner.h"

#include <set>

namespace ZovazozErar {

// Sorts each top-level entry of the app folder by name. The name tests apply to folders alone, so
// a plain file called Cache falls through to the app's own data at the end.
void Scanner::scanApp() {
    static const std::set<std::string, std::less<>> caches{
        "Cache", "Code Cache", "GPUCache", "DawnGraphiteCache", "DawnWebGPUCache", "ShaderCache", "GrShaderCache"};
    for (const auto& entry : list(loc_.appDir)) {
        if (entry.isDirectory && caches.contains(entry.name)) {
            Walk found = walk(entry.path);
            // While the app runs, the caches go under an id of their own and no path is handed to
            // merge; only the idle case passes the path along. Walking first means the size is
            // counted either way.
            if (live_.isAppRunning)
                merge("app-cache:running",
                      {Category::appCache, Group::app, Level::inUse, "Desktop app caches",
                       "The Claude app is running. Quit it to clear these"},
                      found);
            else
                merge("app-cache",
                      {Category::appCache, Group::app, Level::safe, "Desktop app caches",
                       "Rebuilt automatically when the app starts"},
                      found, &entry.path);
        } else if (entry.isDirectory && (entry.name == "claude-code" || entry.name == "claude-code-vm")) {
            scanVersions(entry.path, Group::app);
        } else if (entry.isDirectory && entry.name == "vm_bundles") {
            merge("vm",
                  {Category::vm, Group::app, Level::keep, "Desktop app VM image",
                   "The app needs this to run Claude Code"},
                  walk(entry.path));
        } else {
            // Names not recognised above land here, files and folders alike, so an unknown folder
            // is kept rather than offered.
            merge("app-data",
                  {Category::appData, Group::app, Level::keep, "Desktop app data",
                   "Sign-in, settings and sessions. Never touched"},
                  measure(entry));
        }
    }
}

} // namespace ZovazozErar
