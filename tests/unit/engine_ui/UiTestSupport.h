// Shared fixture of the widget tests: a fresh director with a running scene on the null
// renderer, the fixture folder as resource root, captured error lines, and helpers for touches
// and test pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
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
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setDesignResolutionSize(
            320, 480, engine::ResolutionPolicy::SHOW_ALL);
        const char* root = std::getenv("DP_SOURCE_DIR");
        std::string dir = std::string(root ? root : ".") + "/tests/unit/engine_ui/fixtures";
        auto* files = engine::FileUtils::getInstance();
        files->setResourceRoot(dir);
        files->setSearchPaths({});
        files->setSearchResolutionsOrder({});
        mPreviousSink = engine::setLogSink([this](engine::LogLevel level, const std::string& text) {
            if (level == engine::LogLevel::ERROR) mErrors.push_back(text);
        });
        mScene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(mScene.get());
        step();
    }

    void TearDown() override {
        mScene = nullptr;
        engine::Director::getInstance()->reset();
        engine::SpriteFrameCache::destroyInstance();
        engine::TextureCache::destroyInstance();
        engine::setLogSink(mPreviousSink);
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
    std::vector<std::string> mErrors;

  private:
    engine::RefPtr<engine::Scene> mScene;
    engine::LogSink mPreviousSink;
};

}  // namespace uitest
