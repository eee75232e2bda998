// The current audio player: a recorder until the host installs a real one.
#include "engine/media/AudioEngine.h"

#include "engine/base/PerThread.h"
#include "engine/media/RecordingAudioEngine.h"

namespace engine {

namespace {
std::unique_ptr<AudioEngine>& instanceSlot() {
    // One per thread.
    return perThread<std::unique_ptr<AudioEngine>>();
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<RecordingAudioEngine>();
    return slot.get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) {
    auto& slot = instanceSlot();
    // Destroy the old player before the new one takes over the device.
    slot.reset();
    slot = engine ? std::move(engine) : std::make_unique<RecordingAudioEngine>();
}

}  // namespace engine
