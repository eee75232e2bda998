// The maker's information page (its other apps) in a native web view, with the version, the
// store and web-site buttons and the review button. Every link of the page leaves the game.
#pragma once

#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Scene;
}

class InfoScene : public MyBaseScene,
                  public engine::LayoutMemberAssigner,
                  public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "Info";

    static InfoScene* create();
    static engine::Scene* createScene();

    void onLoad();
    void onClickClose();
    void onClickAppStore();
    void onClickBrivanoWeb();
    void onClickLogo();
    void onClickReview();
    void createAd() override;
    void onEnter() override;
    void onExit() override;
    bool isExistNativeView() override { return true; }

    // The web view's link hook: every link is handled here (true).
    bool onWebViewLink(unsigned long viewId, const char* url);

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::Label* getVersionLabel() const { return mVersionLabel.get(); }
    int getWebViewId() const { return mWebViewId; }
    const std::string& getUrl() const { return mUrl; }

  protected:
    InfoScene() = default;

  private:
    engine::RefPtr<engine::Label> mVersionLabel;
    engine::RefPtr<engine::Node> mWebParent;
    engine::RefPtr<engine::Node> mAdParent;
    int mWebViewId = -1;
    std::string mUrl;
};
