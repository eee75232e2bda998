// Advertising bridge: one static host call per operation, rectangles converted to view pixels.
#include "bridge/AdService.h"

#include "bridge/MyOSService.h"
#include "engine/host/JniHelper.h"

using engine::JniHelper;

// Turns each advertising request into one static call on the host's Java class, after converting
// any scene rectangle to whole view pixels. Creating or starting an ad gives back an int handle,
// which the caller keeps and passes to the later move, show and remove calls. The shared wall
// handle begins as the null handle, so showing the wall before a started one is stored sends
// nothing.
AdService::AdHandle AdService::wallHandle = AdService::NULL_HANDLE;

namespace {
struct ViewRect {
    int x, y, width, height;
};

// The casts drop the fraction instead of rounding: an edge at 21.9 pixels becomes 21. Left and top
// are cut separately from width and height, so the far edge can fall a pixel short.
ViewRect toView(const engine::Vec2& position, const engine::Size& size) {
    engine::Rect r = MyOSService::convertScenePointSize2NativeRect(position, size);
    return {static_cast<int>(r.origin.x), static_cast<int>(r.origin.y),
            static_cast<int>(r.size.width), static_cast<int>(r.size.height)};
}
}  // namespace

AdService::AdHandle AdService::createAd(const std::string& kind, const engine::Vec2& position,
                                        const engine::Size& size) {
    // The rectangle starts at `position` as its lower left corner, unlike createMyCorpAd, which
    // centres the ad on x.
    ViewRect v = toView(position, size);
    return JniHelper::callStaticIntMethod(AD_SERVICE_CLASS, "createAd", "(Ljava/lang/String;IIII)I",
                                          kind, v.x, v.y, v.width, v.height);
}

void AdService::moveAd(AdHandle handle, const engine::Vec2& position, const engine::Size& size) {
    if (handle == NULL_HANDLE) return;
    ViewRect v = toView(position, size);
    JniHelper::callStaticVoidMethod(AD_SERVICE_CLASS, "moveAd", "(IIIII)V", handle, v.x, v.y,
                                    v.width, v.height);
}

void AdService::removeAd(AdHandle handle) {
    if (handle == NULL_HANDLE) return;
    JniHelper::callStaticVoidMethod(AD_SERVICE_CLASS, "removeAd", "(I)V", handle);
}

AdService::AdHandle AdService::hideAd(AdHandle handle) {
    removeAd(handle);
    return NULL_HANDLE;
}

AdService::AdHandle AdService::createMyCorpAd(const std::string& spotId,
                                              const engine::Vec2& position,
                                              const engine::Size& size) {
    engine::Rect r = MyOSService::convertScenePointSize2NativeRect(position, size);
    // The conversion takes x as the left edge, so half the pixel width comes off to centre the ad
    // on it. At scale 2, x 160 and width 100 become 320 and 200, and the ad starts at 320 - 100 =
    // 220.
    r.origin.x -= r.size.width * 0.5f;
    return JniHelper::callStaticIntMethod(
        AD_SERVICE_CLASS, "createMyCorpAd", "(Ljava/lang/String;IIII)I", spotId,
        static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
        static_cast<int>(r.size.height));
}

// Does not fill wallHandle itself: the caller has to store the result there for the screens that
// share it.
AdService::AdHandle AdService::startWall() {
    return JniHelper::callStaticIntMethod(AD_SERVICE_CLASS, "startWall", "()I");
}

void AdService::showWall(AdHandle handle) {
    if (handle == NULL_HANDLE) return;
    JniHelper::callStaticVoidMethod(AD_SERVICE_CLASS, "showWall", "(I)V", handle);
}

void AdService::showInterstitialAd(bool flag) {
    JniHelper::callStaticVoidMethod(AD_SERVICE_CLASS, "showInterstitial", "(Z)V", flag);
}

// Takes no rectangle; the place and size are given with each showRectangleAd call.
AdService::AdHandle AdService::startRectangleAd() {
    return JniHelper::callStaticIntMethod(AD_SERVICE_CLASS, "createRectangleAd", "()I");
}

void AdService::showRectangleAd(AdHandle handle, const engine::Vec2& position,
                                const engine::Size& size) {
    if (handle == NULL_HANDLE) return;
    ViewRect v = toView(position, size);
    JniHelper::callStaticVoidMethod(AD_SERVICE_CLASS, "showRectangleAd", "(IIIII)V", handle, v.x,
                                    v.y, v.width, v.height);
}

void AdService::addAdEventListener(AdEventListener* /*listener*/) {}

void AdService::removeAdEventListener(AdEventListener* /*listener*/) {}
