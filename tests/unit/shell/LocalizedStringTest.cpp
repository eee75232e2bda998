// The device language and the localized-string lookup over the fixture tables.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/StringTable.h"
#include "ShellTestSupport.h"
#include "engine/base/Ref.h"
#include "engine/io/FileUtils.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"

namespace {

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment {
  public:
    // Keeps a copy of each value, because the pointer from getenv may not survive unsetenv. A
    // variable that is set but empty is saved as an empty string, which differs from one that was
    // not set at all.
    LocaleEnvironment() {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            if (value) mSaved[name] = value;
            unsetenv(name);
        }
    }
    ~LocaleEnvironment() {
        // A name without a saved value was unset before the test, so it is unset again; writing an
        // empty string back would leave a different environment.
        for (const char* name : NAMES) {
            auto it = mSaved.find(name);
            if (it == mSaved.end()) {
                unsetenv(name);
            } else {
                setenv(name, it->second.c_str(), 1);
            }
        }
    }
    // The last argument 1 overwrites an existing value. Only the names in NAMES are put back
    // afterwards, so a test that sets another variable would leak it into later tests.
    void set(const char* name, const char* value) { setenv(name, value, 1); }

  private:
    // Listed from the strongest to the weakest, the precedence that the environment test below
    // walks through.
    static constexpr const char* NAMES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> mSaved;
};

// The language is the part before the first '_', '.', '@' or ':', in lower case: "JA_jp" gives
// "ja" and "de_DE@euro" gives "de". "C", "POSIX", digits and empty text name no language and give
// an empty string.
TEST(DeviceLanguage, LanguageOfLocaleTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"ja_JP.UTF-8", "ja"}, {"ja", "ja"},    {"JA_jp", "ja"}, {"en_US", "en"},
        {"de_DE@euro", "de"},  {"ja:en", "ja"}, {"C", ""},       {"C.UTF-8", ""},
        {"POSIX", ""},         {"", ""},        {"1234", ""},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(DeviceLanguage::languageOfLocale(locale), language) << locale;
    }
}

// Variables are added from the weakest to the strongest and the earlier ones stay set, so each new
// answer proves that the added variable wins over those below it.
TEST(DeviceLanguage, EnvironmentOrderAndForce) {
    LocaleEnvironment env;
    // An empty force lifts a forced language, which would otherwise hide the environment from
    // every step that follows.
    DeviceLanguage::force("");
    EXPECT_EQ(DeviceLanguage::code(), "en") << "no locale at all counts as English";

    env.set("LANG", "ja_JP.UTF-8");
    EXPECT_TRUE(DeviceLanguage::isJapanese());
    env.set("LC_MESSAGES", "fr_FR.UTF-8");
    EXPECT_EQ(DeviceLanguage::code(), "fr");
    env.set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(DeviceLanguage::code(), "de");
    env.set("LANGUAGE", "");  // empty: not a choice, the next variable decides
    EXPECT_EQ(DeviceLanguage::code(), "de");
    env.set("LANGUAGE", "ja:en");
    EXPECT_EQ(DeviceLanguage::code(), "ja");
    env.set("LANGUAGE", "C");  // names no language: the next variable decides
    EXPECT_EQ(DeviceLanguage::code(), "de");

    // A forced value wins over the environment and is read like a locale text, so "en_GB" is cut
    // to "en".
    DeviceLanguage::force("en_GB");
    EXPECT_EQ(DeviceLanguage::code(), "en");
    DeviceLanguage::force("ja");
    EXPECT_EQ(std::string(MyHelpers::getLangJaEn()), "ja");
    EXPECT_TRUE(MyHelpers::isLocaleJa());
    DeviceLanguage::force("1234");
    EXPECT_EQ(std::string(MyHelpers::getLangJaEn()), "en") << "unreadable force counts as English";
    // With the force lifted the environment counts again. LANGUAGE is still "C" and names no
    // language, so LC_ALL decides with "de".
    DeviceLanguage::force("");
    EXPECT_EQ(DeviceLanguage::code(), "de");
}

class LocalizedStringTest : public testing::Test {
  protected:
    // The lookup keeps its table between calls, so it is reset after the paths are set; the first
    // lookup of each test then reads from the fixture folder.
    void SetUp() override {
        mFiles->setResourceRoot(shelltest::fixturesDir());
        mFiles->setSearchPaths({"strings"});
        LocalizedStrings::reset();
    }
    // The forced language, the loaded table and the search paths belong to the process, so all
    // three are undone for the tests that follow.
    void TearDown() override {
        DeviceLanguage::force("");
        LocalizedStrings::reset();
        mFiles->setSearchPaths({});
    }
    engine::FileUtils* mFiles = engine::FileUtils::getInstance();
};

TEST_F(LocalizedStringTest, LooksUpTheTableOfTheDeviceLanguage) {
    DeviceLanguage::force("en");
    EXPECT_STREQ(localizedString("アプリ終了"), "Quit");
    // The second argument does not change the result. The value holds a real line break, not a
    // backslash followed by an n.
    EXPECT_STREQ(localizedString("Two lines", "a comment is not used"), "first\nsecond");
    EXPECT_EQ(LocalizedStrings::fileName(), "Localized_en");

    // Without the reset the English table would stay in use, because forcing another language does
    // not by itself replace a loaded one.
    LocalizedStrings::reset();
    DeviceLanguage::force("ja_JP.UTF-8");
    EXPECT_STREQ(localizedString("Leaderboards"), "ランキング");
    EXPECT_EQ(LocalizedStrings::fileName(), "Localized_ja");
}

TEST_F(LocalizedStringTest, AbsentKeyComesBackItself) {
    DeviceLanguage::force("en");
    const char* key = "Not a key of the table";
    // Both sides are character pointers, so this compares addresses: the caller gets its own key
    // back and not a copy. The result therefore lives only as long as the key that was passed in.
    EXPECT_EQ(localizedString(key), key);
    // A null key gives an empty string, so callers can pass the result on without a check.
    EXPECT_STREQ(localizedString(nullptr), "");
}

// There is no reset between the two languages. The second lookup still answers from the English
// table, though the Japanese one has a different text for this key.
TEST_F(LocalizedStringTest, LanguageOfTheFirstLookupHoldsForTheProcess) {
    DeviceLanguage::force("en");
    EXPECT_STREQ(localizedString("Leaderboards"), "Leaderboards");
    DeviceLanguage::force("ja");
    EXPECT_STREQ(localizedString("Leaderboards"), "Leaderboards");
}

// A failed read is remembered for logging but not as a final result: two lookups log one error,
// and a later lookup tries the file again.
TEST_F(LocalizedStringTest, MissingTableReturnsKeysLogsOnceAndIsReadOnceItAppears) {
    DeviceLanguage::force("en");
    mFiles->setSearchPaths({"empty"});
    shelltest::LogRecorder log;
    EXPECT_STREQ(localizedString("アプリ終了"), "アプリ終了");
    EXPECT_STREQ(localizedString("Leaderboards"), "Leaderboards");
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_THAT(log.errors[0], testing::HasSubstr("Localized_en"));

    // Only the search path changes here. There is no reset, so the text can only come from a new
    // attempt at reading the table.
    mFiles->setSearchPaths({"strings"});
    EXPECT_STREQ(localizedString("アプリ終了"), "Quit");
}

// A layout-like tree: a large label at the top, a small one and a label under a label deeper down.
struct LabelTree {
    // The members are created before this body runs and are only linked here. The root reference
    // keeps the tree together, so the raw label pointers are to be used only while the LabelTree
    // exists.
    LabelTree() {
        root->addChild(large);
        engine::Node* group = engine::Node::create();
        root->addChild(group);
        group->addChild(small);
        small->addChild(nested);
    }
    engine::RefPtr<engine::Node> root = engine::Node::create();
    // The sizes 16, 15.5 and 20 lie on both sides of the point where the Japanese font changes:
    // 15.5 gets the W3 font, while 16 and 20 get W6.
    engine::Label* large = engine::Label::createWithSystemFont("アプリ終了", "Arial", 16);
    engine::Label* small = engine::Label::createWithSystemFont("Not a key", "Arial", 15.5f);
    engine::Label* nested = engine::Label::createWithSystemFont("Leaderboards", "Arial", 20);
};

// Each language gets a new tree, because the first pass overwrites the labels' texts, which serve
// as the lookup keys. A second pass over the same tree would look up translated texts.
TEST_F(LocalizedStringTest, LabelsAtEveryDepthGetTheirTextAndTheLanguagesFont) {
    DeviceLanguage::force("ja");
    {
        LabelTree tree;
        MyHelpers::localizeStringAndFont(tree.root.get());
        EXPECT_EQ(tree.large->getString(), "アプリ終了");
        EXPECT_EQ(tree.large->getSystemFontName(), "HiraKakuProN-W6");
        EXPECT_EQ(tree.small->getString(), "Not a key");
        EXPECT_EQ(tree.small->getSystemFontName(), "HiraKakuProN-W3");
        EXPECT_EQ(tree.nested->getString(), "ランキング");
        EXPECT_EQ(tree.nested->getSystemFontName(), "HiraKakuProN-W6");
    }
    // Needed before the switch to English, since the first lookup has fixed the table to Japanese.
    LocalizedStrings::reset();
    DeviceLanguage::force("en");
    {
        LabelTree tree;
        MyHelpers::localizeStringAndFont(tree.root.get());
        EXPECT_EQ(tree.large->getString(), "Quit");
        // In English the size makes no difference: the labels of 16, 15.5 and 20 all get the W3
        // font.
        EXPECT_EQ(tree.large->getSystemFontName(), "HiraKakuProN-W3");
        EXPECT_EQ(tree.small->getSystemFontName(), "HiraKakuProN-W3");
        EXPECT_EQ(tree.nested->getSystemFontName(), "HiraKakuProN-W3");
    }
    // A null root is accepted and does nothing.
    MyHelpers::localizeStringAndFont(nullptr);
    engine::AutoreleasePool::getInstance().clear();
}

// A button's titles for states it does not show yet (a switch's "on" side) are localized too.
TEST_F(LocalizedStringTest, AButtonGetsTheTitleOfEveryState) {
    DeviceLanguage::force("ja");
    engine::RefPtr<engine::Node> root = engine::Node::create();
    engine::ControlButton* button = engine::ControlButton::create();
    root->addChild(button);
    button->setTitleForState("Not a key", engine::Control::State::NORMAL);
    // The button is in its normal state, so this title is not on display. It has to be translated
    // through the state's stored title, not through the visible label.
    button->setTitleForState("Leaderboards", engine::Control::State::SELECTED);
    MyHelpers::localizeStringAndFont(root.get());
    EXPECT_EQ(button->getTitleForState(engine::Control::State::NORMAL), "Not a key");
    EXPECT_EQ(button->getTitleForState(engine::Control::State::SELECTED), "ランキング");
    engine::AutoreleasePool::getInstance().clear();
}

// The tables shipped with the game: both read without a bad line and hold the same keys.
TEST(ShippedStringTables, ReadCleanlyWithTheSameKeys) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string dir = shelltest::sourceDir() + "/resources/Published-iOS/";
    // Optional, because each table is constructed inside the loop, after its file has been read.
    std::optional<StringTable> tables[2];
    const char* names[] = {"Localized_ja", "Localized_en"};
    for (int i = 0; i < 2; ++i) {
        // A new recorder for each round keeps the errors of the two tables apart.
        shelltest::LogRecorder log;
        std::string text = files->getStringFromFile(dir + names[i]);
        // Stops the test on a missing or empty file. Two empty tables would have equal key lists
        // and pass the comparison at the end.
        ASSERT_FALSE(text.empty()) << names[i];
        tables[i].emplace();
        tables[i]->addFromText(text, names[i]);
        EXPECT_TRUE(log.errors.empty()) << testing::PrintToString(log.errors);
    }
    std::vector<std::string> keys[2];
    for (int i = 0; i < 2; ++i) {
        // Only the keys are collected, as the texts differ by language. A key present in just one
        // table makes the lists unequal.
        for (const auto& entry : tables[i]->entries()) keys[i].push_back(entry.first);
    }
    EXPECT_EQ(keys[0], keys[1]);
}

}  // namespace
