// Shared fixture of the widget tests: a fresh director with a running scene on the null
// renderer, the fixture folder as resource root, captured error lines, and helpers for touches
// and test pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/io/FileUtils.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"

namespace uitest {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mScene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(mScene.get());
        step();
    }

    void TearDown() override {
        mScene = nullptr;
        mEngine.reset();
    }

    // One frame (scene switches, scheduler, actions, pool).
    static void step() { engine::Director::getInstance()->step(1.0f / 60); }
    static engine::EventDispatcher* events() {
        return engine::Director::getInstance()->getEventDispatcher();
    }
    static void tap(engine::Vec2 at) { events()->tap(at); }
    static void drag(engine::Vec2 from, engine::Vec2 to, int steps = 4) {
        events()->touchDown(0, from);
        for (int i = 1; i <= steps; ++i)
            events()->touchMove(0, from + (to - from) * (float(i) / steps));
        events()->touchUp(0, to);
    }

    // A sprite frame of a pixel-less texture, registered under `name`.
    static engine::SpriteFrame* addFrame(const std::string& name, int w, int h) {
        engine::Texture2D* texture = engine::Texture2D::create(w, h);
        engine::SpriteFrame* frame = engine::SpriteFrame::create(texture);
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
        return frame;
    }

    engine::Scene* scene() const { return mScene.get(); }

  private:
    static engine::HeadlessEngine::Config headlessConfig() {
        engine::HeadlessEngine::Config config;
        config.manualClock = false;
        config.designWidth = 320;
        config.designHeight = 480;
        const char* root = std::getenv("DP_SOURCE_DIR");
        config.resourceRoot = std::string(root ? root : ".") + "/tests/unit/engine_ui/fixtures";
        return config;
    }
    std::unique_ptr<engine::HeadlessEngine> mEngine =
        std::make_unique<engine::HeadlessEngine>(headlessConfig());
    engine::RefPtr<engine::Scene> mScene;

  protected:
    std::vector<std::string>& mErrors = mEngine->errors();
};

}  // namespace uitest
