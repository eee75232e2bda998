// Finding the resources folder of the desktop game.
#include "host/desktop/app/ResourceRoot.h"

#include <cstdlib>
#include <filesystem>

// Returns a non-empty environment value as it stands; otherwise tries the executable's absolute
// folder and up to five parents, stopping early at the root. Lookup errors go to `ec` and count as
// no match.
std::string findResourceRoot(const std::string& executableDir) {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("DP_RESOURCE_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path dir = fs::absolute(executableDir, ec);
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
        const fs::path candidate = dir / "resources";
        if (fs::is_directory(candidate / "Published-iOS", ec)) return candidate.string();
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return "";
}
