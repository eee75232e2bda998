// The help screen and the commands of its page links.
#include "Classes/shell/HelpScene.h"

#include <utility>

#include "Classes/shell/Constant.h"
#include "Classes/shell/HelpScenePages.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Scene.h"

namespace {
// The factory sits in a function-local static so that it exists whenever the setter or
// openTutorial first asks for it. Until it is set it is empty, which openTutorial tests before
// calling.
HelpScene::TutorialSceneFactory& tutorialFactory() {
    static HelpScene::TutorialSceneFactory sFactory;
    return sFactory;
}
}  // namespace

void HelpScene::setTutorialSceneFactory(TutorialSceneFactory factory) {
    tutorialFactory() = std::move(factory);
}

// A layer that initialises goes to the autorelease pool, so a caller that keeps it must add it to
// a parent or retain it; one that fails gives up its reference at once.
HelpScene* HelpScene::create() {
    auto* layer = new HelpScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

engine::Scene* HelpScene::createScene() {
    HelpScene* layer = create();
    if (layer == nullptr) return nullptr;
    // The layer is passed in as the target that receives the layout's members and click handlers,
    // so mWebParent has to be bound here, before onLoad uses it.
    engine::Node* root = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (root == nullptr) return nullptr;  // the reader has logged why
    MyHelpers::localizeStringAndFont(root);
    layer->addChild(root);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    // Comes last because onLoad converts the frame's position to world space, which needs the
    // root, layer and scene already linked together.
    layer->onLoad();
    return scene;
}

bool HelpScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    if (memberName == "webParent") {
        mWebParent = node;
        return true;
    }
    if (memberName == "adParent") {
        mAdParent = node;
        return true;
    }
    return false;
}

// Names are matched exactly; an unknown one yields an empty handler.
engine::LayoutHandler HelpScene::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    return {};
}

void HelpScene::onLoad() {
    if (!mWebParent) {
        engine::logError("%s: assertion failed: no member \"webParent\"", LAYOUT_NAME);
        return;
    }
    mUrl = HelpScenePages::helpUrl(MyHelpers::getLangJaEn());
    // mWebViewId stays at -1 here, so the later closeWebView has nothing to do.
    if (mUrl.empty()) return;  // the page host setting is refused (logged)
    engine::Node* parent = mWebParent->getParent();
    // A bounding box is given in the parent's coordinates, so it is the parent that converts the
    // corner to world space; without a parent the corner is used as it is.
    const engine::Vec2 origin =
        parent ? parent->convertToWorldSpace(mWebParent->getBoundingBox().origin)
               : mWebParent->getBoundingBox().origin;
    // The callback holds a plain `this`, which does not keep the layer alive. The view must
    // therefore be closed before the layer goes, which onExit sees to.
    mWebViewId = MyOSService::createWebView(
        mUrl, origin, mWebParent->getContentSize(), true,
        [this](unsigned long viewId, const char* url) { return onWebViewLink(viewId, url); });
    MyOSService::setbackGroundColor(mWebViewId, 0);
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_HELP);
}

void HelpScene::createAd() {
    if (!mAdParent) return;
    engine::Node* parent = mAdParent->getParent();
    const engine::Rect box = mAdParent->getBoundingBox();
    const engine::Vec2 origin = parent ? parent->convertToWorldSpace(box.origin) : box.origin;
    // The handle is tested first so that an ad already on show is moved to this screen's frame and
    // no second one is created.
    if (sAdhandle != AdService::NULL_HANDLE) {
        AdService::moveAd(sAdhandle, origin, box.size);
    } else {
        sAdhandle = AdService::createAd(AdService::AD_BANNER, origin, box.size);
    }
}

void HelpScene::onEnter() {
    MyBaseScene::onEnter();
}

void HelpScene::onExit() {
    MyBaseScene::onExit();
    closeWebView();
}

// Can be called repeatedly: the id is reset to -1, so when openTutorial has closed the view, the
// onExit that follows returns at once.
void HelpScene::closeWebView() {
    if (mWebViewId < 0) return;
    MyOSService::removeFromSuperview(mWebViewId);
    MyOSService::sWebViewCallbackFunc = nullptr;
    mWebViewId = -1;
}

void HelpScene::onClickClose() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    engine::Director::getInstance()->popScene();
}

bool HelpScene::onWebViewLink(unsigned long, const char* link) {
    // std::string must not be built from a null pointer, hence the test.
    const std::string url = link ? link : "";
    // The game's commands are compared before classify, which would refuse them because they are
    // neither http(s) nor mail links. The match is exact, including case.
    if (url == CLOSE_COMMAND) {
        onClickClose();
        return true;
    }
    if (url == TUTORIAL_COMMAND) {
        // The scene stack changes under the web view's own callback: do it at the next frame,
        // on the main thread, once the view is gone.
        if (!mTutorialQueued) {
            mTutorialQueued = true;
            // Holds a reference until the queued function has run, so the layer survives even if
            // its scene is dropped in between. The flag above lets repeated taps queue only one
            // opening.
            engine::RefPtr<HelpScene> keep(this);
            engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(
                [keep] { keep->openTutorial(); });
        }
        return true;
    }
    if (url == REVIEW_COMMAND) {
        Sound::getInstance()->playSE(Constant::SE::OK_L);
        MyOSService::openURL(Constant::APPSTORE_URL);
        return true;
    }
    switch (HelpScenePages::classify(url)) {
        case HelpScenePages::Link::MAIL:
            Sound::getInstance()->playSE(Constant::SE::OK_L);
            MyOSService::openSupportMail();
            return true;
        case HelpScenePages::Link::OUTSIDE:
            Sound::getInstance()->playSE(Constant::SE::OK_L);
            MyOSService::openURL(url);
            return true;
        case HelpScenePages::Link::PAGE:
            // The only case that returns false, which leaves the loading to the view.
            return false;
        case HelpScenePages::Link::REFUSED:
            break;
    }
    engine::logError("HelpScene: link \"%s\" is neither loaded nor opened", url.c_str());
    return true;
}

// Runs from the scheduler, queued by onWebViewLink. The flag is cleared first so that a later tap
// can queue again.
void HelpScene::openTutorial() {
    mTutorialQueued = false;
    closeWebView();
    TutorialSceneFactory& factory = tutorialFactory();
    engine::Scene* next = factory ? factory() : nullptr;
    // Checked before the scene stack is touched, so a failed build leaves the stack as it was.
    if (next == nullptr) {
        engine::logError("HelpScene: the tutorial screen could not be built");
        return;
    }
    auto* director = engine::Director::getInstance();
    // The stack is cut to level 1 before the replacement, so the help screen and whatever lies
    // between do not remain under the tutorial.
    director->popToSceneStackLevel(1);
    MyHelpers::replaceScene(next);
}
