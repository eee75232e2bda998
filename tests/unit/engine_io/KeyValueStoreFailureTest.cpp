// The key-value store on a disk that fails it: a read-only folder, a full disk, a zero-length
// file. What is stored is always read, every set that is not saved says so, and the player is
// told once. Read-only and full disks are small tmpfs mounts when the tests run as root (a
// read-only folder is a plain chmod otherwise; the full disk is skipped without root).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "IoTestSupport.h"
#include "engine/io/KeyValueStore.h"

using engine::KeyValueStore;
using iotest::ErrorLog;
using iotest::TempDir;
namespace fs = std::filesystem;

namespace {

// A tmpfs of `bytes` mounted on a fresh folder, unmounted at the end.
class SmallMount {
  public:
    explicit SmallMount(size_t bytes) {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", mDir.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mMounted = true;
        } else {
            mWhy = std::strerror(errno);
        }
    }
    ~SmallMount() {
        if (mMounted) ::umount2(mDir.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }
    const std::string& why() const { return mWhy; }
    std::string path(const std::string& name) const { return mDir.path(name); }
    bool remountReadOnly() {
        return ::mount("tmpfs", mDir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    TempDir mDir;
    bool mMounted = false;
    std::string mWhy;
};

// The player's progress as the game stores it.
void writeProgress(KeyValueStore& store) {
    EXPECT_TRUE(store.setStringForKey("user.id", "u-1234"));
    EXPECT_TRUE(store.setIntegerForKey("dropPiece.cleared.8.0.4", 1));
    EXPECT_TRUE(store.setDoubleForKey("life.recoverTime", 1712345678.5));
}

void expectProgress(KeyValueStore& store) {
    EXPECT_EQ(store.getStringForKey("user.id"), "u-1234");
    EXPECT_EQ(store.getIntegerForKey("dropPiece.cleared.8.0.4"), 1);
    EXPECT_EQ(store.getDoubleForKey("life.recoverTime"), 1712345678.5);
}

// A store left as a killed process leaves it: the newest sets only in the write-ahead log.
void writeProgressAndDie(const std::string& path) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KeyValueStore store;
        if (!store.open(path)) _exit(1);
        writeProgress(store);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Once told, the player is not told again; a set is refused and says so, yet reads back.
void expectReadOnlyBehaviour(KeyValueStore& store, const std::string& path, ErrorLog& log) {
    std::optional<KeyValueStore::Problem> problem = store.takeProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->status, KeyValueStore::Status::READ_ONLY);
    EXPECT_NE(problem->reason.find(path), std::string::npos) << problem->reason;
    EXPECT_FALSE(store.takeProblem().has_value());
    EXPECT_FALSE(store.canSave());
    log.errors.clear();
    EXPECT_FALSE(store.setIntegerForKey("dropPiece.cleared.8.0.4", 2));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("dropPiece.cleared.8.0.4"), std::string::npos) << log.errors[0];
    EXPECT_EQ(store.getIntegerForKey("dropPiece.cleared.8.0.4"), 2);
    EXPECT_FALSE(store.deleteValueForKey("user.id"));
    EXPECT_FALSE(store.takeProblem().has_value());
}

TEST(KeyValueStoreFailureTest, AZeroLengthFileIsMovedAsideAsDamaged) {
    TempDir dir;
    const std::string path = dir.write("UserDefault.sqlite", "");
    ErrorLog log;
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getStatus(), KeyValueStore::Status::WRITABLE);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(path), std::string::npos);
    EXPECT_NE(log.errors[0].find("empty"), std::string::npos) << log.errors[0];
    EXPECT_TRUE(fs::exists(path + ".corrupt"));
    EXPECT_EQ(fs::file_size(path + ".corrupt"), 0u);
    EXPECT_TRUE(store.setIntegerForKey("a", 1));
    EXPECT_FALSE(store.takeProblem().has_value());
}

TEST(KeyValueStoreFailureTest, AReadOnlyFolderStillReadsTheStoredProgress) {
    const bool root = geteuid() == 0;
    // After a clean exit (everything in the database file) and after a kill (the newest sets
    // only in the write-ahead log beside it).
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed cleanly");
        SmallMount mount(1 << 20);
        TempDir plain;
        if (root && !mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << mount.why();
        const std::string path =
            root ? mount.path("UserDefault.sqlite") : plain.path("UserDefault.sqlite");
        if (killed) {
            writeProgressAndDie(path);
            ASSERT_TRUE(fs::exists(path + "-wal"));
        } else {
            KeyValueStore store;
            ASSERT_TRUE(store.open(path));
            writeProgress(store);
        }
        const fs::path folder = fs::path(path).parent_path();
        if (root) {
            ASSERT_TRUE(mount.remountReadOnly()) << std::strerror(errno);
        } else {
            for (const auto& entry : fs::directory_iterator(folder)) {
                fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::replace);
            }
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec,
                            fs::perm_options::replace);
        }
        {
            ErrorLog log;
            KeyValueStore store;
            EXPECT_TRUE(store.open(path));
            EXPECT_EQ(store.getStatus(), KeyValueStore::Status::READ_ONLY);
            expectProgress(store);
            // Said once in the log at the open.
            ASSERT_FALSE(log.errors.empty());
            EXPECT_NE(log.errors[0].find("read-only"), std::string::npos) << log.errors[0];
            expectReadOnlyBehaviour(store, path, log);
        }
        if (!root) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
}

TEST(KeyValueStoreFailureTest, AFullDiskStillReadsAndReportsEveryFailedSet) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a full disk needs a small tmpfs, and mounting one needs root: run the "
                        "tests as root to include this case";
    }
    SmallMount mount(512 << 10);
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << mount.why();
    const std::string path = mount.path("UserDefault.sqlite");
    auto fill = [&] {
        std::FILE* filler = std::fopen(mount.path("filler").c_str(), "ab");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    };
    const std::string big(128 << 10, 'b');
    {
        ErrorLog log;
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        writeProgress(store);
        fill();
        // The disk fills while the game runs: the set fails, says so, and is kept for the run.
        EXPECT_FALSE(store.setStringForKey("bigValue", big));
        EXPECT_EQ(store.getStringForKey("bigValue"), big);
        EXPECT_EQ(store.getStatus(), KeyValueStore::Status::READ_ONLY);
        std::optional<KeyValueStore::Problem> problem = store.takeProblem();
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->reason.find(path), std::string::npos) << problem->reason;
        EXPECT_FALSE(store.takeProblem().has_value());
        log.errors.clear();
        EXPECT_FALSE(store.setStringForKey("bigValue2", big));
        EXPECT_EQ(log.errors.size(), 1u);
    }
    // Started again on the full disk: the progress is there, and the failure is shown.
    ErrorLog log;
    KeyValueStore store;
    EXPECT_TRUE(store.open(path));
    expectProgress(store);
    EXPECT_FALSE(store.hasKey("bigValue"));
    const bool wrote = store.setStringForKey("bigValue", big);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(store.canSave());
    EXPECT_TRUE(store.takeProblem().has_value());
    // Room again: sets reach the disk once more.
    fs::remove(mount.path("filler"));
    EXPECT_TRUE(store.setIntegerForKey("afterCleanUp", 7));
    EXPECT_TRUE(store.canSave());
}

TEST(KeyValueStoreFailureTest, AStoreThatCannotBeCreatedKeepsValuesInMemoryAndSaysSo) {
    TempDir dir;
    ErrorLog log;
    KeyValueStore store;
    const std::string path = dir.path("missing-folder/UserDefault.sqlite");
    EXPECT_FALSE(store.open(path));
    EXPECT_EQ(store.getStatus(), KeyValueStore::Status::UNAVAILABLE);
    EXPECT_FALSE(store.setIntegerForKey("a", 1));
    EXPECT_EQ(store.getIntegerForKey("a"), 1);
    std::optional<KeyValueStore::Problem> problem = store.takeProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->status, KeyValueStore::Status::UNAVAILABLE);
    EXPECT_NE(problem->reason.find(path), std::string::npos);
    EXPECT_FALSE(store.takeProblem().has_value());
}

}  // namespace
