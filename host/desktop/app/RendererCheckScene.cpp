// The renderer check screen, built in code from generated textures.
#include "host/desktop/app/RendererCheckScene.h"

#include <cmath>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ClippingNode.h"
#include "engine/ui/Label.h"

using namespace engine;

namespace {

// 32x32 pixels: top half one colour, bottom half the other (rows run top to bottom).
Texture2D* makeTwoToneTexture(Color3B top, Color3B bottom) {
    constexpr int N = 32;
    std::vector<uint8_t> rgba(N * N * 4);
    // Row 0 is the top of the picture, so rows 0 to 15 take `top` and rows 16 to 31 `bottom`; an
    // upside-down draw shows as swapped colours.
    for (int y = 0; y < N; ++y) {
        const Color3B c = y < N / 2 ? top : bottom;
        for (int x = 0; x < N; ++x) {
            uint8_t* p = &rgba[(y * N + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }
    return Texture2D::createWithPixels(N, N, std::move(rgba));
}

// A white disc filling the texture, its edge smoothed over one pixel.
Texture2D* makeDiscTexture(int size) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance from the pixel's centre, hence the 0.5, to the middle of the texture.
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            // Coverage falls from 1 to 0 over the last pixel of the radius. With size 64, the
            // pixel at x 0, y 32 has d of about 31.504, so a is about 0.496 and the alpha byte
            // 126; a corner pixel has d of about 44.5 and gets 0.
            const float a = std::clamp(r - d, 0.0f, 1.0f);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
        }
    }
    return Texture2D::createWithPixels(size, size, std::move(rgba));
}

// Scales by the sprite's content width, so the radius is in points whatever the texture's size:
// radius 50 on a width of 64 gives 100 / 64 = 1.5625.
Sprite* makeDisc(Texture2D* disc, float radius) {
    Sprite* s = Sprite::createWithTexture(disc);
    s->setScale(2 * radius / s->getContentSize().width);
    return s;
}

// The disc is the stencil and the square the content. The square reaches 60 points from the centre
// and the disc 50, so the normal clip shows a whole disc and the inverted one the square with a
// round hole.
Node* makeClip(Texture2D* disc, Vec2 center, Color3B fill, bool inverted) {
    ClippingNode* clip = ClippingNode::create(makeDisc(disc, RendererCheckScene::CLIP_RADIUS));
    // The disc's texture is a full square whose corners differ only in alpha; the threshold makes
    // the stencil round by cutting at half coverage.
    clip->setAlphaThreshold(0.5f);
    clip->setInverted(inverted);
    clip->setPosition(center);
    const float side = RendererCheckScene::CLIP_SQUARE;
    LayerColor* square = LayerColor::create(Color4B(fill, 255), side, side);
    // Shifts the square by half its side so that its middle falls on the clip's position.
    square->setPosition(Vec2(-side / 2, -side / 2));
    clip->addChild(square);
    return clip;
}

// Draws its children only inside a fixed design rectangle, the way scroll views clip.
class ScissorNode : public Node {
  public:
    static ScissorNode* create(const Rect& box) {
        auto* node = new ScissorNode();
        node->init();
        node->mBox = box;
        node->autorelease();
        return node;
    }
    void visit(Renderer& renderer, const AffineTransform& parentTransform,
               uint32_t parentFlags) override {
        // The box goes to the renderer without parentTransform, so moving this node shifts its
        // children but not the box. Each begin needs its end after the children, or the scissor
        // would reach into whatever is drawn next.
        renderer.beginScissor(mBox);
        Node::visit(renderer, parentTransform, parentFlags);
        renderer.endScissor();
    }

  private:
    Rect mBox;
};

}  // namespace

Scene* RendererCheckScene::createScene() {
    Scene* scene = Scene::create();
    const Size design = Director::getInstance()->getWinSize();
    // Opaque and as large as the design, so it has to go in before the parts that lie on it.
    scene->addChild(LayerColor::create(Color4B(BACKGROUND, 255), design.width, design.height));

    LayerColor* panel =
        LayerColor::create(Color4B(PANEL, 255), PANEL_RECT.size.width, PANEL_RECT.size.height);
    panel->setPosition(PANEL_RECT.origin);
    scene->addChild(panel);

    Texture2D* twoTone = makeTwoToneTexture(SPRITE_TOP, SPRITE_BOTTOM);
    Sprite* still = Sprite::createWithTexture(twoTone);
    still->setScale(SPRITE_SIZE / still->getContentSize().width);
    still->setPosition(SPRITE_CENTER);
    scene->addChild(still);

    Label* label = Label::createWithSystemFont(LABEL_TEXT, "HiraKakuProN-W6", 18);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setPosition(LABEL_CENTER);
    scene->addChild(label);

    Texture2D* disc = makeDiscTexture(64);
    scene->addChild(makeClip(disc, CLIP_CENTER, CLIP_FILL, false));
    scene->addChild(makeClip(disc, INVERTED_CENTER, INVERTED_FILL, true));

    // The layer spans x 160 to 320 and y 280 to 340, larger than the box on all sides, so what
    // remains visible is exactly the box: x 200 to 280, y 290 to 330.
    ScissorNode* scissor = ScissorNode::create(SCISSOR_BOX);
    LayerColor* cut = LayerColor::create(Color4B(SCISSOR_FILL, 255), SCISSOR_LAYER.size.width,
                                         SCISSOR_LAYER.size.height);
    cut->setPosition(SCISSOR_LAYER.origin);
    scissor->addChild(cut);
    scene->addChild(scissor);

    // Moving sprites of one texture: one draw call for all of them.
    Texture2D* ball = makeTwoToneTexture(Color3B(120, 220, 255), Color3B(255, 255, 255));
    // Three rows of eight, with centres at x 20 to 300 and y 395, 420 and 445.
    for (int i = 0; i < MOVING_SPRITES; ++i) {
        Sprite* s = Sprite::createWithTexture(ball);
        s->setScale(0.5f);
        const float x = 20 + (i % 8) * 40.0f;
        const float y = MOVING_BAND_BOTTOM + 15 + (i / 8) * 25.0f;
        s->setPosition(Vec2(x, y));
        // The largest value comes at i = 23: 140 + 115 = 255, so the sum always fits the byte.
        s->setOpacity(static_cast<uint8_t>(140 + (i * 5) % 116));
        // Even columns move right and odd ones left, which keeps the centres between x 20 and 300.
        // The highest row rises to 453, so the sprites stay below y = 470. Durations run from 0.8
        // to 1.2 s, so the sprites drift out of step.
        auto* there = MoveBy::create(0.8f + 0.1f * (i % 5), Vec2((i % 2 ? -1.f : 1.f) * 30, 8));
        auto* back = there->reverse();
        // Each trip ends where it began, so repeating it does not carry the sprite out of the
        // band. The rotation below runs alongside as an action of its own.
        s->runAction(RepeatForever::create(Sequence::create(there, back)));
        s->runAction(RepeatForever::create(RotateBy::create(2.0f, i % 2 ? 360.f : -360.f)));
        scene->addChild(s);
    }
    return scene;
}
