// The one place every sound of the game is played through: effects and music by name, obeying
// the player's options.
#pragma once

#include <string>

#include "engine/base/Ref.h"

class Sound : public engine::Ref {
  public:
    // What playSE answers when the options keep it silent.
    static constexpr unsigned NO_EFFECT = static_cast<unsigned>(-1);

    static Sound* getInstance();

    // The file of a sound: a name without "." is "android/sound/<name>.ogg"; any other name is
    // a path already.
    static std::string filePathForName(const std::string& name);

    // Plays the effect once; the audio player's id, or NO_EFFECT when effects are off or the
    // volume is 0 or less.
    unsigned playSE(const std::string& name);
    // Starts the music from its beginning, looping (even when it is already playing).
    void playBGM(const std::string& name);
    // Stops the music that plays, if any, whatever the options (keeping its data).
    void stopBGM();
    bool isBGMPlaying() const;
    void stopAllSE();

  private:
    Sound() = default;
};
