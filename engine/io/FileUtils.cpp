// Resource lookup, whole-file reads and atomic writes.
#include "engine/io/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/io/PropertyList.h"

namespace engine {

namespace {

// An empty string stays empty, so an empty search path adds nothing to the resource root. Every
// other folder ends in exactly the slash that lets lookUp() join the parts by plain concatenation.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// stat() follows symbolic links, so a link to a regular file counts, while a folder of the same
// name does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file in reads of its size (until the end, should it have grown); anything else
// (a pipe, a device, a folder) through a stream, byte by byte as it comes.
bool readWhole(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            out.clear();
            size_t size = 0;
            // The spare byte lets the end of the file show without growing the buffer. For a
            // 100-byte file the buffer is 101 bytes: the first read brings 100, the second asks
            // for 1 and gets 0. It also keeps the buffer from being empty, so doubling it always
            // makes room.
            out.resize(static_cast<size_t>(st.st_size) + 1);
            for (;;) {
                if (size == out.size()) out.resize(out.size() * 2);
                const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
                // A signal cut the read short before it brought anything; size is unchanged, so
                // the same read is simply tried again.
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    // close() may overwrite errno, and the caller builds its log message from it
                    // after this returns.
                    const int error = errno;
                    ::close(fd);
                    out.clear();
                    errno = error;
                    return false;
                }
                if (n == 0) break;
                size += static_cast<size_t>(n);
            }
            ::close(fd);
            out.resize(size);
            return true;
        }
        ::close(fd);
    }
    // Reached when open() failed or the path is not a regular file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// For example "/saves/a.plist" gives "/saves", "/a.plist" gives "/", and a bare "a.plist" gives
// ".", so the result can always be opened as a folder.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write() may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. With size 0 it succeeds without touching data, which may then be null.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Temporary file beside the target, synced, then renamed over it: readers see the old file or
// the new one, never a partial one, even if the process dies half way.
bool writeAtomically(const char* data, size_t size, const std::string& path) {
    if (path.empty()) {
        logError("cannot write a file with an empty name");
        return false;
    }
    // The temporary name lies in the target's own folder because rename() cannot move a file
    // between file systems. mkstemp() replaces the six X's in place, so tmpl afterwards holds the
    // real name.
    std::string tmpl = path + ".tmp.XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        logError("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp() creates the file readable by its owner only, hence the fchmod(). The chain stops
    // at the first failure, and fsync() comes before the rename so that the new name never points
    // at data not yet flushed.
    bool ok = ::fchmod(fd, 0644) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    int savedErrno = errno;
    // close() can be the first call to report a failed write. The descriptor is closed in either
    // case, but an earlier error is kept as the one to log.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        logError("cannot write %s: %s", path.c_str(), std::strerror(savedErrno));
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    int dirFd = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place by now, so failing to open or sync the folder does not turn
    // the result into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    // One per thread (headless games side by side each have their folders).
    FileUtils& instance = perThread<FileUtils>();
    return &instance;
}

FileUtils::FileUtils() {
    char cwd[4096];
    // If getcwd() fails the root stays empty, and relative names are then looked up from the
    // process's working folder.
    if (::getcwd(cwd, sizeof cwd)) mResourceRoot = withSlash(cwd);
}

void FileUtils::setResourceRoot(const std::string& dir) {
    // Found paths are absolute, so a relative root (from the command line) is made absolute here:
    // otherwise a found path would be looked up again under the root when it is read.
    std::error_code error;
    std::string root = dir;
    if (!dir.empty() && dir[0] != '/') {
        std::filesystem::path absolute = std::filesystem::absolute(dir, error);
        // Normalizing is purely textual: with the working folder "/g", "./x/../res" becomes
        // "/g/res". On an error the root is kept as it was given.
        if (!error) root = absolute.lexically_normal().string();
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mResourceRoot = withSlash(root);
    // Cleared under the same lock as the root change. Lookups hold that lock too, so none can
    // store a path found under the old root afterwards.
    mFullPathCache.clear();
}

std::string FileUtils::getResourceRoot() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mResourceRoot;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSearchPaths.clear();
    for (const auto& p : paths) mSearchPaths.push_back(withSlash(p));
    mFullPathCache.clear();
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSearchPaths.push_back(withSlash(path));
    mFullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearchPaths;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& order) {
    std::lock_guard<std::mutex> lock(mMutex);
    mResolutionsOrder.clear();
    for (const auto& r : order) mResolutionsOrder.push_back(withSlash(r));
    mFullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mResolutionsOrder;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(mMutex);
    mFullPathCache.clear();
}

bool FileUtils::isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isWebAddress(const std::string& path) {
    return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

// The caller must hold mMutex, since this reads the root and both lists without locking. With root
// "/g/", search path "a/", resolution folder "hd/" and name "x.png" it tries /g/a/hd/x.png,
// /g/a/x.png, /g/hd/x.png and /g/x.png.
std::string FileUtils::lookUp(const std::string& name) const {
    std::vector<std::string> candidates;
    for (const auto& search : mSearchPaths) {
        std::string base = isAbsolutePath(search) ? search : mResourceRoot + search;
        for (const auto& res : mResolutionsOrder) candidates.push_back(base + res + name);
        candidates.push_back(base + name);
    }
    for (const auto& res : mResolutionsOrder) candidates.push_back(mResourceRoot + res + name);
    candidates.push_back(mResourceRoot + name);
    for (const auto& candidate : candidates) {
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    // These come back without a look at the disk, so a non-empty result does not prove that the
    // file exists.
    if (isAbsolutePath(name) || isWebAddress(name)) return name;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mFullPathCache.find(name);
    if (it != mFullPathCache.end()) return it->second;
    // Misses are kept too (as ""): effects ask for their files on every erase. A file written
    // through these utilities clears them; one added from outside needs purgeCachedEntries().
    return mFullPathCache.emplace(name, lookUp(name)).first->second;
}

void FileUtils::forgetMisses() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Paths that were found stay cached; only the empty entries go, as the file just written may
    // be one that was missing before.
    std::erase_if(mFullPathCache, [](const auto& entry) { return entry.second.empty(); });
}

std::string FileUtils::resolvePath(const std::string& path) const {
    if (isAbsolutePath(path)) return path;
    return fullPathForFilename(path);
}

bool FileUtils::isFileExist(const std::string& path) const {
    if (path.empty() || isWebAddress(path)) return false;
    // An absolute path is checked on disk each time, whereas a relative name may be answered from
    // the cache.
    if (isAbsolutePath(path)) return isRegularFile(path);
    return !fullPathForFilename(path).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    // Folders are looked for under the resource root only; search paths and resolution folders
    // play no part, and nothing is cached.
    std::string full = isAbsolutePath(path) ? path : getResourceRoot() + path;
    struct stat st;
    return ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    std::string full = resolvePath(path);
    std::string text;
    // resolvePath() passes web addresses through unchanged, so they have to be turned away here
    // before being opened as files.
    if (full.empty() || isWebAddress(full)) {
        logError("file not found: %s", path.c_str());
        return "";
    }
    if (!readWhole(full, text)) {
        logError("cannot read %s: %s", full.c_str(), std::strerror(errno));
        return "";
    }
    return text;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& path) const {
    std::string text = getStringFromFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A relative path is not resolved against the resource root; it is taken from the process's
// working folder.
bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
    const bool written = writeAtomically(text.data(), text.size(), path);
    forgetMisses();
    return written;
}

bool FileUtils::writeDataToFile(const std::vector<uint8_t>& data, const std::string& path) const {
    const bool written =
        writeAtomically(reinterpret_cast<const char*>(data.data()), data.size(), path);
    forgetMisses();
    return written;
}

bool FileUtils::removeFile(const std::string& path) const {
    if (::unlink(path.c_str()) == 0) return true;
    // A file that was not there gives false without a log line.
    if (errno != ENOENT) logError("cannot remove %s: %s", path.c_str(), std::strerror(errno));
    return false;
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 skips a leading slash. "/a/b/c" makes "/a", then "/a/b", and
        // finally, when no slash is left, the whole path.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty()) continue;
        // EEXIST is accepted for a plain file of that name as well; the stat() at the end is what
        // confirms a folder.
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
            logError("cannot create folder %s: %s", partial.c_str(), std::strerror(errno));
            return false;
        }
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileUtils::getWritablePath() const {
    // The host's folder, else the developer's override, else the XDG data folder (its variable,
    // then its default under the home folder). Nothing falls back to a shared temporary folder,
    // where anyone could read or replace the player's data.
    std::vector<std::string> candidates;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A folder set by the host is the only candidate: if it cannot be used, the environment is
        // not consulted.
        if (!mWritablePath.empty()) candidates.push_back(mWritablePath);
    }
    if (candidates.empty()) {
        const char* forced = std::getenv("DP_WRITABLE_DIR");
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (forced && *forced) {
            candidates.push_back(forced);
        } else {
            // XDG: a relative value is invalid and ignored.
            if (xdg && *xdg == '/') candidates.push_back(withSlash(xdg) + "droppiece");
            if (home && *home == '/')
                candidates.push_back(withSlash(home) + ".local/share/droppiece");
        }
    }
    // mMutex is not recursive, so the first lock had to end in its own block. createDirectory()
    // can be called under this one because it takes no lock.
    std::lock_guard<std::mutex> lock(mMutex);
    std::string tried;
    for (std::string dir : candidates) {
        dir = withSlash(dir);
        // A folder that already passed is returned without being created or checked again.
        // Candidates ahead of it in the list are still retried on each call.
        if (dir == mCreatedWritablePath) return dir;
        // The folder may have existed already without being writable for this user, so creating it
        // is not proof enough.
        if (createDirectory(dir.substr(0, dir.size() - 1)) && ::access(dir.c_str(), W_OK) == 0) {
            mCreatedWritablePath = dir;
            // Forgetting the last report lets a later failure be logged again, even with the same
            // folders.
            mReportedNoWritablePath.clear();
            return dir;
        }
        tried += (tried.empty() ? "" : ", ") + dir;
    }
    if (tried.empty()) tried = "none known (no HOME)";
    // Logged once for each change in the list of folders tried, not on every call.
    if (mReportedNoWritablePath != tried) {
        mReportedNoWritablePath = tried;
        logError("no writable data folder (tried: %s): nothing the game saves will be kept",
                 tried.c_str());
    }
    return std::string();
}

void FileUtils::setWritablePath(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWritablePath = dir.empty() ? std::string() : withSlash(dir);
    // Makes the next getWritablePath() create and check the folder afresh, even if the same one
    // was set again.
    mCreatedWritablePath.clear();
}

ValueMap FileUtils::getValueMapFromFile(const std::string& path) const {
    std::string full = resolvePath(path);
    // Only a name that resolves to nothing is reported here; an absolute path goes on to the
    // reader even if no such file exists.
    if (full.empty()) {
        logError("property list not found: %s", path.c_str());
        return {};
    }
    return PropertyList::readMapFile(full);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& path) const {
    std::string full = resolvePath(path);
    if (full.empty()) {
        logError("property list not found: %s", path.c_str());
        return {};
    }
    return PropertyList::readVectorFile(full);
}

bool FileUtils::writeValueMapToFile(const ValueMap& map, const std::string& path) const {
    // The whole list is turned into text in memory first, then takes the atomic write path, so the
    // target is untouched until the text is complete.
    return writeStringToFile(PropertyList::writeMap(map), path);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vector, const std::string& path) const {
    return writeStringToFile(PropertyList::writeVector(vector), path);
}

}  // namespace engine
