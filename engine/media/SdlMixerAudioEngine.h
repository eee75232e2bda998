// The audio player of the desktop host: SDL2_mixer, effects on mixing channels and one music
// stream. Without a usable audio device it says so in one line and stays silent.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/media/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// Effects are cached by full path (one decoded chunk per file) and played on free channels;
// music is streamed, looping by default. Main thread only.
class SdlMixerAudioEngine : public AudioEngine {
  public:
    // Opens the audio device; see isOpen().
    explicit SdlMixerAudioEngine(int channels = 16);
    ~SdlMixerAudioEngine() override;
    SdlMixerAudioEngine(const SdlMixerAudioEngine&) = delete;
    SdlMixerAudioEngine& operator=(const SdlMixerAudioEngine&) = delete;

    // False when the device could not be opened: every call is then silent.
    bool isOpen() const { return mOpen; }

    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f) override;
    void stopEffect(unsigned effectId) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;

    void playBackgroundMusic(const std::string& path, bool loop = true) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;

    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return mMusicVolume; }
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return mEffectsVolume; }

  private:
    // The full path of a sound, or "" (logged once per name) when it does not exist.
    std::string resolve(const std::string& path);
    Mix_Chunk* loadChunk(const std::string& fullPath);

    bool mOpen = false;
    float mMusicVolume = 1.0f;
    float mEffectsVolume = 1.0f;
    unsigned mNextEffectId = 1;
    std::map<std::string, Mix_Chunk*> mChunks;  // owned; freed in the destructor
    std::vector<unsigned> mChannelEffect;       // channel -> id of the effect started on it
    std::set<std::string> mReported;            // names already logged as missing
    Mix_Music* mMusic = nullptr;                // owned
    std::string mMusicPath;
};

}  // namespace engine
