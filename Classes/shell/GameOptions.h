// The player's options: sound effects, music, notifications and the aiming guide, kept in the
// game's store; the base volume lives for the process only.
#pragma once

#include "engine/base/Ref.h"

class GameOptions : public engine::Ref {
  public:
    static constexpr const char* KEY_SOUND_ENABLED = "options.soundEnabled";
    static constexpr const char* KEY_BGM_ENABLED = "options.bgmEnabled";
    static constexpr const char* KEY_NOTIFICATION_ENABLED = "options.notificationEnabled";
    static constexpr const char* KEY_GHOST = "options.ghost";
    static constexpr float DEFAULT_VOLUME = 0.5f;

    // Created on first use (reading the stored options), never destroyed.
    static GameOptions* getInstance();

    // Writes the four switches to the store (reaching the disk at the store's next flush).
    void save();
    // Back to the defaults, then the stored switches over them; writes nothing.
    void load();

    // Base volume of effects and music; 0 or less silences everything.
    float volume = DEFAULT_VOLUME;
    bool soundEnabled = true;
    bool bgmEnabled = true;
    bool notificationEnabled = true;
    // Shows the aiming guide column during play.
    bool ghost = false;

  private:
    GameOptions() = default;
};
