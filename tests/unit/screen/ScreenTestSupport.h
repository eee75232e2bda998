// Shared set-up of the scene-base tests: a fresh director on a manual clock with a screen layer
// running, popups built the way every popup layout is, and a recorder of error lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/Scene.h"

namespace screentest {

// A screen layer that counts its hooks.
class CountingScreen : public MyBaseScene {
  public:
    static CountingScreen* create() {
        auto* layer = new CountingScreen();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onBackKey() override {
        ++backKeys;
        MyBaseScene::onBackKey();
    }
    void createAd() override { ++adsCreated; }
    bool isExistNativeView() override { return nativeView; }

    int backKeys = 0;
    int adsCreated = 0;
    bool nativeView = false;
};

// A popup as the popup pattern builds it: layer -> layout root -> (title, panel).
inline CountingScreen* makePopup() {
    CountingScreen* popup = CountingScreen::create();
    engine::Node* root = engine::Node::create();
    root->addChild(engine::Node::create());
    root->addChild(engine::Node::create());
    popup->addChild(root);
    return popup;
}

inline engine::Node* panelOf(engine::Node* popup) {
    return popup->getChildren().at(0)->getChildren().at(1);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MyHelpers::cancelPopupLayer();
        MyBaseScene::sAdhandle = AdService::NULL_HANDLE;
        scene = engine::Scene::create();
        screen = CountingScreen::create();
        scene->addChild(engine::Node::create());  // the screen's layout
        scene->addChild(screen.get());
        director()->runWithScene(scene.get());
        advance(1.0f / 60);
    }
    void TearDown() override {
        MyHelpers::cancelPopupLayer();
        screen = nullptr;
        scene = nullptr;
        mEngine.resetDirector();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(float seconds) { director()->advance(seconds); }
    static void pressBack() {
        director()->getEventDispatcher()->keyReleased(engine::EventKeyboard::KeyCode::KEY_BACK);
    }

  private:
    engine::HeadlessEngine mEngine;

  protected:
    engine::ManualClock& clock = mEngine.clock();
    engine::RefPtr<engine::Scene> scene;
    engine::RefPtr<CountingScreen> screen;
    std::vector<std::string>& errors = mEngine.errors();
};

}  // namespace screentest
