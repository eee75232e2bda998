// Resource lookup order, reads of missing files, atomic writes and the writable folder.
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "IoTestSupport.h"

using engine::FileUtils;
using iotest::ErrorLog;
using iotest::TempDir;

namespace {

// A resource root laid out as the game ships it, with each name present in a different set of
// the four places a lookup tries.
class LookupTest : public ::testing::Test {
  protected:
    // The content of each file names the place it lies in: "SR" for search path plus resolution
    // folder, "S" for the search path alone, "R" for the resolution folder alone, "root" for
    // neither. all.png is in all four, search.png in the last three, res.png in the last two and
    // root.png only in the root.
    void SetUp() override {
        for (const char* name : {"all.png", "search.png"})
            dir.write("Published-iOS/" + std::string(name), "S");
        dir.write("Published-iOS/resources-iphonehd/all.png", "SR");
        for (const char* name : {"all.png", "search.png", "res.png"}) {
            dir.write("resources-iphonehd/" + std::string(name), "R");
        }
        for (const char* name : {"all.png", "search.png", "res.png", "root.png"}) {
            dir.write(name, "root");
        }
        files.setResourceRoot(dir.path());
        files.setSearchPaths({"Published-iOS"});
        files.setSearchResolutionsOrder({"resources-iphonehd"});
    }
    TempDir dir;
    FileUtils files;
};

// Each name is missing from one more of the preferred places than the name before it, so the table
// pins down the full order: search path with resolution, search path, resolution folder, root.
TEST_F(LookupTest, PrefersSearchPathAndResolutionThenPlainerFolders) {
    struct Case {
        const char* name;
        const char* expected;  // relative to the root; "" = not found
    };
    const Case cases[] = {
        {"all.png", "Published-iOS/resources-iphonehd/all.png"},
        {"search.png", "Published-iOS/search.png"},
        {"res.png", "resources-iphonehd/res.png"},
        {"root.png", "root.png"},
        {"none.png", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // An empty expectation has to stay empty: dir.path("") would give the folder itself with a
        // slash.
        std::string expected = *c.expected ? dir.path(c.expected) : "";
        EXPECT_EQ(files.fullPathForFilename(c.name), expected) << c.name;
        EXPECT_EQ(files.isFileExist(c.name), *c.expected != 0) << c.name;
    }
    // Reading by a bare name uses the same lookup, so the copy in Published-iOS wins over "R" and
    // "root".
    EXPECT_EQ(files.getStringFromFile("search.png"), "S");
}

TEST_F(LookupTest, ARelativeRootIsTakenFromTheWorkingFolder) {
    // The desktop game may be given its resources as a relative folder.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path root = std::filesystem::path(dir.path()).lexically_normal();
    if (root.filename().empty()) root = root.parent_path();  // "/tmp/x/" names "x"
    // The working folder belongs to the whole process, so it is put back right after the lookup.
    // That also means the read at the end starts from another folder, which works only if the path
    // found is absolute.
    std::filesystem::current_path(root.parent_path());
    files.setResourceRoot(root.filename().string());
    std::string found = files.fullPathForFilename("search.png");
    std::filesystem::current_path(previous);
    EXPECT_EQ(found, dir.path("Published-iOS/search.png"));
    EXPECT_EQ(files.getStringFromFile(found), "S");
}

TEST_F(LookupTest, AbsolutePathsAndWebAddressesComeBackUnchanged) {
    for (const char* name :
         {"http://example.com/a.png", "https://example.com/b/c.png?x=1", "/no/such/file.png"}) {
        // /no/such/file.png comes back too, so a non-empty result for an absolute path does not
        // mean that the file exists; isFileExist answers that.
        EXPECT_EQ(files.fullPathForFilename(name), name);
    }
    EXPECT_EQ(files.fullPathForFilename(dir.path("all.png")), dir.path("all.png"));
    EXPECT_FALSE(files.isFileExist("https://example.com/b/c.png"));
}

TEST_F(LookupTest, ChangingPathsForgetsCachedResultsAndMisses) {
    ASSERT_EQ(files.fullPathForFilename("all.png"),
              dir.path("Published-iOS/resources-iphonehd/all.png"));
    // No folder of this name exists, so the lookup falls back to the plain search path. A cached
    // result would still name resources-iphonehd.
    files.setSearchResolutionsOrder({"resources-iphone"});
    EXPECT_EQ(files.fullPathForFilename("all.png"), dir.path("Published-iOS/all.png"));
    // With no search path left, only the root holds a match.
    files.setSearchPaths({});
    EXPECT_EQ(files.fullPathForFilename("all.png"), dir.path("all.png"));
    files.addSearchPath(dir.path("Published-iOS"));  // an absolute search path is used as is
    EXPECT_EQ(files.fullPathForFilename("all.png"), dir.path("Published-iOS/all.png"));

    // A miss is kept until the caches are purged or the paths change...
    EXPECT_EQ(files.fullPathForFilename("later.png"), "");
    // TempDir writes straight to the disk, so FileUtils does not learn of the new file and keeps
    // answering with the miss.
    dir.write("later.png", "x");
    EXPECT_EQ(files.fullPathForFilename("later.png"), "");
    files.purgeCachedEntries();
    EXPECT_EQ(files.fullPathForFilename("later.png"), dir.path("later.png"));
    EXPECT_EQ(files.fullPathForFilename("late.png"), "");
    dir.write("late.png", "x");
    // This folder was already added above; adding it again still forgets the miss.
    files.addSearchPath(dir.path("Published-iOS"));
    EXPECT_EQ(files.fullPathForFilename("late.png"), dir.path("late.png"));
    // ...or a file is written through the file utilities.
    EXPECT_EQ(files.fullPathForFilename("saved.plist"), "");
    // Written through FileUtils, so the miss kept for saved.plist is dropped without a purge.
    ASSERT_TRUE(files.writeStringToFile("x", dir.path("saved.plist")));
    EXPECT_EQ(files.fullPathForFilename("saved.plist"), dir.path("saved.plist"));
}

// Covers each reader once, two with a name looked up under the root and two with an absolute path.
// Every failed read must log exactly one line, in call order, so the indexes below match the
// calls.
TEST(FileUtilsTest, MissingFilesReadEmptyWithOneErrorNamingThem) {
    TempDir dir;
    FileUtils files;
    files.setResourceRoot(dir.path());
    ErrorLog log;
    EXPECT_EQ(files.getStringFromFile("missing.txt"), "");
    EXPECT_TRUE(files.getDataFromFile(dir.path("gone.bin")).empty());
    EXPECT_TRUE(files.getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(files.getValueVectorFromFile(dir.path("missing2.plist")).empty());
    ASSERT_EQ(log.errors.size(), 4u);
    EXPECT_NE(log.errors[0].find("missing.txt"), std::string::npos);
    EXPECT_NE(log.errors[1].find("gone.bin"), std::string::npos);
    EXPECT_NE(log.errors[2].find("missing.plist"), std::string::npos);
    EXPECT_NE(log.errors[3].find("missing2.plist"), std::string::npos);
}

TEST(FileUtilsTest, AtomicWritesReplaceTheFileAndLeaveNoTemporaries) {
    TempDir dir;
    FileUtils files;
    std::string path = dir.path("save.bin");
    // Zero bytes, 0xff and a newline show that the data is neither cut at a zero nor changed as
    // text.
    const std::vector<uint8_t> bytes = {0, 1, 2, 0xff, 0, '\n'};
    ASSERT_TRUE(files.writeDataToFile(bytes, path));
    EXPECT_EQ(files.getDataFromFile(path), bytes);
    ASSERT_TRUE(files.writeStringToFile("second", path));
    EXPECT_EQ(files.getStringFromFile(path), "second");
    // The folder listing would also show a temporary file left beside the target.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"save.bin"});

    ErrorLog log;
    // A write does not create missing parent folders: it returns false, logs one error and leaves
    // the rest of the folder as it was.
    EXPECT_FALSE(files.writeStringToFile("x", dir.path("no/such/folder/f.txt")));
    EXPECT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"save.bin"});

    EXPECT_TRUE(files.removeFile(path));
    EXPECT_FALSE(files.isFileExist(path));
    // False says that there was nothing to remove; the error count below stays at the one from the
    // failed write.
    EXPECT_FALSE(files.removeFile(path));
    EXPECT_EQ(log.errors.size(), 1u);  // removing what is already gone is not an error
}

TEST(FileUtilsTest, WholeFilesReadByteForByteWhateverTheirKind) {
    TempDir dir;
    FileUtils files;
    std::string big(300'000, '\0');
    // 7919 is odd, so each run of 256 bytes holds every byte value once: it starts 0, 239, 222.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 256);
    ASSERT_TRUE(files.writeStringToFile(big, dir.path("big.bin")));
    ASSERT_TRUE(files.writeStringToFile("", dir.path("empty.txt")));
    // Starts after the writes, so it sees the reads alone. An empty file and a missing one both
    // read as "", and only the error log tells them apart.
    ErrorLog log;
    EXPECT_EQ(files.getStringFromFile(dir.path("big.bin")), big);
    EXPECT_EQ(files.getStringFromFile(dir.path("empty.txt")), "");
    // Not a regular file: read as a stream, to its end.
    EXPECT_EQ(files.getStringFromFile("/dev/null"), "");
    EXPECT_TRUE(log.errors.empty());
}

// Sets or clears an environment variable for the scope, restoring the old value.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        // Copied into a string, because the setenv or unsetenv that follows may make the pointer
        // from getenv invalid.
        if (const char* old = std::getenv(name)) mOld = old;
        // A null value clears the variable. setenv makes its own copy, so callers may pass the
        // c_str() of a temporary.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { mOld ? ::setenv(mName, mOld->c_str(), 1) : ::unsetenv(mName); }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* mName;
    // Empty when the variable was not set, which differs from being set to "": the first is
    // cleared again at the end, the second restored.
    std::optional<std::string> mOld;
};

// One FileUtils object serves every step, so a path found earlier must not hide a later change of
// the environment. The order shown is setWritablePath, DP_WRITABLE_DIR, XDG_DATA_HOME, then HOME.
TEST(FileUtilsTest, WritablePathFollowsOverrideEnvironmentAndXdgAndIsCreated) {
    TempDir dir;
    FileUtils files;
    {
        // Cleared first, since a value from the shell that runs the tests would win over the two
        // below.
        ScopedEnv forced("DP_WRITABLE_DIR", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", dir.path("xdg").c_str());
        EXPECT_EQ(files.getWritablePath(), dir.path("xdg/droppiece/"));
        EXPECT_TRUE(files.isDirectoryExist(dir.path("xdg/droppiece")));
    }
    {
        ScopedEnv forced("DP_WRITABLE_DIR", nullptr);
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", dir.path("home").c_str());
        EXPECT_EQ(files.getWritablePath(), dir.path("home/.local/share/droppiece/"));
        EXPECT_TRUE(files.isDirectoryExist(dir.path("home/.local/share/droppiece")));
    }
    // This folder is used as given, with only a closing slash added; "droppiece/" is appended just
    // for the XDG and HOME folders.
    ScopedEnv forced("DP_WRITABLE_DIR", dir.path("forced").c_str());
    EXPECT_EQ(files.getWritablePath(), dir.path("forced/"));
    EXPECT_TRUE(files.isDirectoryExist(dir.path("forced")));
    // The variable is still set here, so this shows that an explicit path wins over it. Both
    // missing levels, "set" and "deep", are created.
    files.setWritablePath(dir.path("set/deep"));
    EXPECT_EQ(files.getWritablePath(), dir.path("set/deep/"));
    EXPECT_TRUE(files.isDirectoryExist(dir.path("set/deep")));
}

// A folder that cannot be made: its parent is a plain file.
TEST(FileUtilsTest, WritablePathSkipsAnUnwritableXdgFolderAndFailsClearlyWhenNoneIsWritable) {
    TempDir dir;
    // Both "plain/xdg" and "plain/home" need this file to be a folder, so creating them fails even
    // for root, which a permission change would not ensure.
    dir.write("plain", "not a folder");
    FileUtils files;
    ScopedEnv forced("DP_WRITABLE_DIR", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", dir.path("plain/xdg").c_str());
    {
        ScopedEnv home("HOME", dir.path("home").c_str());
        // The XDG folder cannot be made, so the search goes on to HOME instead of giving up.
        EXPECT_EQ(files.getWritablePath(), dir.path("home/.local/share/droppiece/"));
    }
    ScopedEnv home("HOME", dir.path("plain/home").c_str());
    ErrorLog log;
    EXPECT_EQ(files.getWritablePath(), "");
    // Asked a second time on purpose, for the check below that the failure is reported once.
    EXPECT_EQ(files.getWritablePath(), "");
    std::vector<std::string> reports;
    for (const std::string& line : log.errors) {
        // Picks out the final report alone, so other errors logged on the way do not upset the
        // count.
        if (line.find("no writable data folder") != std::string::npos) reports.push_back(line);
    }
    ASSERT_EQ(reports.size(), 1u) << "said once, not at every call";
    EXPECT_NE(reports[0].find(dir.path("plain/xdg/droppiece/")), std::string::npos);
    EXPECT_NE(reports[0].find(dir.path("plain/home/.local/share/droppiece/")), std::string::npos);
    // The report lists the two folders that were tried, and /tmp is not among them.
    EXPECT_EQ(reports[0].find("/tmp/droppiece"), std::string::npos);

    // The host's folder, when it sets one, is the only one used.
    files.setWritablePath(dir.path("plain/host"));
    // A folder set by the host that cannot be made gives "", with no fallback to another place.
    EXPECT_EQ(files.getWritablePath(), "");
    // The earlier failures do not stick: a usable folder set later is taken up at once.
    files.setWritablePath(dir.path("host"));
    EXPECT_EQ(files.getWritablePath(), dir.path("host/"));
}

}  // namespace
