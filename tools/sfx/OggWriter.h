// Writes mono samples as an Ogg Vorbis file (the format the game's sound names resolve to).
#pragma once

#include <string>
#include <vector>

namespace sfx {

class OggWriter {
  public:
    // False (with the reason in `error`) when encoding or writing fails. The file appears
    // whole or not at all (written beside it, then renamed).
    static bool write(const std::vector<float>& samples, int sampleRate, const std::string& path,
                      std::string& error);
};

}  // namespace sfx
