// The information screen: the maker's page, the version and the store, web-site and review
// buttons.
#include "Classes/shell/InfoScene.h"

#include "Classes/shell/Constant.h"
#include "Classes/shell/HelpScenePages.h"
#include "Classes/shell/MemberBinder.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/Sound.h"
#include "bridge/AdService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

// Returns an autoreleased layer, which createScene keeps alive by adding it to the scene; if init
// fails, the reference is released and the caller gets null.
InfoScene* InfoScene::create() {
    auto* layer = new InfoScene();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

engine::Scene* InfoScene::createScene() {
    InfoScene* layer = create();
    if (layer == nullptr) return nullptr;
    // Members and click handlers are resolved against the layer passed here, so the labels and
    // frames must be bound before onLoad reads them.
    engine::Node* root = MyHelpers::createNodeWithLayout(LAYOUT_NAME, layer);
    if (root == nullptr) return nullptr;  // the reader has logged why
    MyHelpers::localizeStringAndFont(root);
    layer->addChild(root);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    // The layer is already in the scene at this point, so the world position computed in onLoad
    // takes in the whole chain of parents.
    layer->onLoad();
    return scene;
}

bool InfoScene::onAssignMember(engine::Ref*, const std::string& memberName, engine::Node* node) {
    const MemberBinder binder(LAYOUT_NAME, memberName, node);
    // Stops at the first bind that returns true; a name that none of the three accepts gives
    // false.
    return binder.bind(mVersionLabel, "versionLabel") || binder.bind(mWebParent, "webParent") ||
           binder.bind(mAdParent, "adParent");
}

// Each name must match the layout's spelling exactly. The handlers hold a plain `this`, so they
// are valid only while the layer lives; an unknown name gives an empty handler.
engine::LayoutHandler InfoScene::onResolveSelector(const std::string& selectorName) {
    if (selectorName == "onClickClose") return [this](engine::Ref*) { onClickClose(); };
    if (selectorName == "onClickAppStore") return [this](engine::Ref*) { onClickAppStore(); };
    if (selectorName == "onClickBrivanoWeb") return [this](engine::Ref*) { onClickBrivanoWeb(); };
    if (selectorName == "onClickLogo") return [this](engine::Ref*) { onClickLogo(); };
    if (selectorName == "onClickReview") return [this](engine::Ref*) { onClickReview(); };
    return {};
}

void InfoScene::onLoad() {
    // The label is optional and is filled before the frame check, so the version still shows when
    // the web page cannot be opened.
    if (mVersionLabel) mVersionLabel->setString("Ver. " + MyOSService::getAppVersion());
    if (!mWebParent) {
        engine::logError("%s: assertion failed: no member \"webParent\"", LAYOUT_NAME);
        return;
    }
    mUrl = HelpScenePages::infoUrl(MyHelpers::getLangJaEn());
    // Without an address no view is created and no screen name is sent; the rest of the screen
    // keeps working.
    if (mUrl.empty()) return;  // the page host setting is refused (logged)
    engine::Node* parent = mWebParent->getParent();
    const engine::Rect box = mWebParent->getBoundingBox();
    // The box is expressed in the parent's space, so the parent does the conversion; a frame
    // without a parent uses its corner unchanged.
    const engine::Vec2 origin = parent ? parent->convertToWorldSpace(box.origin) : box.origin;
    mWebViewId = MyOSService::createWebView(
        mUrl, origin, box.size, false,
        [this](unsigned long viewId, const char* url) { return onWebViewLink(viewId, url); });
    GoogleAnalyticsService::sendScreenName(GoogleAnalyticsService::SCREEN_NAME_INFO);
}

void InfoScene::createAd() {
    if (!mAdParent) return;
    engine::Node* parent = mAdParent->getParent();
    const engine::Rect box = mAdParent->getBoundingBox();
    const engine::Vec2 origin = parent ? parent->convertToWorldSpace(box.origin) : box.origin;
    // An existing ad is moved and resized to this frame; one is created only while the handle is
    // null, and the new handle is kept for the next call.
    if (sAdhandle != AdService::NULL_HANDLE) {
        AdService::moveAd(sAdhandle, origin, box.size);
    } else {
        sAdhandle = AdService::createAd(AdService::AD_BANNER, origin, box.size);
    }
}

void InfoScene::onEnter() {
    MyBaseScene::onEnter();
}

void InfoScene::onExit() {
    MyBaseScene::onExit();
    // A negative id means that no view is open. Resetting it after the removal keeps a second exit
    // from removing the same view again.
    if (mWebViewId >= 0) {
        MyOSService::removeFromSuperview(mWebViewId);
        mWebViewId = -1;
    }
}

void InfoScene::onClickClose() {
    Sound::getInstance()->playSE(Constant::SE::OK_S);
    engine::Director::getInstance()->popScene();
}

void InfoScene::onClickAppStore() {
    MyOSService::openURL(HelpScenePages::appstoreAccountUrl());
}
void InfoScene::onClickBrivanoWeb() {
    MyOSService::openURL(HelpScenePages::webSiteUrl());
}
void InfoScene::onClickLogo() {
    MyOSService::openURL(Constant::APPSTORE_URL);
}

void InfoScene::onClickReview() {
    // Comes before the sound, so an ignored tap has no effect at all.
    if (ignoreClick()) return;
    Sound::getInstance()->playSE(Constant::SE::OK_L);
    MyOSService::showSupportReviewAlert(Constant::APPSTORE_URL);
}

// Unlike the help screen, this one never lets the view follow a link: every path returns true, and
// even a link to the page host is handed to openURL.
bool InfoScene::onWebViewLink(unsigned long, const char* link) {
    const std::string url = link ? link : "";
    switch (HelpScenePages::classify(url)) {
        case HelpScenePages::Link::MAIL:
            Sound::getInstance()->playSE(Constant::SE::OK_L);
            MyOSService::openSupportMail();
            return true;
        case HelpScenePages::Link::PAGE:
        case HelpScenePages::Link::OUTSIDE:
            // A profile link is tried in the network's own app first. The order matters: openURL
            // runs only if the address matches, and if it returns false the original web address
            // is opened below. A link to any other site goes straight there.
            if (HelpScenePages::isSocialProfileUrl(url) &&
                MyOSService::openURL(HelpScenePages::facebookAppUrl())) {
                return true;
            }
            MyOSService::openURL(url);
            return true;
        // Leaves the switch for the log line; the true returned after it keeps the view from
        // loading the link.
        case HelpScenePages::Link::REFUSED:
            break;
    }
    engine::logError("InfoScene: link \"%s\" is neither loaded nor opened", url.c_str());
    return true;
}
