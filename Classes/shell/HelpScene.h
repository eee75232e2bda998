// The help pages: a web page of the game server in a native web view over the layout's frame.
// Its links close the screen, start the tutorial, ask for a review, write to support or leave
// the game.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/LayoutReader.h"

namespace engine {
class Scene;
}

class HelpScene : public MyBaseScene,
                  public engine::LayoutMemberAssigner,
                  public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "Help";
    static constexpr const char* CLOSE_COMMAND = "close:";
    static constexpr const char* TUTORIAL_COMMAND = "tutorial:";
    static constexpr const char* REVIEW_COMMAND = "review:";

    // Builds the screen the tutorial command opens (set by the application; the play screen
    // sits above this library).
    using TutorialSceneFactory = std::function<engine::Scene*()>;
    static void setTutorialSceneFactory(TutorialSceneFactory factory);

    static HelpScene* create();
    // The screen in a new scene, loaded; null (logged) when the layout cannot be read.
    static engine::Scene* createScene();

    // Opens the page for the device language in a web view over "webParent".
    void onLoad();
    void onClickClose();
    void createAd() override;
    void onEnter() override;
    void onExit() override;

    // The web view's link hook: true when the game handled the link (the view must not load it).
    bool onWebViewLink(unsigned long viewId, const char* url);

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    int getWebViewId() const { return mWebViewId; }
    const std::string& getUrl() const { return mUrl; }

  protected:
    HelpScene() = default;

  private:
    void closeWebView();
    void openTutorial();

    engine::RefPtr<engine::Node> mWebParent;
    engine::RefPtr<engine::Node> mAdParent;
    int mWebViewId = -1;
    std::string mUrl;
    bool mTutorialQueued = false;
};
