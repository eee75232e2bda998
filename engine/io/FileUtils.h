// Finding and reading the game's resource files, and writing files into the per-user writable
// folder (always atomically, so a crash never leaves a half-written save).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

// Resolves resource names against a resource root, its search paths and resolution folders, and
// offers whole-file reads and atomic writes.
//
// Lookup order for a relative name, first existing file wins:
//   for each search path S (in order), then for each resolution folder R (in order):
//     root/S/R/name
//   then root/S/name
//   ... after all search paths: root/R/name for each R, then root/name.
// (A search path given as an absolute path is used as is instead of root/S.) This mirrors how
// most engines prefer the most specific folder and fall back to plainer ones.
// Absolute paths and web addresses ("http://", "https://") are returned unchanged. Results, misses
// included, are cached; changing the root, search paths or resolution order clears the cache, and
// writing a file through these utilities forgets the misses.
// Thread-safe: loaders call it from worker threads.
class FileUtils {
  public:
    static FileUtils* getInstance();

    FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // The folder that holds Published-iOS/, resources-iphone/, resources-iphonehd/.
    void setResourceRoot(const std::string& dir);
    std::string getResourceRoot() const;

    void setSearchPaths(const std::vector<std::string>& paths);
    void addSearchPath(const std::string& path);
    std::vector<std::string> getSearchPaths() const;
    void setSearchResolutionsOrder(const std::vector<std::string>& order);
    std::vector<std::string> getSearchResolutionsOrder() const;

    // "" when not found.
    std::string fullPathForFilename(const std::string& name) const;
    void purgeCachedEntries();

    static bool isAbsolutePath(const std::string& path);
    static bool isWebAddress(const std::string& path);

    // `path` may be a resource name or a full path (resolved through fullPathForFilename).
    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    // "" / empty on failure (one logged error).
    std::string getStringFromFile(const std::string& path) const;
    std::vector<uint8_t> getDataFromFile(const std::string& path) const;

    // Atomic: writes a temporary file next to `path`, syncs it, renames it over `path`.
    // `path` is used as given (make it absolute, e.g. getWritablePath() + "name").
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    bool writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const;
    bool removeFile(const std::string& path) const;
    // Creates the folder and its parents; true if it exists afterwards.
    bool createDirectory(const std::string& path) const;

    // Per user: the folder the host set, else $DP_WRITABLE_DIR, else the first of
    // $XDG_DATA_HOME/droppiece/ and ~/.local/share/droppiece/ that can be created and written.
    // Ends with '/', created on first use. "" (logged once) when none is writable: the caller
    // must not save.
    std::string getWritablePath() const;
    // The host's writable folder (and tests'); "" returns to the default.
    void setWritablePath(const std::string& dir);

    // XML property lists (see PropertyList.h). Missing or malformed: empty + one logged error.
    ValueMap getValueMapFromFile(const std::string& path) const;
    ValueVector getValueVectorFromFile(const std::string& path) const;
    bool writeValueMapToFile(const ValueMap& map, const std::string& path) const;
    bool writeValueVectorToFile(const ValueVector& vector, const std::string& path) const;

  private:
    std::string resolvePath(const std::string& path) const;
    std::string lookUp(const std::string& name) const;
    void forgetMisses() const;

    mutable std::mutex mMutex;
    std::string mResourceRoot;
    std::vector<std::string> mSearchPaths;
    std::vector<std::string> mResolutionsOrder;
    std::string mWritablePath;
    mutable std::string mCreatedWritablePath;
    mutable std::string mReportedNoWritablePath;  // the folders last reported unwritable
    mutable std::unordered_map<std::string, std::string> mFullPathCache;
};

}  // namespace engine
