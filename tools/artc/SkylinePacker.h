// Places rectangles on one sprite sheet with a skyline (bottom-left) packer, no rotation.
#pragma once

#include <vector>

namespace artc {

// Packs boxes of whole pixels into the smallest power-of-two sheet it finds (no side above
// `maxSide`), leaving `padding` pixels between boxes and along the sheet's edges, so linear
// filtering never pulls a neighbour's pixels into a frame.
class SkylinePacker {
  public:
    struct Box {
        int width = 0;
        int height = 0;
    };
    struct Placement {
        int x = 0;
        int y = 0;
    };
    struct Result {
        bool ok = false;
        int sheetWidth = 0;
        int sheetHeight = 0;
        std::vector<Placement> placements;  // same order as the boxes given
    };

    SkylinePacker(int maxSide, int padding);

    // Fails (ok false) when a box is empty or the boxes do not fit a maxSide square.
    Result pack(const std::vector<Box>& boxes) const;

  private:
    // Packs into a sheet `width` wide; returns the height used, or -1 when a box is too wide.
    int packInto(int width, const std::vector<Box>& boxes, std::vector<Placement>& out) const;

    int mMaxSide;
    int mPadding;
};

}  // namespace artc
