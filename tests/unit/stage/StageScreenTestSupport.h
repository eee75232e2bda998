// Shared by the stage list's and the pre-play screen's tests: the game brought up headless on a
// private store, and readers of what the screens draw (digit counters, star pictures).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/headless/HeadlessGame.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/io/HttpClient.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace stagetest {

// Boots a headless game for each test, with the float test parameter handed to the play
// configuration, and reads back what a screen has drawn. SetUp builds the game first, then drops
// the user singleton and resets the static stage keys, so neither carries over from an earlier
// test in the same process. Tests put a scene up with show(), move time with advance(), and
// recognise pictures by comparing sprites with named frames in the shared frame cache. TearDown
// clears the singletons while the game object still exists and releases that object last.
class StageScreenTest : public ::testing::TestWithParam<float> {
  protected:
    void SetUp() override {
        HeadlessGame::Config config = HeadlessGame::playConfig(GetParam(), "stage_screens");
        config.language = "en";
        mGame = std::make_unique<HeadlessGame>(config);
        GameUser::destroyInstance();
        // Nothing listens there: a request that slips through fails at once.
        GameSettings::set("ranking.baseUrl", "https://127.0.0.1:9");
        SelectStageScene::selectedStageKey = SelectStageScene::DEFAULT_SELECTED_STAGE_KEY;
        SelectStageScene::lastDisplayStageKey = SelectStageScene::DEFAULT_LAST_DISPLAY_STAGE_KEY;
    }
    void TearDown() override {
        engine::HttpClient::destroyInstance();
        MyHelpers::cancelPopupLayer();
        engine::Director::getInstance()->reset();
        GameUser::destroyInstance();
        GameSettings::clear();
        mGame.reset();
    }

    static engine::Director* director() { return engine::Director::getInstance(); }
    static void advance(double seconds) { engine::HeadlessEngine::advance(seconds); }
    static void show(engine::Scene* scene) {
        // A null scene ends show() only: the ASSERT returns from this helper, and the calling test
        // carries on.
        ASSERT_NE(scene, nullptr);
        if (director()->getRunningScene()) {
            MyHelpers::replaceScene(scene);
        } else {
            director()->runWithScene(scene);
        }
        engine::HeadlessEngine::frame();
    }

    // The number a digit counter shows (its visible digits, left to right); -1 when none shows.
    static long shownNumber(engine::Node* counter) {
        if (counter == nullptr) return -1;
        engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
        long value = -1;
        for (engine::Node* child : counter->getChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (!sprite || !sprite->isVisible()) continue;
            for (int d = 0; d <= 9; ++d) {
                engine::SpriteFrame* frame =
                    frames->getSpriteFrameByName(MyHelpers::formatString("drop_num_lv_%d", d));
                if (frame && sprite->isFrameDisplayed(frame)) {
                    // Digits are appended in child order, so sprites showing 1, 0, 5 give 1, 10,
                    // 105. The first digit replaces the -1, which keeps a lone 0 distinct from "no
                    // number".
                    value = (value < 0 ? 0 : value * 10) + d;
                    break;
                }
            }
        }
        return value;
    }
    static bool shows(engine::Node* node, const std::string& frameName) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        engine::SpriteFrame* frame =
            engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
        // Visibility is not considered, unlike in shownNumber: a hidden sprite with this frame
        // still counts. A null node, a node that is not a sprite and a null frame all give false.
        return sprite && frame && sprite->isFrameDisplayed(frame);
    }

    std::unique_ptr<HeadlessGame> mGame;
};

}  // namespace stagetest
