// Options over the game's store, sounds by name through the recording audio player, and the
// settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Sound.h"
#include "ShellTestSupport.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/KeyValueStore.h"
#include "engine/media/RecordingAudioEngine.h"

namespace {

namespace fs = std::filesystem;

using OptionsTest = shelltest::OptionsFixture;

TEST_F(OptionsTest, FreshInstallHasTheDefaultsAndWritesNothing) {
    EXPECT_FLOAT_EQ(mOptions->volume, 0.5f);
    EXPECT_TRUE(mOptions->soundEnabled);
    EXPECT_TRUE(mOptions->bgmEnabled);
    EXPECT_TRUE(mOptions->notificationEnabled);
    EXPECT_FALSE(mOptions->ghost);
    for (const char* key : {GameOptions::KEY_SOUND_ENABLED, GameOptions::KEY_BGM_ENABLED,
                            GameOptions::KEY_NOTIFICATION_ENABLED, GameOptions::KEY_GHOST}) {
        // Defaults are supplied on reading and not written to the store, so a key appears only
        // once something has been saved.
        EXPECT_FALSE(MyUserDefault::getInstance()->hasKey(key)) << key;
    }
}

TEST_F(OptionsTest, SavedSwitchesReadBackAndSurviveReopening) {
    mOptions->soundEnabled = false;
    mOptions->bgmEnabled = false;
    mOptions->notificationEnabled = false;
    mOptions->ghost = true;
    // Differs from the default 0.5, so reading 0.5 after the reload shows that the volume was
    // reset and not merely left alone.
    mOptions->volume = 0;
    mOptions->save();
    MyUserDefault::getInstance()->synchronize();

    // Closing and reopening the same file makes the values come from disk; reading through the
    // open store would not prove that they had been written.
    engine::KeyValueStore::getInstance()->close();
    ASSERT_TRUE(engine::KeyValueStore::getInstance()->open((mDir / "store.sqlite").string()));
    mOptions->load();
    EXPECT_FALSE(mOptions->soundEnabled);
    EXPECT_FALSE(mOptions->bgmEnabled);
    EXPECT_FALSE(mOptions->notificationEnabled);
    EXPECT_TRUE(mOptions->ghost);
    EXPECT_FLOAT_EQ(mOptions->volume, 0.5f) << "the volume is not stored";
    // The key is spelled out here to pin the name used in existing saves. The default is true, so
    // false can only come from the store.
    EXPECT_FALSE(MyUserDefault::getInstance()->getBoolForKey("options.soundEnabled", true));
}

TEST_F(OptionsTest, UserDefaultGettersWithoutDefaultReadZeroOrEmpty) {
    MyUserDefault* store = MyUserDefault::getInstance();
    EXPECT_FALSE(store->getBoolForKey("absent"));
    EXPECT_EQ(store->getIntegerForKey("absent"), 0);
    EXPECT_EQ(store->getFloatForKey("absent"), 0.0f);
    EXPECT_EQ(store->getDoubleForKey("absent"), 0.0);
    EXPECT_EQ(store->getStringForKey("absent"), "");
    // A number of this size with a fraction does not fit a float, so the exact comparison below
    // also shows that doubles are stored at full precision.
    store->setDoubleForKey("dropPiece.time", 1700000000.25);
    store->setStringForKey("user.nickname", "ねこ");
    EXPECT_EQ(store->getDoubleForKey("dropPiece.time"), 1700000000.25);
    EXPECT_EQ(store->getStringForKey("user.nickname", "x"), "ねこ");
    store->deleteValueForKey("user.nickname");
    EXPECT_FALSE(store->hasKey("user.nickname"));
}

// A name without a dot gets the sound folder in front and ".ogg" behind it. A name with a dot
// counts as a finished path and is passed on unchanged.
TEST(SoundFile, NamesWithoutADotArePlayedFromTheSoundFolder) {
    EXPECT_EQ(Sound::filePathForName(Constant::SE::OK_L), "android/sound/se_bpop_1.ogg");
    EXPECT_EQ(Sound::filePathForName(Constant::BGM::TOP), "android/sound/bgm_common.ogg");
    EXPECT_EQ(Sound::filePathForName("sounds/own.wav"), "sounds/own.wav");
    EXPECT_EQ(Sound::filePathForName("se.ogg"), "se.ogg");
}

using SoundTest = shelltest::OptionsFixture;

TEST_F(SoundTest, EffectPlaysOnceAtOneAndAHalfTimesTheVolume) {
    unsigned first = mSound->playSE(Constant::SE::OK_L);
    unsigned second = mSound->playSE(Constant::SE::OK_L);
    EXPECT_NE(first, Sound::NO_EFFECT);
    EXPECT_NE(first, second) << "effects are not de-duplicated";
    EXPECT_THAT(mAudio->getPlayedEffects(),
                testing::ElementsAre("android/sound/se_bpop_1.ogg", "android/sound/se_bpop_1.ogg"));
    // The option's 0.5 times 1.5 gives 0.75. The option itself is not changed by playing.
    EXPECT_FLOAT_EQ(mAudio->getEffectsVolume(), 0.75f);
    for (const auto& call : mAudio->getCalls()) {
        if (call.method == "playEffect") {
            EXPECT_FALSE(call.loop);
        }
    }
}

// Both ways of being silent, the switch and a zero volume, return NO_EFFECT and do not reach the
// player at all. Stopping effects follows the same rule.
TEST_F(SoundTest, EffectsOffOrNoVolumePlayNothing) {
    mOptions->soundEnabled = false;
    EXPECT_EQ(mSound->playSE(Constant::SE::OK_S), Sound::NO_EFFECT);
    mSound->stopAllSE();
    mOptions->soundEnabled = true;
    mOptions->volume = 0;
    EXPECT_EQ(mSound->playSE(Constant::SE::OK_S), Sound::NO_EFFECT);
    mSound->stopAllSE();
    EXPECT_TRUE(mAudio->getCalls().empty());

    mOptions->volume = 0.5f;
    mSound->stopAllSE();
    // The calls before were all swallowed, so this one stop is the only call recorded.
    EXPECT_THAT(methods(), testing::ElementsAre("stopAllEffects"));
}

// Music already playing is not left to run on: the same piece is stopped and started again from
// the beginning. The volume is set before the start, so no moment is heard at the old level.
TEST_F(SoundTest, MusicRestartsLoopingAtOnePointTwoTimesTheVolume) {
    mSound->playBGM(Constant::BGM::TOP);
    EXPECT_TRUE(mSound->isBGMPlaying());
    mSound->playBGM(Constant::BGM::TOP);
    EXPECT_THAT(methods(), testing::ElementsAre("stopBackgroundMusic", "setBackgroundMusicVolume",
                                                "playBackgroundMusic", "stopBackgroundMusic",
                                                "setBackgroundMusicVolume", "playBackgroundMusic"));
    EXPECT_EQ(mAudio->getMusicPath(), "android/sound/bgm_common.ogg");
    // The option's 0.5 times 1.2 gives 0.6, a different factor from the one for effects.
    EXPECT_FLOAT_EQ(mAudio->getBackgroundMusicVolume(), 0.6f);
    EXPECT_TRUE(mAudio->getCalls().back().loop);

    mSound->stopBGM();
    EXPECT_FALSE(mSound->isBGMPlaying());
}

TEST_F(SoundTest, MusicOffOrNoVolumeStartsNothing) {
    mOptions->bgmEnabled = false;
    mSound->playBGM(Constant::BGM::PLAY_NORMAL);
    mOptions->bgmEnabled = true;
    // A negative volume counts as no volume, just like zero.
    mOptions->volume = -1;
    mSound->playBGM(Constant::BGM::PLAY_NORMAL);
    EXPECT_TRUE(mAudio->getCalls().empty());
    EXPECT_FALSE(mSound->isBGMPlaying());
}

// The music toggle switches the option off first and then stops the music: it must stop.
TEST_F(SoundTest, MusicStopsWhenToggledOffOrSilenced) {
    // The plus signs turn the two lambdas into plain function pointers of one type; without them
    // the braced list would have two different types and the loop would not compile.
    for (auto silence :
         {+[](GameOptions* o) { o->bgmEnabled = false; }, +[](GameOptions* o) { o->volume = 0; }}) {
        // Both options are set anew in each round, because the round before has left the music
        // switched off.
        mOptions->bgmEnabled = true;
        mOptions->volume = 0.5f;
        mSound->playBGM(Constant::BGM::PLAY_NORMAL);
        ASSERT_TRUE(mSound->isBGMPlaying());
        silence(mOptions);
        // Unlike stopAllSE, stopping music must not look at the options: they already say silence
        // at this point, and an early return would leave the music playing.
        mSound->stopBGM();
        EXPECT_FALSE(mSound->isBGMPlaying());
        EXPECT_EQ(methods().back(), "stopBackgroundMusic");
    }
}

class SettingsFileTest : public testing::Test {
  protected:
    // The loaded settings are shared by the whole process, so they are cleared to keep the
    // fixture's addresses out of later tests.
    void TearDown() override {
        GameSettings::clear();
        mFiles->setSearchPaths({});
    }
    engine::FileUtils* mFiles = engine::FileUtils::getInstance();
};

TEST_F(SettingsFileTest, LoadsTheFileFoundThroughTheSearchPaths) {
    mFiles->setResourceRoot(shelltest::fixturesDir());
    mFiles->setSearchPaths({"settings"});
    ASSERT_TRUE(GameSettings::loadFromFile());
    EXPECT_EQ(GameSettings::get("wapi.baseUrl", "https://default/"), "http://127.0.0.1:1/");
    // Settings are read as text, numbers included, so the default is given as text too.
    EXPECT_EQ(GameSettings::get("life.max", "0"), "5");
    EXPECT_EQ(GameSettings::get("not.there", "fallback"), "fallback");
}

TEST_F(SettingsFileTest, MissingFileLogsAndKeepsTheBuiltInValues) {
    mFiles->setResourceRoot(shelltest::fixturesDir());
    mFiles->setSearchPaths({"empty"});
    shelltest::LogRecorder log;
    EXPECT_FALSE(GameSettings::loadFromFile());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_THAT(log.errors[0], testing::HasSubstr("settings.json"));
    // After a failed load the getter returns the caller's default, so the game can go on without
    // the file.
    EXPECT_EQ(GameSettings::get("wapi.baseUrl", "https://default/"), "https://default/");
}

// Checks the real settings file, not a fixture: it has to load without a logged error, and its
// addresses have to be usable.
TEST_F(SettingsFileTest, ShippedFileIsAValidSettingsObject) {
    mFiles->setResourceRoot(shelltest::sourceDir() + "/resources");
    mFiles->setSearchPaths({"Published-iOS"});
    shelltest::LogRecorder log;
    EXPECT_TRUE(GameSettings::loadFromFile());
    EXPECT_TRUE(log.errors.empty()) << testing::PrintToString(log.errors);
    // Every address the file sets is a web address the HTTP client can use.
    nlohmann::json doc = nlohmann::json::parse(
        mFiles->getStringFromFile(mFiles->fullPathForFilename(GameSettings::SHIPPED_FILE)));
    for (const auto& [key, value] : doc.items()) {
        // The addresses are recognised by the ending of their key, so a new address setting is
        // checked here only if its name ends in "Url".
        if (!key.ends_with("Url")) continue;
        // Must come before the conversion on the next line, which throws for a value that is not a
        // string.
        ASSERT_TRUE(value.is_string()) << key;
        EXPECT_THAT(value.get<std::string>(), testing::MatchesRegex("https?://.+")) << key;
    }
}

}  // namespace

namespace {

// The game's hook for the error popup: told once when progress cannot be saved, and each set
// that did not reach the disk says so to its caller.
TEST_F(OptionsTest, AStoreThatCannotSaveIsReportedOnceToTheGame) {
    MyUserDefault* store = MyUserDefault::getInstance();
    EXPECT_TRUE(store->canSave());
    EXPECT_FALSE(store->takeSaveProblem());
    // The same kind of write succeeds while the store is healthy, so the failure further down is
    // due to the reopened store.
    EXPECT_TRUE(store->setIntegerForKey("dropPiece.cleared.8.0.0", 1));

    // Silences the errors this test provokes on purpose; the old sink is put back at the end.
    engine::LogSink previous = engine::setLogSink([](engine::LogLevel, const std::string&) {});
    // The folder does not exist and the file cannot be created in it, which puts the store into
    // the state where it cannot save.
    engine::KeyValueStore::getInstance()->open((mDir / "no-such-folder" / "store.sqlite").string());
    std::string reason;
    EXPECT_FALSE(store->canSave());
    EXPECT_TRUE(store->takeSaveProblem(&reason));
    EXPECT_NE(reason.find("no-such-folder"), std::string::npos) << reason;
    // The first call handed over the problem and cleared it, so the game shows its popup once and
    // not after every write.
    EXPECT_FALSE(store->takeSaveProblem());
    EXPECT_FALSE(store->setIntegerForKey("dropPiece.cleared.8.0.0", 2));
    // The write was reported as failed, yet the new value reads back: it is held for the running
    // game even though it did not reach the disk.
    EXPECT_EQ(store->getIntegerForKey("dropPiece.cleared.8.0.0"), 2);
    engine::setLogSink(previous);
}

}  // namespace
