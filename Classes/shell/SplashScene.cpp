// The splash screen and the switch to the next screen.
#include "Classes/shell/SplashScene.h"

#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

#include <vector>

engine::Scene* SplashScene::createScene() {
    SplashScene* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = MyHelpers::createSceneWithLayout(LAYOUT_NAME, layer);
    if (!scene) {
        engine::logError("SplashScene: layout \"%s\" could not be read; the splash is blank",
                         LAYOUT_NAME);
        scene = engine::Scene::create();
    }
    scene->addChild(layer);
    return scene;
}

SplashScene* SplashScene::create() {
    auto* layer = new SplashScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool SplashScene::init() {
    if (!engine::Layer::init()) return false;
    scheduleOnce([this](float) { onTimeout(); }, TIMEOUT, "SplashScene.timeout");
    return true;
}

void SplashScene::onTimeout() {
    // The splash's own sheet goes before the next screen decodes its sheets, so the two are never
    // resident together. The switch happens before this frame is drawn, so nothing shows blank.
    releasePicture();
    // The title screen opened here is the launch one: it asks for the daily present as such.
    AppliTopScene::sNextIsLaunch = true;
    engine::Scene* next = AppliTopScene::createScene();
    if (!next) {
        engine::logError("SplashScene: the next screen could not be built");
        return;
    }
    ErrorScene::showSaveProblemIfAny(next);
    MyHelpers::replaceScene(next);
}

void SplashScene::releasePicture() {
    engine::Node* scene = getParent();
    if (!scene) return;
    std::vector<engine::Node*> picture;
    for (engine::Node* child : scene->getChildren()) {
        if (child != this) picture.push_back(child);
    }
    for (engine::Node* child : picture) scene->removeChild(child);
    if (engine::Renderer* renderer = engine::Director::getInstance()->getRenderer()) {
        renderer->releaseCachedFrame();
    }
    // Frames hold their sheet's texture: they go first, then the textures nothing holds.
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}
