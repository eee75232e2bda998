// The base of every screen and popup layer: the shared banner ad and the screen's own ad view,
// the Android back key, the half-second tap guard and the background/foreground hooks.
#pragma once

#include "bridge/AdService.h"
#include "engine/scene/Layer.h"

class MyBaseScene : public engine::Layer {
  public:
    // The one banner shared by every screen; the first screen that wants it creates it and the
    // others move it into their own banner area.
    static thread_local AdService::AdHandle sAdhandle;

    // Taps closer together than this (seconds) are ignored by guarded handlers.
    static constexpr double IGNORE_CLICK_INTERVAL = 0.5;
    // Delay before the ads come back after the application returns to the foreground.
    static constexpr float FOREGROUND_AD_DELAY = 0.2f;

    static MyBaseScene* create();

    bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual void applicationWillEnterForeground();
    virtual void applicationDidEnterBackground();
    // Closes the popup on screen, or else goes back to the screen this one was pushed over.
    virtual void onBackKey();
    // True for screens that show a native view over the game (no popups over them).
    virtual bool isExistNativeView() { return false; }
    virtual void createAd() {}

    // Removes this screen's own ad view; with `all` the shared banner too.
    void removeAllAd(bool all);
    // Puts the shared banner over `adParent`'s box on the screen (an empty box without one):
    // moved there when it is up already, created otherwise.
    static void showSharedBanner(engine::Node* adParent);
    // True when the tap must be ignored (less than half a second after the last accepted one).
    bool ignoreClick();

    AdService::AdHandle getAdhandle() const { return mAdhandle; }
    double getLastClickTime() const { return mLastClickTime; }

  protected:
    MyBaseScene() = default;

    AdService::AdHandle mAdhandle = AdService::NULL_HANDLE;
    double mLastClickTime = 0;
};
