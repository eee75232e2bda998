// A screen that exercises every way the renderer draws: colour layers, sprites from a generated
// texture moving with actions, a Japanese and English label, a clipping node and an inverted
// one, and a scissor box. Its fixed parts sit at known places in known colours so screenshots can
// be checked.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {
class Scene;
}

// Shown instead of the game with the hidden option --check-scene (the renderer's screenshots).
class RendererCheckScene {
  public:
    static engine::Scene* createScene();

    // Everything lies below y = 470 so the 320x480 and 320x568 designs show the same.
    static constexpr engine::Color3B BACKGROUND{20, 40, 90};
    static constexpr engine::Color3B PANEL{200, 40, 40};
    static constexpr engine::Rect PANEL_RECT{20, 20, 120, 60};
    // A sprite whose texture is yellow above and magenta below, drawn at 64x64 points: the
    // picture's right way up.
    static constexpr engine::Color3B SPRITE_TOP{255, 220, 0};
    static constexpr engine::Color3B SPRITE_BOTTOM{200, 0, 200};
    static constexpr engine::Vec2 SPRITE_CENTER{240, 50};
    static constexpr float SPRITE_SIZE = 64;
    // An orange square clipped to a disc of this radius; the inverted one shows a green square
    // everywhere but the disc.
    static constexpr engine::Color3B CLIP_FILL{255, 150, 0};
    static constexpr engine::Vec2 CLIP_CENTER{90, 200};
    static constexpr engine::Color3B INVERTED_FILL{40, 200, 60};
    static constexpr engine::Vec2 INVERTED_CENTER{230, 200};
    static constexpr float CLIP_RADIUS = 50;
    static constexpr float CLIP_SQUARE = 120;  // side of the filled squares
    // A purple layer over SCISSOR_LAYER, cut to the scissor box.
    static constexpr engine::Color3B SCISSOR_FILL{100, 0, 160};
    static constexpr engine::Rect SCISSOR_LAYER{160, 280, 160, 60};
    static constexpr engine::Rect SCISSOR_BOX{200, 290, 80, 40};
    // The label's box (white text).
    static constexpr engine::Vec2 LABEL_CENTER{160, 118};
    static constexpr const char* LABEL_TEXT = "ドロップピース Drop Piece";
    // Moving sprites keep to this band.
    static constexpr float MOVING_BAND_BOTTOM = 380;
    static constexpr int MOVING_SPRITES = 24;
};
