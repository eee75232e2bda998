// The --screenshot run: when the picture is due (after so many seconds of real or virtual time)
// and writing the window's pixels to a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Screenshot {
  public:
    Screenshot(std::string path, float afterSeconds, bool virtualTime);

    // Virtual time counts frames of 1/60 s; real time the seconds since the first frame.
    bool isDue(uint64_t framesDrawn, double realSecondsSinceFirstFrame) const;
    const std::string& getPath() const { return mPath; }

    // RGBA8 rows top to bottom; false (logged) when the file cannot be written.
    static bool savePng(const std::string& path, int width, int height,
                        const std::vector<uint8_t>& rgba);

  private:
    std::string mPath;
    float mAfter;
    bool mVirtualTime;
};
