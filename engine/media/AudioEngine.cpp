// The current audio player: a recorder until the host installs a real one.
#include "engine/media/AudioEngine.h"

#include <algorithm>

#include "engine/base/PerThread.h"
#include "engine/media/RecordingAudioEngine.h"

namespace engine {

namespace {
std::unique_ptr<AudioEngine>& audioEngineSlot() {
    // One per thread.
    return perThread<std::unique_ptr<AudioEngine>>();
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    auto& slot = audioEngineSlot();
    if (!slot) slot = std::make_unique<RecordingAudioEngine>();
    return slot.get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    auto& slot = audioEngineSlot();
    // Destroy the old player before the new one takes over the device.
    slot.reset();
    slot = engine ? std::move(engine) : std::make_unique<RecordingAudioEngine>();
}

float AudioEngine::clampVolume(float volume) {
    return std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace engine
