// The message popup: an operator's announcement (with its picture and link), the one-time
// welcome message, and the update prompt that sends the player to the store.
#pragma once

#include <functional>
#include <string>

#include "Classes/shell/MyBaseScene.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

class MessageScene : public MyBaseScene,
                     public engine::LayoutMemberAssigner,
                     public engine::LayoutSelectorResolver {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupMessage";
    // Titles longer than these (in bytes) are drawn smaller.
    static constexpr size_t LONG_TITLE = 30;
    static constexpr size_t MEDIUM_TITLE = 20;

    // Told true when the player pressed OK, false for the close button.
    using Completion = std::function<void(bool accepted)>;

    static MessageScene* create();
    // The popup built from its layout, localized, not yet queued.
    static MessageScene* createLayer();
    // A popup with `title` and `body` (no picture yet), queued over the running scene; null
    // (logged) when there is no scene or the layout cannot be read. Call onLoad() when filled.
    static MessageScene* showOnRunningScene(const std::string& title, const std::string& body);

    // After it has been queued: sizes the title, hides the close button of an OK-only popup,
    // plays the opening sound.
    void onLoad();
    void onClickOK();
    void onClickClose();
    // The back key closes an announcement like its close button; the update prompt stays.
    void onBackKey() override;
    // With a picture the text sits under it (the layout's place); without one the text takes the
    // picture's room too.
    void showPicture(bool shown);
    // Shows the picture file `path` (read anew, even when a file of that name was shown before)
    // at `scale`; false (logged) when it is no readable picture, which leaves the picture hidden.
    bool setPictureFile(const std::string& path, float scale);

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::Label* getTitleLabel() const { return mTitleLabel.get(); }
    engine::Label* getDetailLabel() const { return mDetailLabel.get(); }
    engine::Sprite* getImage() const { return mImage.get(); }
    engine::ControlButton* getCloseButton() const { return mCloseButton.get(); }
    engine::ControlButton* getOKButton() const { return mOKButton.get(); }

    Completion completion;
    // The update prompt: OK sends the player on and the popup stays; there is no close button.
    bool okOnly = false;

  protected:
    MessageScene() = default;

  private:
    void close(bool accepted);

    engine::RefPtr<engine::Label> mTitleLabel;
    engine::RefPtr<engine::Label> mDetailLabel;
    engine::RefPtr<engine::Sprite> mImage;
    engine::RefPtr<engine::ControlButton> mCloseButton;
    // The OK button (optional: its selector is what counts).
    engine::RefPtr<engine::ControlButton> mOKButton;
    // The ribbon behind the title (optional).
    engine::RefPtr<engine::Node> mTitleBack;
    float mTitleFontSize = 0;
    engine::Vec2 mDetailPosition;
    engine::Size mDetailDimensions;
    float mPictureTop = 0;
};
