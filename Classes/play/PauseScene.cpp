// The pause layer over the play screen.
#include "Classes/play/PauseScene.h"

#include "Classes/account/LostLifeScene.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/GameOptions.h"
#include "Classes/shell/HelpScene.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyHelpersScene.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "engine/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/scene/Scene.h"

namespace {

// Runs the menu over a paused game, and every way back into that game goes through this helper,
// which does nothing without a current play screen. createLayer() reads the layout, whose nodes
// and buttons reach the layer through onAssignMember() and onResolveSelector(); onLoad() then
// fills in the best score and the sound picture. Continue closes the pause at once. A new try and
// the way home pass through confirmLeaving() unless the mode index is negative, and they end the
// current game before changing screen.
void closePause() {
    if (PlayScene* play = PlayScene::getCurrentScene()) play->closePause();
}

}  // namespace

// A layer whose init() fails was never autoreleased, so it is released here by hand.
PauseScene* PauseScene::create() {
    auto* layer = new PauseScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

PauseScene* PauseScene::createLayer() {
    PauseScene* layer = create();
    if (layer == nullptr) return nullptr;
    // The layer is passed as the owner, so its members are bound during this call and can be
    // checked below.
    engine::Node* node = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (node == nullptr) {
        // The player can still continue with the back key over a dimmed game.
        engine::logError("PauseScene: layout \"%s\" could not be read; only the back key works",
                         LAYOUT_NAME);
        return layer;
    }
    MyHelpers::localizeStringAndFont(node);
    layer->addChild(node);
    // A missing member is only logged. The layer is still returned, which is why the code using
    // these members tests them for null first.
    const std::pair<const char*, bool> required[] = {
        {"detailLabel", layer->mDetailLabel.get() != nullptr},
        {"bestScoreParent", layer->mBestScoreParent.get() != nullptr},
        {"bestScoreTitle", layer->mBestScoreTitle.get() != nullptr},
        {"soundButton", layer->mSoundButton.get() != nullptr}};
    for (const auto& [name, bound] : required) {
        if (!bound) engine::logError("%s: assertion failed: no member \"%s\"", LAYOUT_NAME, name);
    }
    return layer;
}

bool PauseScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    return binder.bind(mDetailLabel, "detailLabel") ||
           binder.bind(mBestScoreParent, "bestScoreParent") ||
           binder.bind(mBestScoreTitle, "bestScoreTitle") ||
           binder.bind(mSoundButton, "soundButton");
}

// The handlers capture the bare layer, so they must not outlive it. An unknown name gives an empty
// handler.
engine::LayoutHandler PauseScene::onResolveSelector(const std::string& name) {
    if (name == "onClickContinue") return [this](engine::Ref*) { onClickContinue(); };
    if (name == "onClickNew") return [this](engine::Ref*) { onClickNew(); };
    if (name == "onClickHome") return [this](engine::Ref*) { onClickHome(); };
    if (name == "onClickHelp") return [this](engine::Ref*) { onClickHelp(); };
    if (name == "onClickSound") return [this](engine::Ref*) { onClickSound(); };
    if (name == "onClickWall") return [this](engine::Ref*) { onClickWall(); };
    return {};
}

void PauseScene::onLoad() {
    // The first entry of the list is taken as the best score. An empty list means there is nothing
    // to show, and then both the title and the digits' parent are hidden.
    const std::vector<int> scores = MyHelpers::getHighScores(highScoreKey);
    if (!scores.empty()) {
        if (mBestScoreParent) {
            MyHelpers::applyNumberAndInitCenter(mBestScoreParent.get(), engine::Vec2(0, 0),
                                                BEST_SCORE_DIGITS, mBestDigits, scores.front(),
                                                DIGIT_FORMAT);
            MyHelpers::applyCenterToRight(mBestDigits);
        }
    } else {
        if (mBestScoreTitle) mBestScoreTitle->setVisible(false);
        if (mBestScoreParent) mBestScoreParent->setVisible(false);
    }
    updateSoundButton();
    Sound::getInstance()->playSE(Constant::SE::OK_S);
}

// The picture follows the effects option alone; onClickSound() always sets effects and music to
// the same value.
void PauseScene::updateSoundButton() {
    if (!mSoundButton) return;
    const char* name = GameOptions::getInstance()->soundEnabled ? SOUND_ON_FRAME : SOUND_OFF_FRAME;
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    engine::SpriteFrame* frame = frames->getSpriteFrameByName(name);
    // The frame may not be in the cache yet, so the sheet is loaded and the name looked up once
    // more. If that fails too, the button keeps its present picture.
    if (frame == nullptr) {
        frames->addSpriteFramesWithFile("02_Common.plist");
        frame = frames->getSpriteFrameByName(name);
    }
    if (frame == nullptr) {
        engine::logError("PauseScene: no picture \"%s\" for the sound switch", name);
        return;
    }
    mSoundButton->setBackgroundSpriteFrameForState(frame, engine::Control::State::NORMAL);
}

void PauseScene::onClickContinue() {
    if (ignoreClick()) return;
    closePause();
}

// Nothing is left or ended here: `leave` runs later, from the popup's callback, and only on OK.
void PauseScene::confirmLeaving(std::function<void()> leave) {
    LostLifeScene* popup = LostLifeScene::createLayer();
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (popup == nullptr || running == nullptr) {
        // Without the question the player stays in the paused game rather than losing a life.
        engine::logError("PauseScene: the lost-life question cannot be shown; the game goes on");
        closePause();
        return;
    }
    // `leave` is captured by copy because this method has returned by the time the player answers.
    popup->callback = [leave](bool ok) {
        if (!ok) {
            // Straight to the game, not through the tap guard: the popup has already woken the
            // screen under it, so the game must not stay half paused.
            closePause();
            return;
        }
        Sound::getInstance()->playSE(Constant::SE::OK_L);
        leave();
    };
    MyHelpers::addPopupLayer(running, popup);
    popup->onLoad();
}

// A negative mode index skips the question and goes straight to the pre-play screen; other modes
// ask first.
void PauseScene::onClickNew() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    const GameLogicBase::StageInfo stage = PlayScene::curStage();
    if (stage.gameIndex < 0) {
        ScreenExits::prePlay(stage);
        return;
    }
    confirmLeaving([] {
        // The abandoned game must not come back from disk in the new try's play screen.
        if (PlayScene* play = PlayScene::getCurrentScene()) play->endGame();
        // The stage is read again when the player answers, not carried over from the tap.
        ScreenExits::prePlay(PlayScene::curStage());
    });
}

void PauseScene::onClickHome() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    const GameLogicBase::StageInfo stage = PlayScene::curStage();
    // Shared by both paths below. The game is ended first, then the target is chosen: a negative
    // stage or mode index leads to the title screen, anything else to the stage list of the
    // current mode.
    auto leave = [] {
        if (PlayScene* play = PlayScene::getCurrentScene()) play->endGame();
        const GameLogicBase::StageInfo current = PlayScene::curStage();
        if (current.stageIndex < 0 || current.gameIndex < 0) {
            ScreenExits::top();
        } else {
            ScreenExits::stageList(PlayScene::gameId, PlayScene::gameIndex);
        }
    };
    if (stage.gameIndex < 0) {
        leave();
        return;
    }
    confirmLeaving(leave);
}

void PauseScene::onClickHelp() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    if (engine::Scene* help = HelpScene::createScene()) {
        // The help scene is pushed, not swapped in, so the paused game stays beneath it on the
        // director's stack.
        engine::Director::getInstance()->pushScene(help);
    }
}

void PauseScene::onClickWall() {
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    // The wall is started on first use and its handle kept in AdService, where the result screen
    // finds it too.
    if (AdService::wallHandle == AdService::NULL_HANDLE)
        AdService::wallHandle = AdService::startWall();
    AdService::showWall(AdService::wallHandle);
}

void PauseScene::onClickSound() {
    GameOptions* options = GameOptions::getInstance();
    // Either option being on counts as on. With effects off and music on, a tap turns both off;
    // the next tap turns both on.
    const bool on = options->soundEnabled || options->bgmEnabled;
    options->soundEnabled = !on;
    options->bgmEnabled = !on;
    // With the volume at zero, switching on would still be silent, so it is raised to half.
    if (options->soundEnabled && options->volume <= 0) options->volume = 0.5f;
    options->save();
    // The option is off already, so this stop is not held back by it; the music comes back
    // with the game when the switch is turned on again.
    if (!options->bgmEnabled) Sound::getInstance()->stopBGM();
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    updateSoundButton();
}

void PauseScene::onBackKey() {
    // The action lets the key handler return before the layer is closed.
    runAction(engine::CallFunc::create([this] { onClickContinue(); }));
}
