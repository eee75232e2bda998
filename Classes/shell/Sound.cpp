// Effects and music by name through the engine's audio player.
#include "Classes/shell/Sound.h"

#include "Classes/shell/GameOptions.h"
#include "engine/base/PerThread.h"
#include "engine/media/AudioEngine.h"

namespace {
// The mix the sounds were made for: effects louder than the base volume, music a little less.
constexpr float EFFECTS_GAIN = 1.5f;
constexpr float MUSIC_GAIN = 1.2f;

bool effectsAudible() {
    const GameOptions* options = GameOptions::getInstance();
    return options->volume > 0 && options->soundEnabled;
}

bool musicAudible() {
    const GameOptions* options = GameOptions::getInstance();
    return options->volume > 0 && options->bgmEnabled;
}
}  // namespace

Sound* Sound::getInstance() {
    // Per thread, over that thread's audio engine.
    if (engine::isMainThread()) {
        static Sound instance;
        return &instance;
    }
    thread_local Sound instance;
    return &instance;
}

std::string Sound::filePathForName(const std::string& name) {
    if (name.find('.') != std::string::npos) return name;
    return "android/sound/" + name + ".ogg";
}

unsigned Sound::playSE(const std::string& name) {
    if (!effectsAudible()) return NO_EFFECT;
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->setEffectsVolume(GameOptions::getInstance()->volume * EFFECTS_GAIN);
    return audio->playEffect(filePathForName(name), false);
}

void Sound::playBGM(const std::string& name) {
    if (!musicAudible()) return;
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->stopBackgroundMusic();
    audio->setBackgroundMusicVolume(GameOptions::getInstance()->volume * MUSIC_GAIN);
    audio->playBackgroundMusic(filePathForName(name), true);
}

// Stops whatever plays, whatever the options say: the toggle that turns music off calls this
// after the option has already been switched off.
void Sound::stopBGM() {
    engine::AudioEngine::getInstance()->stopBackgroundMusic();
}

bool Sound::isBGMPlaying() const {
    return engine::AudioEngine::getInstance()->isBackgroundMusicPlaying();
}

void Sound::stopAllSE() {
    if (!effectsAudible()) return;
    engine::AudioEngine::getInstance()->stopAllEffects();
}
