// Native side of the host's advertising: banners, the cross-promotion ad, the more-games wall,
// interstitials and the rectangle ad. Handles are the host's ints; 0 means none.
#pragma once

#include <string>

#include "engine/base/Geometry.h"

class AdService {
  public:
    using AdHandle = int;
    static constexpr AdHandle NULL_HANDLE = 0;

    static constexpr const char* AD_SERVICE_CLASS = "jp/co/brivano/util/AdServiceHelpers";
    static constexpr const char* AD_BANNER = "";
    static constexpr const char* AD_ICON = "icon";
    static constexpr const char* AD_RECTANGLE = "rectangle";

    // Told when the full-screen wall comes and goes.
    class AdEventListener {
      public:
        virtual ~AdEventListener() = default;
        virtual void onViewWallPresented() {}
        virtual void onViewWallDismissed() {}
    };

    // The more-games wall, started once and shown by the top, pause and result screens.
    static AdHandle wallHandle;

    // Positions and sizes are scene units (see MyOSService::convertScenePointSize2NativeRect).
    static AdHandle createAd(const std::string& kind, const engine::Vec2& position,
                             const engine::Size& size);
    // The calls below that take a handle send nothing for the null handle.
    static void moveAd(AdHandle handle, const engine::Vec2& position, const engine::Size& size);
    static void removeAd(AdHandle handle);
    // Removes the ad and gives the null handle for the caller to store.
    static AdHandle hideAd(AdHandle handle);
    // `position` is the centre of the area.
    static AdHandle createMyCorpAd(const std::string& spotId, const engine::Vec2& position,
                                   const engine::Size& size);
    static AdHandle startWall();
    static void showWall(AdHandle handle);
    static void showInterstitialAd(bool flag);
    static AdHandle startRectangleAd();
    static void showRectangleAd(AdHandle handle, const engine::Vec2& position,
                                const engine::Size& size);

    // The host tells nobody about the wall on this platform: both do nothing.
    static void addAdEventListener(AdEventListener* listener);
    static void removeAdEventListener(AdEventListener* listener);
};
