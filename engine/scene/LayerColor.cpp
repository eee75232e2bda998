// A layer drawn as one solid quad.
#include "engine/scene/LayerColor.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace engine {

// The create() overloads all end in the three-argument initWithColor(), which stores colour,
// opacity and size on the node. draw() reads them back on each call and submits one quad, so later
// changes need no rebuilding step.
LayerColor* LayerColor::create() {
    LayerColor* layer = new LayerColor();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new LayerColor();
    if (layer->initWithColor(color)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new LayerColor();
    if (layer->initWithColor(color, width, height)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

LayerColor::LayerColor() = default;

// Alpha 0 makes the layer invisible under the default blend until its opacity is raised.
bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // The qualified call matters: plain init() would reach the override above, which leads back
    // here without end. It also sets the full window size, so the requested size has to follow it.
    if (!Layer::init()) return false;
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) {
    // The other side is read back and kept: 200 x 50 with changeWidth(80) becomes 80 x 50.
    setContentSize(Size(width, getContentSize().height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(getContentSize().width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform, uint32_t) {
    const Size size = getContentSize();
    // An empty or negative size submits nothing.
    if (size.width <= 0 || size.height <= 0) return;
    const Color3B c = getDisplayedColor();
    Quad quad = Quad::make(transform, Rect(0, 0, size.width, size.height),
                           Color4B(c.r, c.g, c.b, getDisplayedOpacity()));
    // The null texture selects a solid colour fill.
    renderer.drawQuad(quad, nullptr, mBlendFunc);
}

}  // namespace engine
