// The title screen and the way to a mode's stage list.
#include "Classes/shell/AppliTopScene.h"

#include <cmath>

#include "Classes/account/GameUser.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/shell/AdprofitAlert.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/InfoScene.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/PopupMenu.h"
#include "Classes/shell/SettingScene.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionCrossFade.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// Runs the title screen. createScene builds it from the layout and calls onLoad, which prepares
// the pictures, schedules the nickname flow or a saved game, and starts the button bounce. A tap
// on a stage button slides it away and then opens the mode's stage list through
// replaceStageSelectScene. Four flows, for new users, the daily present, help and info, go through
// a table of hooks kept per thread, so they can be replaced. The submenu pauses the title beneath
// it, and closeSubMenu is what undoes that.
thread_local bool AppliTopScene::sNextIsLaunch = false;

namespace {

thread_local AppliTopScene::Hooks tTopHooks;
// Records that the table has been filled, so that hooks() sets the defaults once per thread and
// does not overwrite entries replaced later.
thread_local bool tTopHooksSet = false;

AppliTopScene::Hooks defaultTopHooks() {
    AppliTopScene::Hooks hooks;
    hooks.newUserFlow = [](AppliTopScene* screen) {
        NicknameScene* popup = NicknameScene::createLayer();
        if (popup == nullptr) return;  // logged where it was built
        MyHelpers::addPopupLayer(screen, popup);
        popup->onLoad();
    };
    hooks.dailyPresent = [](AppliTopScene* screen, bool isLaunch) {
        GameUser::getInstance()->tryDailyPresentItem(screen, isLaunch);
    };
    // The help and info screens are pushed over this one and pop back to it.
    hooks.help = [](AppliTopScene*) {
        if (engine::Scene* help = HelpScene::createScene()) {
            engine::Director::getInstance()->pushScene(help);
        }
    };
    hooks.info = [](AppliTopScene*) {
        if (engine::Scene* info = InfoScene::createScene()) {
            engine::Director::getInstance()->pushScene(info);
        }
    };
    return hooks;
}

engine::SpriteFrame* commonFrame(const char* name) {
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* frame = frames->getSpriteFrameByName(name);
    if (frame == nullptr) {
        // The picture may be missing only because its sheet has not been loaded yet, so the sheet
        // is loaded and the name looked up once more.
        frames->addSpriteFramesWithFile("02_Common.plist");
        frame = frames->getSpriteFrameByName(name);
    }
    if (frame == nullptr) engine::logError("AppliTopScene: no picture \"%s\"", name);
    return frame;
}

void setButtonFrame(engine::ControlButton* button, const char* name, bool highlighted) {
    if (button == nullptr) return;
    engine::SpriteFrame* frame = commonFrame(name);
    if (frame == nullptr) return;
    button->setBackgroundSpriteFrameForState(frame, engine::Control::State::NORMAL);
    // When this is false, as for the sound button, the highlighted state keeps the picture it had.
    if (highlighted) {
        button->setBackgroundSpriteFrameForState(frame, engine::Control::State::HIGH_LIGHTED);
    }
}

}  // namespace

// Hands out a reference to the thread's own table, so a caller can replace a single entry; the
// change lasts until resetHooks.
AppliTopScene::Hooks& AppliTopScene::hooks() {
    if (!tTopHooksSet) {
        tTopHooks = defaultTopHooks();
        tTopHooksSet = true;
    }
    return tTopHooks;
}

void AppliTopScene::resetHooks() {
    tTopHooks = defaultTopHooks();
    tTopHooksSet = true;
}

AppliTopScene* AppliTopScene::create() {
    auto* layer = new AppliTopScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    // The reference from new is still held here, so it is given up at once; autorelease is used
    // only for a layer that is returned.
    layer->release();
    return nullptr;
}

engine::Scene* AppliTopScene::createScene() {
    AppliTopScene* layer = create();
    if (layer == nullptr) return nullptr;
    // The launch flag serves one screen: it moves to this layer and is cleared, so the next title
    // screen sees false unless the flag is set again.
    layer->mIsLaunch = sNextIsLaunch;
    sNextIsLaunch = false;
    engine::Scene* scene = MyHelpers::createSceneWithLayout(LAYOUT_NAME, layer);
    if (scene == nullptr) {
        engine::logError("AppliTopScene: layout \"%s\" could not be read; the title is blank",
                         LAYOUT_NAME);
        // The layer still goes onto an empty scene. Its layout members are then null, which is why
        // onLoad and its helpers test them before use.
        scene = engine::Scene::create();
    }
    MyHelpers::localizeStringAndFont(scene);
    scene->addChild(layer);
    layer->onLoad();
    return scene;
}

bool AppliTopScene::onAssignMember(engine::Ref*, const std::string& memberName,
                                   engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    return binder.bind(mAdParent, "adParent") || binder.bind(mAdParentTop, "adParentTop") ||
           binder.bind(mStageButton, "stageButton") || binder.bind(mLifePanel, "lifePanel") ||
           binder.bind(mLifePanelBack, "lifePanelBack") || binder.bind(mLogo, "logo") ||
           binder.bind(mGround, "ground") || binder.bind(mRecommendButton, "recommendButton") ||
           binder.bind(mLeaderBoardButton, "leaderBoardButton") ||
           binder.bind(mSoundButton, "soundButton") || binder.bind(mPuzzleButton, "puzzleButton") ||
           binder.bind(mStageButton1, "stageButton1") ||
           binder.bind(mStageButton2, "stageButton2") || binder.bind(mStageButton3, "stageButton3");
}

engine::LayoutHandler AppliTopScene::onResolveSelector(const std::string& name) {
    if (name == "onClickPlayStage") return [this](engine::Ref* s) { onClickPlayStage(s); };
    if (name == "onClickHelp") return [this](engine::Ref*) { onClickHelp(); };
    if (name == "onClickInfo") return [this](engine::Ref*) { onClickInfo(); };
    if (name == "onClickWorldRanking") return [this](engine::Ref*) { onClickWorldRanking(); };
    if (name == "onClickGameCenter") return [this](engine::Ref*) { onClickGameCenter(); };
    if (name == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    if (name == "onClickSNS") return [this](engine::Ref*) { onClickSNS(); };
    if (name == "onClickTwitter") return [this](engine::Ref*) { onClickSNSPost(1); };
    if (name == "onClickFacebook") return [this](engine::Ref*) { onClickSNSPost(2); };
    if (name == "onClickLine") return [this](engine::Ref*) { onClickSNSPost(3); };
    if (name == "onClickReview") return [this](engine::Ref*) { onClickReview(); };
    if (name == "onClickMoreApp") return [this](engine::Ref*) { onClickMoreApp(); };
    if (name == "onClickSound") return [this](engine::Ref*) { onClickSound(); };
    if (name == "onClickSetting") return [this](engine::Ref*) { onClickSetting(); };
    // onLoad takes the puzzle button away, but the layout's selector still resolves, to a handler
    // that does nothing.
    if (name == "onClickPuzzle") return [](engine::Ref*) {};
    return {};
}

// Null can mean a name that is not listed, such as "adParentTop", or a member that the layout did
// not bind. "puzzleButton" gives null once onLoad has run.
engine::Node* AppliTopScene::getMember(const std::string& name) const {
    if (name == "lifePanel") return mLifePanel.get();
    if (name == "logo") return mLogo.get();
    if (name == "ground") return mGround.get();
    if (name == "adParent") return mAdParent.get();
    if (name == "soundButton") return mSoundButton.get();
    if (name == "leaderBoardButton") return mLeaderBoardButton.get();
    if (name == "puzzleButton") return mPuzzleButton.get();
    if (name == "stageButton1") return mStageButton1.get();
    if (name == "stageButton2") return mStageButton2.get();
    if (name == "stageButton3") return mStageButton3.get();
    return nullptr;
}

// Counts from 1, like the loop in startButtonAnime; 0 or 4 gives null.
engine::ControlButton* AppliTopScene::getStageButton(int index) const {
    switch (index) {
        case 1:
            return mStageButton1.get();
        case 2:
            return mStageButton2.get();
        case 3:
            return mStageButton3.get();
        default:
            return nullptr;
    }
}

void AppliTopScene::onLoad() {
    if (mPuzzleButton) {
        mPuzzleButton->removeFromParentAndCleanup(true);
        mPuzzleButton = nullptr;
    }
    updateSoundButton();
    if (auto* logo = dynamic_cast<engine::Sprite*>(mLogo.get())) {
        MyHelpers::replaceTexture(std::string("title_logo_") + MyHelpers::getLangJaEn(), logo);
    }
    if (mGround) {
        // The well's bricks under the cat and the pieces, drawn behind them.
        const size_t before = mGround->getChildren().size();
        MyHelpers::addTiledBackground(mGround.get(), GROUND_TILE);
        const auto& children = mGround->getChildren();
        // Children from index "before" onwards are the tiles just added. With 3 children before
        // and 5 after, only indices 3 and 4 go to the back, and the layout's own children keep
        // their order.
        for (size_t i = before; i < children.size(); ++i) children.at(i)->setLocalZOrder(-1);
    }
    GameUser* user = GameUser::getInstance();
    MyHelpers::log("onLoad userId=%s", user->userId.c_str());
    if (!user->isRegistered()) {
        // A delay of 0 leaves this to the scheduler, because onLoad still runs inside createScene,
        // before the caller has the scene to show. The nickname flow takes precedence: for an
        // unregistered user a saved game is not resumed here.
        scheduleOnce([this](float) { firstFlow(); }, 0, "AppliTopScene.firstFlow");
    } else if (PlayScene::isSaveGame()) {
        scheduleOnce(
            [](float) {
                if (engine::Scene* play = PlayScene::createScene()) {
                    engine::Director::getInstance()->pushScene(play);
                }
            },
            0, "AppliTopScene.resume");
    }
    // Scheduled whichever branch ran above. The hook is looked up when the timer fires, so an
    // entry replaced in the meantime is the one that runs.
    scheduleOnce([this](float) { hooks().dailyPresent(this, mIsLaunch); }, DAILY_PRESENT_DELAY,
                 "AppliTopScene.present");
    setButtonFrame(mLeaderBoardButton.get(), Constant::OS_RANKING_BUTTON_FILE, true);
    MyOSService::onStartedApp();
    // The quit alert's ad is started now rather than when the back key is pressed, which gives it
    // time to load.
    if (AdprofitAlert::sAdHandle == AdService::NULL_HANDLE) AdprofitAlert::startAd();
    if (MyHelpers::isUnder4InchDevice()) {
        auto up = [](engine::Node* node, float by) {
            if (node) node->setPositionY(node->getPositionY() + by);
        };
        up(mLifePanel.get(), 15);
        up(mLifePanelBack.get(), 15);
        up(mLogo.get(), 20);
        // The lifts grow by 5 from one stage button to the next, so the Y distance between buttons
        // 1 and 2 changes by 5 along with the smaller scale set below.
        up(mStageButton1.get(), 25);
        up(mStageButton2.get(), 30);
        up(mStageButton3.get(), 35);
        up(mGround.get(), 40);
        for (engine::Node* node : {static_cast<engine::Node*>(mLogo.get()),
                                   static_cast<engine::Node*>(mStageButton1.get()),
                                   static_cast<engine::Node*>(mStageButton2.get()),
                                   static_cast<engine::Node*>(mStageButton3.get())}) {
            if (node) node->setScale(0.9f);
        }
    }
    // Read after the shift for short screens, because onClickPlayStage slides the chosen button at
    // this height. The bounce also starts after the shift, since it jumps around the position it
    // finds.
    if (mStageButton3) mBasePosition = mStageButton3->getPosition();
    startButtonAnime(1);
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_TOP);
}

// Also runs when a pushed screen, such as help, pops back to this one. The life panel is therefore
// refreshed here rather than in onLoad, and music that is already playing is not started again.
void AppliTopScene::onEnter() {
    MyBaseScene::onEnter();
    if (!Sound::getInstance()->isBGMPlaying()) Sound::getInstance()->playBGM(Constant::BGM::TOP);
    GameUser::getInstance()->updateLifePanel(mLifePanel.get());
}

void AppliTopScene::createAd() {
    // The upper ad is left out on short screens even when the layout has an area for it.
    if (!MyHelpers::isUnder4InchDevice() && mAdParentTop) {
        const std::string spot =
            DeviceLanguage::code() == "ja" ? Constant::AST_ID_TOP_JA() : Constant::AST_ID_TOP_WW();
        mAdhandle = AdService::createMyCorpAd(spot, mAdParentTop->getPosition(),
                                              mAdParentTop->getContentSize());
    }
    if (!mAdParent) return;
    const engine::Rect box = mAdParent->getBoundingBox();
    // A banner that already has a handle is moved to this screen's area, so that a second one is
    // not created.
    if (sAdhandle != AdService::NULL_HANDLE) {
        AdService::moveAd(sAdhandle, box.origin, box.size);
    } else {
        sAdhandle = AdService::createAd(AdService::AD_BANNER, box.origin, box.size);
    }
}

// Bounces buttons 1 to count together, then starts the next round from the end of the last
// button's sequence. The rounds run 1, then 1 and 2, then 1 to 3, and a count of 4 wraps to 1.
void AppliTopScene::startButtonAnime(int count) {
    if (count > 3) count = 1;
    for (int i = 1; i <= count; ++i) {
        engine::ControlButton* button = getStageButton(i);
        if (button == nullptr) continue;
        // The jump is a fifth of the button's height: a box 80 high jumps 16.
        const float height = button->getBoundingBox().size.height * 0.2f;
        engine::FiniteTimeAction* last = nullptr;
        if (i == count) {
            last = engine::CallFunc::create([this, count] { startButtonAnime(count + 1); });
        }
        // The target is the button's own position, so it lands where it started and the rounds do
        // not make it drift.
        auto* jump = engine::JumpTo::create(BOUNCE_TIME, button->getPosition(), height, 1);
        auto* pause = engine::DelayTime::create(BOUNCE_PAUSE);
        if (last) {
            button->runAction(engine::Sequence::create(jump, pause, last));
        } else {
            button->runAction(engine::Sequence::create(jump, pause));
        }
    }
}

void AppliTopScene::onClickPlayStage(engine::Ref* sender) {
    // mStageChosen is not cleared in this handler, so one title screen opens one list even if
    // another button is tapped during the slide. It is set after the sender check, so an unusable
    // sender does not block later taps.
    if (ignoreClick() || mStageChosen) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr) return;
    mStageChosen = true;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The bounce also sets the position and would work against the slide.
    button->stopAllActions();
    // Tags count from 1 and modes from 0, so tag 2 gives mode 1. A tag of 0 gives -1, which
    // replaceStageSelectScene reads as the mode opened last.
    const int modeIndex = button->getTag() - 1;
    const float width = button->getBoundingBox().size.width;
    // The button first moves to the height of the third button, then off to the left: a button 200
    // wide ends at x = -200. The list opens only when both moves are done, after 0.5 seconds.
    button->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.1f, engine::Vec2(button->getPositionX(), mBasePosition.y)),
        engine::MoveTo::create(0.4f, engine::Vec2(-width, mBasePosition.y)),
        engine::CallFunc::create(
            [modeIndex] { replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, modeIndex); })));
    // For modes 1 and 2, whichever of the first two buttons was not tapped moves down by the
    // distance between them, in the same 0.5 seconds as the slide. At rest at Y 300 and 240, d is
    // 60, so button 1 ends at 240.
    if (modeIndex > 0 && mStageButton1 && mStageButton2) {
        const int d =
            static_cast<int>(mStageButton1->getPositionY() - mStageButton2->getPositionY());
        for (engine::Node* other : {static_cast<engine::Node*>(mStageButton1.get()),
                                    static_cast<engine::Node*>(mStageButton2.get())}) {
            if (other == button) continue;
            other->stopAllActions();
            other->runAction(engine::MoveTo::create(
                0.5f, engine::Vec2(other->getPositionX(), other->getPositionY() - d)));
        }
    }
}

void AppliTopScene::replaceStageSelectScene(int gameId, int gameIndex) {
    MyUserDefault* store = MyUserDefault::getInstance();
    // A negative mode stands for the one stored last, or 0 when nothing is stored. The resolved
    // mode is written back, so the next such call returns to it.
    if (gameIndex < 0) gameIndex = store->getIntegerForKey(KEY_LAST_GAME_INDEX, 0);
    store->setIntegerForKey(KEY_LAST_GAME_INDEX, gameIndex);
    const std::vector<GameLogicBase::StageInfo> stages = PlayScene::getStages(gameId, gameIndex);
    // With nothing to list, a new title screen takes the place of the running scene.
    if (stages.empty()) {
        if (engine::Scene* top = createScene()) MyHelpers::replaceScene(top);
        return;
    }
    SelectStageScene::setMode(gameId == Constant::GAME_ID_DROPPIECE
                                  ? SelectStageScene::STYLE_DROP
                                  : SelectStageScene::STYLE_PLAIN);
    SelectStageScene* list = SelectStageScene::createScene();
    if (list == nullptr || list->getScene() == nullptr) {
        engine::logError("AppliTopScene: the stage list could not be built");
        return;
    }
    list->setStages(stages);
    SelectStageScene::setKeysForMode(gameIndex);
    // The stages are captured by value because the action runs on a later tap, when the local list
    // no longer exists. The index is tested for being negative before the cast, which would turn
    // -1 into a huge number.
    list->setSelectAction([stages, gameIndex](int index) {
        if (index < 0 || static_cast<size_t>(index) >= stages.size()) {
            // The list stays on screen: there is no such stage to open.
            engine::logError("AppliTopScene: stage %d is not in the list of mode %d (%zu stages)",
                             index, gameIndex, stages.size());
            return;
        }
        PrePlayScene::replaceRunningScene(stages[static_cast<size_t>(index)]);
    });
    // Called once the list has its stages, keys and select action.
    list->setup();
    MyHelpers::replaceScene(engine::TransitionCrossFade::create(0.1f, list->getScene()));
}

void AppliTopScene::onClickHelp() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    hooks().help(this);
}

void AppliTopScene::onClickInfo() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    hooks().info(this);
}

void AppliTopScene::onClickWorldRanking() {
    if (ignoreClick()) return;
    PopupMenu* menu = PopupMenu::createPopup();
    if (menu == nullptr) return;
    menu->setItems({localizedString("Leaderboards"), localizedString("Achievements")});
    // The sound belongs to the two known entries, so any other index stays silent and opens
    // nothing.
    menu->show(this, [](int index) {
        if (index == 0) {
            Sound::getInstance()->playSE(Constant::SE::OK_L);
            MyOSService::showOSLeaderBoard("");
        } else if (index == 1) {
            Sound::getInstance()->playSE(Constant::SE::OK_L);
            MyOSService::showOSAchivementList();
        }
    });
}

void AppliTopScene::onClickGameCenter() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::showOSLeaderBoard("");
    // This does nothing when no submenu is open, so the handler works from the title as well as
    // from the submenu.
    closeSubMenu();
}

// There is no ignoreClick test here, so a tap on close is not dropped the way a tap on the
// submenu's other entries can be.
void AppliTopScene::onClickClose() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    closeSubMenu();
}

void AppliTopScene::onClickSNS() {
    if (ignoreClick() || mSubMenuOpen) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    engine::Node* menu = MyHelpers::createNodeWithLayout(SUBMENU_LAYOUT_NAME, this);
    if (menu == nullptr) return;  // the reader has logged why
    MyHelpers::localizeStringAndFont(menu);
    engine::Scene* scene = getScene();
    if (scene) {
        // The pause also reaches the scene and this layer, so both are resumed by hand: this layer
        // handles the submenu's clicks. The rest of the title stays paused until closeSubMenu.
        MyHelpers::pauseAll(scene);
        scene->resume();
    }
    resume();
    // Added after the pause, so the submenu itself keeps running, and as the last child, which is
    // how closeSubMenu finds it.
    addChild(menu);
    mSubMenuOpen = true;
}

void AppliTopScene::closeSubMenu() {
    if (!mSubMenuOpen) return;
    if (engine::Scene* scene = getScene()) MyHelpers::resumeAll(scene);
    // The submenu is taken to be the last child, so nothing else may be added behind it while it
    // is open.
    if (!getChildren().empty()) getChildren().back()->removeFromParentAndCleanup(true);
    mSubMenuOpen = false;
}

void AppliTopScene::onClickSNSPost(int kind) {
    if (ignoreClick()) return;
    // Closing first resumes the title before the post is handed to the system. The kind is 1, 2 or
    // 3, as set in onResolveSelector.
    closeSubMenu();
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::postSNS(kind, localizedString("SNS Initial Text TOP"));
}

void AppliTopScene::onClickReview() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    closeSubMenu();
    MyOSService::showSupportReviewAlert(Constant::APPSTORE_URL);
}

void AppliTopScene::onClickMoreApp() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The wall is started on the first tap and its handle is kept in AdService, so later taps
    // reuse it while the handle stays set.
    if (AdService::wallHandle == AdService::NULL_HANDLE)
        AdService::wallHandle = AdService::startWall();
    AdService::showWall(AdService::wallHandle);
}

void AppliTopScene::onClickSound() {
    GameOptions* options = GameOptions::getInstance();
    // One button switches both options: with sound off and music on, a tap turns both off, and the
    // next tap turns both on.
    if (options->soundEnabled || options->bgmEnabled) {
        Sound::getInstance()->stopBGM();
        options->soundEnabled = false;
        options->bgmEnabled = false;
    } else {
        options->soundEnabled = true;
        options->bgmEnabled = true;
    }
    // At volume 0 the options would be on but nothing would be heard, so the volume goes to half.
    if (options->soundEnabled && options->volume <= 0) options->volume = 0.5f;
    options->save();
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    if (options->bgmEnabled) Sound::getInstance()->playBGM(Constant::BGM::TOP);
    updateSoundButton();
}

void AppliTopScene::updateSoundButton() {
    GameOptions* options = GameOptions::getInstance();
    const bool on = options->soundEnabled || options->bgmEnabled;
    setButtonFrame(mSoundButton.get(), on ? SOUND_ON_FRAME : SOUND_OFF_FRAME, false);
}

void AppliTopScene::onClickSetting() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    SettingScene* popup = SettingScene::createLayer();
    if (popup == nullptr) return;
    // The callback holds its own reference to this layer, so it can still update the sound button
    // whenever the popup closes.
    engine::RefPtr<AppliTopScene> keep(this);
    popup->closeCallback = [keep] { keep->updateSoundButton(); };
    MyHelpers::addPopupLayer(this, popup);
    popup->onLoad();
}

void AppliTopScene::firstFlow() {
    hooks().newUserFlow(this);
}

// Back closes an open submenu first and asks about quitting only when there is none.
void AppliTopScene::onBackKey() {
    if (mSubMenuOpen) {
        closeSubMenu();
        return;
    }
    if (ignoreClick()) return;
    // The title's ads go before the alert shows its own rectangle ad; answering no brings them
    // back through createAd.
    removeAllAd(false);
    engine::RefPtr<AppliTopScene> keep(this);
    // The yes answer names MyBaseScene::onBackKey in full, because a plain call would reach this
    // override and open the alert again. Both answers hold a reference that keeps this layer alive
    // until they run.
    AdprofitAlert* alert = AdprofitAlert::alert(
        this, localizedString("アプリ終了"), localizedString("キャンセル"),
        [keep] { keep->MyBaseScene::onBackKey(); }, [keep] { keep->createAd(); });
    if (alert) MyHelpers::localizeStringAndFont(alert);
}
