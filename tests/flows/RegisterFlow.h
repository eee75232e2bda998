// A first start's registration, driven through the game as a player goes through it: the
// nickname sent, the welcome message (when the server has one) closed with its OK button, and
// the account's lives loaded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/shell/MyBaseScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/scene/Scene.h"
#include "tests/flows/FlowHelpers.h"

namespace flowtest {

// Registers `nickname` against the server the game's settings name. Without a running screen
// the registration starts from a plain one (the title's place), which shows its messages.
// Callers check HasFatalFailure() afterwards.
inline void registerThroughTheGame(const std::string& nickname) {
    engine::Director* director = engine::Director::getInstance();
    if (!director->getRunningScene()) {
        engine::Scene* first = engine::Scene::create();
        first->addChild(MyBaseScene::create());
        director->runWithScene(first);
        engine::HeadlessEngine::advance(0.1);
    }
    bool answered = false;
    GameUser::getInstance()->regUser(nickname, [&](bool ok) {
        EXPECT_TRUE(ok);
        answered = true;
    });
    auto welcome = [] {
        if (MyHelpers::mPopups.empty()) return static_cast<MessageScene*>(nullptr);
        engine::Node* popup = MyHelpers::mPopups.front().popup.get();
        return popup && popup->getParent() ? dynamic_cast<MessageScene*>(popup) : nullptr;
    };
    ASSERT_TRUE(waitReal([&] { return welcome() || GameUser::getInstance()->life >= 0; }));
    if (MessageScene* message = welcome()) {
        engine::HeadlessEngine::advance(0.3);  // it has popped up
        tapMiddle(message->getOKButton());
    }
    ASSERT_TRUE(waitReal([&] { return answered && GameUser::getInstance()->life >= 0; }));
}

}  // namespace flowtest
