// The game's one audio player: sound effects and looping background music by file path. The
// default instance records calls and plays nothing, so tests and headless runs stay silent; the
// desktop host installs the SDL2_mixer player.
#pragma once

#include <memory>
#include <string>

namespace engine {

// Abstract audio player; every sound of the game goes through AudioEngine::getInstance().
// Paths are resource names (resolved through FileUtils) or absolute paths.
class AudioEngine {
  public:
    // Returned by playEffect when nothing could be played.
    static constexpr unsigned INVALID_EFFECT_ID = 0;

    virtual ~AudioEngine() = default;

    // The current player; a RecordingAudioEngine until setInstance installs another.
    static AudioEngine* getInstance();
    // Replaces the current player (the old one is destroyed); nullptr restores a fresh recorder.
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    // Starts an effect; the same effect started twice plays twice. Returns its id (never 0 when
    // something plays). pitch, pan and gain are accepted for the callers' sake; players may
    // ignore them.
    virtual unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned effectId) = 0;
    virtual void stopAllEffects() = 0;
    // Loads an effect ahead of its first use.
    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;

    // Starts the music from its beginning, replacing any music playing.
    virtual void playBackgroundMusic(const std::string& path, bool loop = true) = 0;
    // Stops the music; its data stays loaded for the next play.
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;

    // Volumes from 0 to 1 (clamped).
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual float getBackgroundMusicVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float getEffectsVolume() const = 0;

  protected:
    // A volume as the players keep it: within 0 to 1.
    static float clampVolume(float volume);
};

}  // namespace engine
