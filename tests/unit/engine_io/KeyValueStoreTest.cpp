// The key-value store: typed values that survive a reopen and a killed process, any key text,
// and a damaged database that is moved aside instead of lost.
#include "engine/io/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <filesystem>
#include <optional>

#include "IoTestSupport.h"
#include "engine/io/FileUtils.h"

using engine::KeyValueStore;
using iotest::ErrorLog;
using iotest::TempDir;

namespace {

// The writing store lives in an inner block, so its destructor has run before the second store
// opens the same file. What is read below therefore comes from disk and not from the first
// object's memory.
TEST(KeyValueStoreTest, TypedValuesSurviveReopenAndMissingKeysGiveDefaults) {
    TempDir dir;
    std::string path = dir.path("UserDefault.sqlite");
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        store.setBoolForKey("options.soundEnabled", true);
        // The extremes catch a store that narrows or rounds: INT_MIN and INT_MAX span the whole
        // int range, and FLT_TRUE_MIN is the smallest positive float, which turns into 0 if
        // denormals are flushed or too few digits are kept.
        store.setIntegerForKey("min", INT_MIN);
        store.setIntegerForKey("max", INT_MAX);
        store.setFloatForKey("float", 0.1f);
        store.setFloatForKey("floatTiny", FLT_TRUE_MIN);
        store.setDoubleForKey("double", 0.1);
        store.setDoubleForKey("time", 1712345678.123);
        // The explicit length 9 counts the zero byte between the two words. Without it the
        // std::string would end at "nick" and the test would not cover embedded zero bytes.
        store.setStringForKey("string", std::string("nick\0name", 9));
        store.setStringForKey("emptyString", "");
        // The same key is set first as an integer and then as a string. The later set has to
        // replace both value and type, so the read after reopening gives the text.
        store.setIntegerForKey("overwritten", 1);
        store.setStringForKey("overwritten", "now a string");
        store.setIntegerForKey("deleted", 5);
        store.deleteValueForKey("deleted");
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_TRUE(store.getBoolForKey("options.soundEnabled"));
    EXPECT_EQ(store.getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(store.getIntegerForKey("max"), INT_MAX);
    EXPECT_EQ(store.getFloatForKey("float"), 0.1f);
    EXPECT_EQ(store.getFloatForKey("floatTiny"), FLT_TRUE_MIN);
    // 0.1 and 0.1f are different numbers once widened to double, so exact equality here fails if a
    // double passes through float on its way to disk or back.
    EXPECT_EQ(store.getDoubleForKey("double"), 0.1);
    EXPECT_EQ(store.getDoubleForKey("time"), 1712345678.123);
    EXPECT_EQ(store.getStringForKey("string"), std::string("nick\0name", 9));
    // A stored empty string is a value, not a missing key: hasKey is true and the default "def" is
    // not used.
    EXPECT_TRUE(store.hasKey("emptyString"));
    EXPECT_EQ(store.getStringForKey("emptyString", "def"), "");
    EXPECT_EQ(store.getStringForKey("overwritten"), "now a string");
    EXPECT_FALSE(store.hasKey("deleted"));

    // From here the key was never set. Each getter is tried without a default, giving false, 0 or
    // an empty string, and with one, which must come back unchanged.
    EXPECT_FALSE(store.hasKey("missing"));
    EXPECT_FALSE(store.getBoolForKey("missing"));
    EXPECT_TRUE(store.getBoolForKey("missing", true));
    EXPECT_EQ(store.getIntegerForKey("missing"), 0);
    EXPECT_EQ(store.getIntegerForKey("missing", -7), -7);
    EXPECT_EQ(store.getFloatForKey("missing"), 0.0f);
    EXPECT_EQ(store.getFloatForKey("missing", 2.5f), 2.5f);
    EXPECT_EQ(store.getDoubleForKey("missing"), 0.0);
    EXPECT_EQ(store.getDoubleForKey("missing", 9.75), 9.75);
    EXPECT_EQ(store.getStringForKey("missing"), "");
    EXPECT_EQ(store.getStringForKey("missing", "fallback"), "fallback");
}

TEST(KeyValueStoreTest, AnyKeyTextWorks) {
    // The keys hold characters that would break a store building SQL, XML, paths or format strings
    // out of the key text. The one with an embedded zero byte is given its length, 10, so that all
    // of it reaches the store.
    const std::string keys[] = {
        "with space",
        "a/b/../c",
        "<key>",
        "</dict>",
        "quote\"s",
        "it's",
        "'); DROP TABLE kv; --",
        "%s%d%n",
        "日本語のキー",
        "emoji 🐱",
        "",
        "tab\tnew\nline",
        std::string("nul\0inside", 10),
        "dropPiece.cleared.%d.%d.%d",
    };
    TempDir dir;
    std::string path = dir.path("kv.sqlite");
    {
        KeyValueStore store;
        ASSERT_TRUE(store.open(path));
        // The value is derived from the key, so two keys that collapse into one leave the wrong
        // text behind for one of them. The empty key gets the value "v".
        for (size_t i = 0; i < std::size(keys); ++i) store.setStringForKey(keys[i], "v" + keys[i]);
    }
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    for (const auto& key : keys) EXPECT_EQ(store.getStringForKey(key), "v" + key) << key;
    // "nul" is the part of an earlier key before its zero byte. Finding it would mean keys are cut
    // at the first zero byte, as happens when they are passed as C strings.
    EXPECT_FALSE(store.hasKey("nul"));
}

// The child sets values and tells the parent through a pipe the moment the last set returns;
// the parent kills it at once, with no chance to close or flush.
TEST(KeyValueStoreTest, SetsSurviveTheProcessBeingKilledRightAfter) {
    TempDir dir;
    std::string path = dir.path("UserDefault.sqlite");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The fork comes before any store exists, so parent and child share no open database
    // connection, which SQLite does not allow to be carried across a fork.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        KeyValueStore store;
        // _exit ends the child without running destructors or exit handlers, so the copied test
        // runner does not continue or report results a second time.
        if (!store.open(path)) ::_exit(2);
        // The loop overwrites one key with 0 to 49, so the parent expects 49. A lower number would
        // mean that the latest sets were lost.
        for (int i = 0; i < 50; ++i) store.setIntegerForKey("count", i);
        store.setFloatForKey("life.recoverSec", 0.3f);
        store.setStringForKey("user.id", "abc123");
        char done = 'k';
        if (::write(fds[1], &done, 1) != 1) ::_exit(3);
        // Waiting here keeps the store object alive until the kill, so its destructor cannot write
        // anything late.
        for (;;) ::pause();
    }
    ::close(fds[1]);
    char signal = 0;
    // The parent has closed its own write end by now. If the child exits early with 2 or 3, the
    // last write end closes and read returns 0, so the test fails here instead of waiting forever.
    ASSERT_EQ(::read(fds[0], &signal, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child makes sure it is gone, and its file locks with it, before the parent
    // opens the same database.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getIntegerForKey("count"), 49);
    EXPECT_EQ(store.getFloatForKey("life.recoverSec"), 0.3f);
    EXPECT_EQ(store.getStringForKey("user.id"), "abc123");
}

TEST(KeyValueStoreTest, CorruptDatabaseIsMovedAsideAndReplaced) {
    TempDir dir;
    const std::string garbage(8192, 'x');
    std::string path = dir.write("UserDefault.sqlite", garbage);
    // The first round must move the damaged file to ".corrupt". In the second round that name is
    // taken, so the next copy goes to ".corrupt.1".
    for (const char* aside : {".corrupt", ".corrupt.1"}) {
        ErrorLog log;
        KeyValueStore store;
        EXPECT_TRUE(store.open(path));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(path), std::string::npos);
        EXPECT_EQ(iotest::readFile(path + aside), garbage) << aside;
        // The replacement starts empty. In the second round this also shows that "x" from the
        // round before did not carry over.
        EXPECT_FALSE(store.hasKey("x"));
        store.setIntegerForKey("x", 1);
        // Closing and opening again proves that the replacement is a working database on disk and
        // not just values held in memory.
        store.close();
        ASSERT_TRUE(store.open(path));
        EXPECT_EQ(store.getIntegerForKey("x"), 1);
        store.close();
        dir.write("UserDefault.sqlite", garbage);  // damaged again: the first copy must stay
    }
    EXPECT_EQ(iotest::readFile(path + ".corrupt"), garbage);
}

TEST(KeyValueStoreTest, UnopenableStoreKeepsValuesInMemoryAndReportsEachSet) {
    TempDir dir;
    ErrorLog log;
    KeyValueStore store;
    // The parent folders do not exist, so open fails with one error. The store object stays usable
    // afterwards.
    EXPECT_FALSE(store.open(dir.path("no/such/folder/kv.sqlite")));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("no/such/folder/kv.sqlite"), std::string::npos);
    // A set returns false when the value did not reach disk, yet the getters below still find it.
    EXPECT_FALSE(store.setIntegerForKey("a", 3));
    EXPECT_FALSE(store.setStringForKey("b", "x"));
    EXPECT_EQ(store.getIntegerForKey("a"), 3);
    EXPECT_EQ(store.getStringForKey("b"), "x");
    // One error from open plus one for each of the two sets makes three; the reads add none. The
    // quoted key in the message tells which value was not saved.
    ASSERT_EQ(log.errors.size(), 3u);
    EXPECT_NE(log.errors[1].find("\"a\""), std::string::npos) << log.errors[1];
    EXPECT_NE(log.errors[2].find("\"b\""), std::string::npos) << log.errors[2];
}

TEST(KeyValueStoreTest, FlushFoldsTheLogIntoTheDatabase) {
    TempDir dir;
    std::string path = dir.path("kv.sqlite");
    KeyValueStore store;
    ASSERT_TRUE(store.open(path));
    for (int i = 0; i < 20; ++i) {
        std::string key = "k";
        key += std::to_string(i);
        store.setIntegerForKey(key, i);
    }
    // SQLite in write-ahead mode appends new changes to the "-wal" file first. This check shows
    // there is something to fold in, so the zero size after flush means something.
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
    store.flush();
    EXPECT_EQ(std::filesystem::file_size(path + "-wal"), 0u);
    EXPECT_EQ(store.getIntegerForKey("k19"), 19);
}

TEST(KeyValueStoreTest, SharedStoreOpensUserDefaultInTheWritableFolder) {
    TempDir dir;
    engine::FileUtils::getInstance()->setWritablePath(dir.path("w"));
    KeyValueStore* store = KeyValueStore::getInstance();
    // The shared store may still be open from earlier use. Closing it makes the next set open it
    // again, now under the new writable path; no open call is needed here.
    store->close();
    store->setBoolForKey("shared", true);
    EXPECT_EQ(store->getPath(), dir.path("w/UserDefault.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(dir.path("w/UserDefault.sqlite")));
    // Both singletons outlive the test, so the store is closed and the path set back, or later
    // tests would go on using this folder.
    store->close();
    engine::FileUtils::getInstance()->setWritablePath("");
}

// No writable folder at all: nothing is written anywhere (not beside the process either), the
// values stay in memory, and the player is told.
TEST(KeyValueStoreTest, WithoutAWritableFolderTheSharedStoreKeepsValuesInMemoryAndSaysSo) {
    TempDir dir;
    // A folder cannot be created below a regular file, so "plain/w" fails whatever permissions the
    // test runs with.
    dir.write("plain", "a file, not a folder");
    engine::FileUtils::getInstance()->setWritablePath(dir.path("plain/w"));
    ErrorLog log;
    KeyValueStore* store = KeyValueStore::getInstance();
    store->close();
    EXPECT_FALSE(store->setBoolForKey("shared", true));
    EXPECT_TRUE(store->getBoolForKey("shared"));
    std::optional<KeyValueStore::Problem> problem = store->takeProblem();
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->status, KeyValueStore::Status::UNAVAILABLE);
    EXPECT_NE(problem->reason.find("no writable folder"), std::string::npos) << problem->reason;
    // The relative name looks in the process's working directory, where a fallback with no folder
    // in front would have put the database.
    EXPECT_FALSE(std::filesystem::exists("UserDefault.sqlite"));
    EXPECT_FALSE(log.errors.empty());
    store->close();
    engine::FileUtils::getInstance()->setWritablePath("");
}

}  // namespace
