// SDL2_mixer audio player.
#include "engine/media/SdlMixerAudioEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifdef DP_HAVE_ALSA
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#endif

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/StartupTrace.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {
// Plays sounds through SDL2_mixer, turning resource names into full paths and keeping decoded
// effects by path and a single loaded music. An effect goes through resolve, loadChunk and a free
// channel, whose entry in mChannelEffect then holds the id that stopEffect looks for. The
// constructor settles mOpen once, and the public calls check it before touching the mixer, so
// without a device they play nothing. Volumes are kept from 0 to 1 and converted to the mixer's
// whole-number scale just before use.
int mixVolume(float volume) {
    // Adding 0.5 rounds to the nearest step instead of cutting down: 0.7 of 128 is 89.6, which
    // gives 90 rather than 89.
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

#ifdef DP_HAVE_ALSA
// ALSA's library prints every step of a failed device search to stderr (a machine without a
// sound card gets a screenful at each start); its messages go to the debug log instead.
void alsaToDebugLog(const char* file, int line, const char* function, int err, const char* fmt,
                    ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    log(LogLevel::DEBUG, std::string("ALSA ") + (file ? file : "") + ":" + std::to_string(line) +
                             " " + (function ? function : "") + ": " + text +
                             (err ? std::string(": ") + snd_strerror(err) : std::string()));
}
#endif

void quietenDeviceSearch() {
#ifdef DP_HAVE_ALSA
    snd_lib_error_set_handler(alsaToDebugLog);
#endif
}
}  // namespace

SdlMixerAudioEngine::SdlMixerAudioEngine(int channels) {
    // Must run before the audio subsystem starts, since the device search is what makes ALSA
    // print.
    quietenDeviceSearch();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logInfo("audio: no audio device (%s); the game runs silent", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logInfo("audio: no audio device (%s); the game runs silent", Mix_GetError());
        // Undo what has been started so far; mOpen stays false, so the destructor will not undo it
        // a second time.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mOpen = true;
    int allocated = Mix_AllocateChannels(std::max(channels, 1));
    // The table is sized by what the mixer really allocated, so that each channel number it hands
    // out has an entry.
    mChannelEffect.assign(static_cast<size_t>(allocated), 0);
}

SdlMixerAudioEngine::~SdlMixerAudioEngine() {
    if (!mOpen) return;
    // Playback stops first so that nothing is reading the music or the chunks when they are freed,
    // and both are freed while the mixer is still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (mMusic) Mix_FreeMusic(mMusic);
    for (auto& [path, chunk] : mChunks) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlMixerAudioEngine::resolve(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty() || !FileUtils::getInstance()->isFileExist(full)) {
        // insert reports true only for a name not seen before, which keeps a missing sound that is
        // asked for repeatedly from filling the log.
        if (mReported.insert(path).second)
            logError("audio: sound file not found: %s", path.c_str());
        return "";
    }
    return full;
}

Mix_Chunk* SdlMixerAudioEngine::loadChunk(const std::string& fullPath) {
    auto it = mChunks.find(fullPath);
    if (it != mChunks.end()) return it->second;
    StartupTrace::Scope timed("sounds");
    Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) {
        if (mReported.insert(fullPath).second) {
            logError("audio: cannot decode %s: %s", fullPath.c_str(), Mix_GetError());
        }
        return nullptr;
    }
    mChunks[fullPath] = chunk;
    return chunk;
}

unsigned SdlMixerAudioEngine::playEffect(const std::string& path, bool loop, float /*pitch*/,
                                         float /*pan*/, float gain) {
    if (!mOpen) return INVALID_EFFECT_ID;
    std::string full = resolve(path);
    if (full.empty()) return INVALID_EFFECT_ID;
    Mix_Chunk* chunk = loadChunk(full);
    if (!chunk) return INVALID_EFFECT_ID;
    // Channel -1 asks for the first free one. The loop count is the number of repeats: 0 plays
    // once, -1 repeats without end.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= mChannelEffect.size()) {
        // Every channel busy: dropping one effect is better than cutting another off.
        return INVALID_EFFECT_ID;
    }
    // A channel keeps the volume of its last effect, so it is set again for each one; effects
    // volume 0.5 with gain 0.5 gives 0.25, or step 32.
    Mix_Volume(channel, mixVolume(mEffectsVolume * clampVolume(gain)));
    unsigned id = mNextEffectId++;
    // When the counter wraps around it skips 0, the id that means nothing was played.
    if (mNextEffectId == INVALID_EFFECT_ID) mNextEffectId = 1;
    mChannelEffect[static_cast<size_t>(channel)] = id;
    return id;
}

void SdlMixerAudioEngine::stopEffect(unsigned effectId) {
    if (!mOpen || effectId == INVALID_EFFECT_ID) return;
    for (size_t channel = 0; channel < mChannelEffect.size(); ++channel) {
        // A channel that has moved on to a later effect is left alone.
        if (mChannelEffect[channel] == effectId) {
            Mix_HaltChannel(static_cast<int>(channel));
            mChannelEffect[channel] = 0;
        }
    }
}

void SdlMixerAudioEngine::stopAllEffects() {
    if (!mOpen) return;
    Mix_HaltChannel(-1);
    std::fill(mChannelEffect.begin(), mChannelEffect.end(), 0u);
}

void SdlMixerAudioEngine::preloadEffect(const std::string& path) {
    if (!mOpen) return;
    std::string full = resolve(path);
    if (!full.empty()) loadChunk(full);
}

void SdlMixerAudioEngine::unloadEffect(const std::string& path) {
    if (!mOpen) return;
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    auto it = mChunks.find(full);
    if (it == mChunks.end()) return;
    // Mixer channels still reading the chunk must stop before it is freed.
    for (size_t channel = 0; channel < mChannelEffect.size(); ++channel) {
        if (Mix_GetChunk(static_cast<int>(channel)) == it->second) {
            Mix_HaltChannel(static_cast<int>(channel));
            mChannelEffect[channel] = 0;
        }
    }
    Mix_FreeChunk(it->second);
    mChunks.erase(it);
}

void SdlMixerAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (!mOpen) return;
    std::string full = resolve(path);
    if (full.empty()) return;
    Mix_HaltMusic();
    if (full != mMusicPath || !mMusic) {
        if (mMusic) Mix_FreeMusic(mMusic);
        mMusicPath.clear();
        mMusic = Mix_LoadMUS(full.c_str());
        if (!mMusic) {
            logError("audio: cannot decode music %s: %s", full.c_str(), Mix_GetError());
            return;
        }
        mMusicPath = full;
    }
    Mix_VolumeMusic(mixVolume(mMusicVolume));
    // Here the count is the number of plays, unlike for effects: 1 plays once.
    if (Mix_PlayMusic(mMusic, loop ? -1 : 1) != 0) {
        logError("audio: cannot play music %s: %s", full.c_str(), Mix_GetError());
    }
}

void SdlMixerAudioEngine::stopBackgroundMusic() {
    if (mOpen) Mix_HaltMusic();
}

void SdlMixerAudioEngine::pauseBackgroundMusic() {
    if (mOpen) Mix_PauseMusic();
}

void SdlMixerAudioEngine::resumeBackgroundMusic() {
    if (mOpen) Mix_ResumeMusic();
}

bool SdlMixerAudioEngine::isBackgroundMusicPlaying() const {
    // Mix_PlayingMusic still reports paused music as playing, hence the second test.
    return mOpen && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void SdlMixerAudioEngine::setBackgroundMusicVolume(float volume) {
    // Kept even without a device, so the getter still answers; playBackgroundMusic applies it
    // again at each start.
    mMusicVolume = clampVolume(volume);
    if (mOpen) Mix_VolumeMusic(mixVolume(mMusicVolume));
}

void SdlMixerAudioEngine::setEffectsVolume(float volume) {
    mEffectsVolume = clampVolume(volume);
    if (mOpen) Mix_Volume(-1, mixVolume(mEffectsVolume));
}

}  // namespace engine
