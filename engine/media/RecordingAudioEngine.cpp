// The silent, recording audio player.
#include "engine/media/RecordingAudioEngine.h"

#include <algorithm>

namespace engine {

// Stands in for a real player by appending each action to one list and updating the few flags and
// volumes a player would report, without producing sound. The music flags and clamped volumes
// answer the state queries, while countCalls and getPlayedEffects search the list by method name,
// so the strings passed to record must match what callers look for. Effect ids start at 1 and go
// up by one per call, whether or not the file exists.
unsigned RecordingAudioEngine::playEffect(const std::string& path, bool loop, float /*pitch*/,
                                          float /*pan*/, float gain) {
    unsigned id = mNextEffectId++;
    record("playEffect", path, loop, gain, id);
    return id;
}

void RecordingAudioEngine::stopEffect(unsigned effectId) {
    record("stopEffect", "", false, 0.0f, effectId);
}

void RecordingAudioEngine::stopAllEffects() {
    record("stopAllEffects");
}

void RecordingAudioEngine::preloadEffect(const std::string& path) {
    record("preloadEffect", path);
}

void RecordingAudioEngine::unloadEffect(const std::string& path) {
    record("unloadEffect", path);
}

void RecordingAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    record("playBackgroundMusic", path, loop);
    mMusicPath = path;
    // A music that does not loop ends at some point we cannot know; report it playing until
    // stopped, as a player would while it runs.
    mMusicPlaying = true;
    mMusicPaused = false;
}

void RecordingAudioEngine::stopBackgroundMusic() {
    record("stopBackgroundMusic");
    mMusicPlaying = false;
    mMusicPaused = false;
}

void RecordingAudioEngine::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    // Pausing with no music started leaves the flag clear; the call is recorded all the same.
    if (mMusicPlaying) mMusicPaused = true;
}

void RecordingAudioEngine::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    mMusicPaused = false;
}

bool RecordingAudioEngine::isBackgroundMusicPlaying() const {
    return mMusicPlaying && !mMusicPaused;
}

void RecordingAudioEngine::setBackgroundMusicVolume(float volume) {
    mMusicVolume = clampVolume(volume);
    // The list keeps the volume as asked while the state keeps it clamped: 1.5 is recorded as 1.5
    // but read back as 1.
    record("setBackgroundMusicVolume", "", false, volume);
}

void RecordingAudioEngine::setEffectsVolume(float volume) {
    mEffectsVolume = clampVolume(volume);
    record("setEffectsVolume", "", false, volume);
}

size_t RecordingAudioEngine::countCalls(const std::string& method) const {
    return static_cast<size_t>(std::count_if(mCalls.begin(), mCalls.end(),
                                             [&](const Call& c) { return c.method == method; }));
}

std::vector<std::string> RecordingAudioEngine::getPlayedEffects() const {
    std::vector<std::string> paths;
    for (const Call& c : mCalls) {
        if (c.method == "playEffect") paths.push_back(c.path);
    }
    return paths;
}

}  // namespace engine
