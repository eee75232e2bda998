// The popup every online feature shows when a request to the game server fails: a fixed message
// and an OK button. Queued like any popup, or put straight on the scene with an OK callback.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

class ErrorScene : public MyBaseScene,
                   public engine::LayoutMemberAssigner,
                   public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupError";

    static ErrorScene* create();
    // The popup built from its layout, localized, not yet shown (the caller queues it and then
    // runs onLoad()).
    static ErrorScene* createLayer();

    // The popup telling the player that progress cannot be saved on this device (the store
    // could not be written), built like createLayer().
    static ErrorScene* createSaveProblemLayer();
    // Shows that popup over `scene` when the store has a problem the player was not told of yet.
    static void showSaveProblemIfAny(engine::Node* scene);

    // Plays the confirming sound as the popup appears.
    void onLoad();
    // Queued: closes through the queue and freezes a pending request's screen again. With an OK
    // callback: removed at once, then the callback runs.
    void onClickOK(engine::Ref* sender);

    void setOKCallback(std::function<void()> callback) { mOKCallback = std::move(callback); }

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

  private:
    ErrorScene() = default;

    void setTexts(const std::string& title, const std::string& message);

    std::function<void()> mOKCallback;
    engine::RefPtr<engine::Label> m_titleLabel;
    engine::RefPtr<engine::Label> m_messageLabel;
};
