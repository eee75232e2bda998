// The "loading" overlay a screen puts over itself while it waits for the game server: it darkens
// and freezes everything under it and plays a six-image animation until the reply comes.
#pragma once

#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/LayoutReader.h"

class LoadingScene : public MyBaseScene, public engine::LayoutMemberAssigner {
  public:
    static constexpr const char* LAYOUT_NAME = "Loading";
    // The tag findInstance looks for.
    static constexpr int TAG = 87673;
    static constexpr float FRAME_SECONDS = 0.12f;
    static constexpr int FRAME_COUNT = 6;
    // After a popup over the overlay closes (its shrink takes 0.1 s), the screen freezes again.
    static constexpr float REFREEZE_DELAY = 0.15f;

    static LoadingScene* create();
    ~LoadingScene() override;
    // A new overlay, loaded and animating, not yet attached.
    static LoadingScene* createLayer();
    // The first overlay anywhere under `root`, or null.
    static LoadingScene* findInstance(engine::Node* root);

    // Tags the layer and runs the animation on the "loading" sprite.
    void onLoad();
    // Freezes `parent` and everything under it, and shows the overlay over it.
    void startAnimation(engine::Node* parent);
    // Lets the screen run again and takes the overlay away.
    void stopAnimation();
    // Called after a popup above the overlay has closed: freezes the screen again 0.15 s later.
    void removedPopup();

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;

    engine::Node* getBackBlack() const { return m_backBlack.get(); }
    engine::Sprite* getLoading() const { return m_loading.get(); }
    // "loading01.png" .. "loading06.png" for 1 .. 6.
    static std::string frameFileName(int number);

  private:
    static constexpr const char* REFREEZE_KEY = "LoadingScene.refreeze";

    LoadingScene() = default;

    // The scheduler target of the freeze after a popup: never paused with the overlay.
    char mRefreezeTimer = 0;

    engine::RefPtr<engine::Node> m_backBlack;
    engine::RefPtr<engine::Sprite> m_loading;
};
