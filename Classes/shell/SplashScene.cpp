// The splash screen and the switch to the next screen.
#include "Classes/shell/SplashScene.h"

#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"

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
