// The common behaviour of every screen and popup layer: ads in and out with the screen, the back
// key, the tap guard and the foreground hook.
#include "Classes/shell/MyBaseScene.h"

#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerKeyboard.h"

thread_local AdService::AdHandle MyBaseScene::sAdhandle = AdService::NULL_HANDLE;

MyBaseScene* MyBaseScene::create() {
    auto* layer = new MyBaseScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool MyBaseScene::init() {
    if (!engine::Layer::init()) return false;
    auto* listener = engine::EventListenerKeyboard::create();
    listener->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        if (code != engine::EventKeyboard::KeyCode::KEY_BACK) return;
        // One press is one step back: screens that the handler wakes up (a closed pause
        // layer resumes the game under it) must not take the same press again.
        if (event) event->stopPropagation();
        onBackKey();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void MyBaseScene::onEnter() {
    engine::Layer::onEnter();
    createAd();
}

void MyBaseScene::onExit() {
    engine::Layer::onExit();
    removeAllAd(false);
}

void MyBaseScene::applicationWillEnterForeground() {
    // The host needs a moment after coming back before it accepts new ad views.
    runAction(engine::Sequence::create(engine::DelayTime::create(FOREGROUND_AD_DELAY),
                                       engine::CallFunc::create([this] { createAd(); })));
}

void MyBaseScene::applicationDidEnterBackground() {
    removeAllAd(true);
}

void MyBaseScene::onBackKey() {
    if (!MyHelpers::mPopups.empty()) {
        MyHelpers::removePopupLayer(nullptr);
        return;
    }
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    engine::Director::getInstance()->popScene();
}

void MyBaseScene::removeAllAd(bool all) {
    if (all) {
        AdService::removeAd(sAdhandle);
        sAdhandle = AdService::NULL_HANDLE;
    }
    AdService::removeAd(mAdhandle);
    mAdhandle = AdService::NULL_HANDLE;
}

void MyBaseScene::showSharedBanner(engine::Node* adParent) {
    engine::Rect box;
    if (adParent) {
        box = adParent->getBoundingBox();
        if (engine::Node* parent = adParent->getParent()) {
            box.origin = parent->convertToWorldSpace(box.origin);
        }
    }
    if (sAdhandle != AdService::NULL_HANDLE) {
        AdService::moveAd(sAdhandle, box.origin, box.size);
    } else {
        sAdhandle = AdService::createAd(AdService::AD_BANNER, box.origin, box.size);
    }
}

bool MyBaseScene::ignoreClick() {
    double now = MyHelpers::getCurrentTime();
    if (now - mLastClickTime < IGNORE_CLICK_INTERVAL) return true;
    mLastClickTime = now;
    return false;
}
