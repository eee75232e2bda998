// The silent audio player: keeps a list of every call and the state those calls would leave
// behind (music playing, volumes), for tests and headless runs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/media/AudioEngine.h"

namespace engine {

// An AudioEngine that plays nothing and records everything.
class RecordingAudioEngine : public AudioEngine {
  public:
    // One recorded call. `method` is the AudioEngine member name ("playEffect", ...); `path`,
    // `loop`, `value` (volume) and `effectId` are filled where the call has them.
    struct Call {
        std::string method;
        std::string path;
        bool loop = false;
        float value = 0.0f;
        unsigned effectId = 0;
    };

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

    const std::vector<Call>& getCalls() const { return mCalls; }
    // Number of recorded calls of `method`.
    size_t countCalls(const std::string& method) const;
    // Paths of the effects played, in order.
    std::vector<std::string> getPlayedEffects() const;
    // The music last started ("" before any).
    const std::string& getMusicPath() const { return mMusicPath; }
    void clearCalls() { mCalls.clear(); }

  private:
    void record(const char* method, const std::string& path = "", bool loop = false,
                float value = 0.0f, unsigned effectId = 0) {
        mCalls.push_back(Call{method, path, loop, value, effectId});
    }

    std::vector<Call> mCalls;
    unsigned mNextEffectId = 1;
    std::string mMusicPath;
    bool mMusicPlaying = false;
    bool mMusicPaused = false;
    float mMusicVolume = 1.0f;
    float mEffectsVolume = 1.0f;
};

}  // namespace engine
