// The recording audio player, and the SDL2_mixer player on the dummy and on a missing device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MediaTestSupport.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/media/SdlMixerAudioEngine.h"

using engine::AudioEngine;
using engine::RecordingAudioEngine;
using engine::SdlMixerAudioEngine;

namespace mediatest {
namespace {

TEST(RecordingAudioEngineTest, IsTheDefaultAndRecordsEveryCall) {
    // Passing nullptr drops whatever player an earlier test installed, so getInstance falls back
    // to the default one.
    AudioEngine::setInstance(nullptr);
    auto* audio = dynamic_cast<RecordingAudioEngine*>(AudioEngine::getInstance());
    ASSERT_NE(audio, nullptr);

    unsigned first = audio->playEffect("android/sound/se_bpop_1.ogg");
    unsigned second = audio->playEffect("android/sound/se_bpop_1.ogg");
    EXPECT_NE(first, AudioEngine::INVALID_EFFECT_ID);
    EXPECT_NE(first, second);  // the same effect twice plays twice
    audio->setEffectsVolume(0.75f);
    // Volumes are limited to 1, so the 1.5 set here is read back as 1.0 further down.
    audio->setBackgroundMusicVolume(1.5f);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("android/sound/bgm_02.ogg");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->stopEffect(first);
    audio->stopAllEffects();

    // The history is kept after stopping: both effects and the music path are still there although
    // everything was stopped above.
    EXPECT_EQ(audio->getPlayedEffects(),
              std::vector<std::string>(2, "android/sound/se_bpop_1.ogg"));
    EXPECT_EQ(audio->getMusicPath(), "android/sound/bgm_02.ogg");
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.75f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    std::vector<std::string> methods;
    for (const auto& call : audio->getCalls()) methods.push_back(call.method);
    // The order has to match as well. The isBackgroundMusicPlaying and volume queries made above
    // are missing from the list, since only calls that act on the player are recorded.
    EXPECT_EQ(methods,
              (std::vector<std::string>{"playEffect", "playEffect", "setEffectsVolume",
                                        "setBackgroundMusicVolume", "playBackgroundMusic",
                                        "pauseBackgroundMusic", "resumeBackgroundMusic",
                                        "stopBackgroundMusic", "stopEffect", "stopAllEffects"}));
    // Call 4 is playBackgroundMusic, made without a loop argument, so this pins the default to
    // looping. Call 8 is stopEffect and must carry the id of the first effect.
    EXPECT_TRUE(audio->getCalls()[4].loop);
    EXPECT_EQ(audio->getCalls()[8].effectId, first);

    // Installing another player replaces the recorder; nullptr brings a fresh one back.
    AudioEngine::setInstance(std::make_unique<RecordingAudioEngine>());
    EXPECT_TRUE(static_cast<RecordingAudioEngine*>(AudioEngine::getInstance())->getCalls().empty());
    AudioEngine::setInstance(nullptr);
}

// A mono 16-bit WAV of `samples` silent samples.
std::string silentWav(int samples) {
    // Writes the lowest byte first, as WAV requires on any machine: 22050 is 0x5622, so four bytes
    // come out as 22 56 00 00.
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        return s;
    };
    // One mono 16-bit sample takes two bytes, so 22050 samples give 44100 bytes, one second at the
    // rate used below.
    const uint32_t dataBytes = static_cast<uint32_t>(samples) * 2;
    // The RIFF size leaves out its own first 8 bytes, hence 36 plus the data for a 44-byte header.
    // The byte rate 44100 is 22050 samples times 2 bytes; if the rate, channels or bits change, it
    // and the block size must change too.
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

class SdlMixerAudioEngineTest : public MediaTest {
  protected:
    // The variable belongs to the whole process. Clearing it here also works after a failed
    // ASSERT, which leaves the test body early.
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        MediaTest::TearDown();
    }
};

TEST_F(SdlMixerAudioEngineTest, PlaysEffectsAndMusicOnTheDummyDevice) {
    // The driver has to be chosen before the player is constructed, because the constructor is
    // what opens the device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    writeFile("android/sound/se_test.wav", silentWav(22050));
    SdlMixerAudioEngine audio;
    ASSERT_TRUE(audio.isOpen()) << (errors().empty() ? "" : errors()[0]);

    unsigned a = audio.playEffect("android/sound/se_test.wav");
    unsigned b = audio.playEffect("android/sound/se_test.wav");
    EXPECT_NE(a, AudioEngine::INVALID_EFFECT_ID);
    EXPECT_NE(b, AudioEngine::INVALID_EFFECT_ID);
    EXPECT_NE(a, b);
    // Stopping one of two running copies must work by id and raise no error, which the check below
    // confirms.
    audio.stopEffect(a);

    audio.playBackgroundMusic("android/sound/se_test.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(errors().empty());

    // A missing file plays nothing and is reported once, however often it is asked for.
    EXPECT_EQ(audio.playEffect("android/sound/nothing.ogg"), AudioEngine::INVALID_EFFECT_ID);
    EXPECT_EQ(audio.playEffect("android/sound/nothing.ogg"), AudioEngine::INVALID_EFFECT_ID);
    EXPECT_EQ(countContaining(errors(), {"nothing.ogg"}), 1u);
}

// One line says the game runs silent; the device search prints nothing of its own.
TEST_F(SdlMixerAudioEngineTest, WithoutADeviceItSaysOnceThatItRunsSilent) {
    writeFile("se.wav", silentWav(100));
    // No such driver; and ALSA asked for a device it does not have.
    for (auto [driver, device] : {std::pair{"no-such-driver", ""}, {"alsa", "no-such-pcm"}}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        // SDL reads AUDIODEV for the device name, which lets the ALSA case fail even on a machine
        // with a sound card.
        setenv("AUDIODEV", device, 1);
        clearErrors();
        // The capture covers just the constructor, where the device is searched for. The ALSA
        // library prints its complaints straight to stderr, past the engine's own log.
        testing::internal::CaptureStderr();
        SdlMixerAudioEngine audio;
        const std::string printed = testing::internal::GetCapturedStderr();
        unsetenv("AUDIODEV");
        EXPECT_FALSE(audio.isOpen());
        EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
        // A missing device is a normal way to run, so it appears among the log lines and not among
        // the errors.
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(countContaining(lines(), {"the game runs silent"}), 1u);
        EXPECT_EQ(audio.playEffect("se.wav"), AudioEngine::INVALID_EFFECT_ID);
        audio.playBackgroundMusic("se.wav");
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
        // Volumes are still remembered without a device, so code that reads them back sees what it
        // set.
        audio.setEffectsVolume(0.5f);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.5f);
        // Counted again after the play calls: asking for sound on a silent player must not repeat
        // the message.
        EXPECT_EQ(countContaining(lines(), {"silent"}), 1u);
    }
}

}  // namespace
}  // namespace mediatest
