// The quit confirmation that carries a rectangle advertisement: a yes/no layer over a paused
// screen, built from the "AdprofitAlert" layout. The rectangle ad is prepared ahead (startAd),
// shown in the layout's "adParent" area and removed again after either answer.
#pragma once

#include <functional>
#include <string>

#include "bridge/AdService.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/LayoutReader.h"

class AdprofitAlert : public engine::Layer,
                      public engine::LayoutMemberAssigner,
                      public engine::LayoutSelectorResolver {
  public:
    using Callback = std::function<void()>;

    static constexpr const char* LAYOUT_NAME = "AdprofitAlert";

    // The rectangle ad of the alert (NULL_HANDLE when none is prepared).
    static AdService::AdHandle sAdHandle;

    // Pauses everything under `parent` and shows the alert over it; a null title keeps the
    // layout's own. Returns the alert (owned by `parent`), or nullptr when the layout cannot be
    // read, in which case `parent` is left running.
    static AdprofitAlert* alert(engine::Node* parent, const char* yesTitle, const char* noTitle,
                                Callback onYes, Callback onNo);
    static AdprofitAlert* alert(engine::Node* parent, Callback onYes, Callback onNo);
    static AdprofitAlert* alert(engine::Node* parent, Callback onYes);

    // Prepares the rectangle ad unless one is ready.
    static void startAd();

    ENGINE_CREATE_FUNC(AdprofitAlert)

    // Shows the rectangle ad over "adParent" and plays the opening sound.
    void onLoad();

    void onClickYes(engine::Ref* sender);
    void onClickNo(engine::Ref* sender);

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;
    engine::LayoutHandler onResolveSelector(const std::string& selectorName) override;

    engine::ControlButton* getYesButton() const { return yesButton.get(); }
    engine::ControlButton* getNoButton() const { return noButton.get(); }

  private:
    void close(const Callback& answer);

    engine::RefPtr<engine::ControlButton> yesButton;
    engine::RefPtr<engine::ControlButton> noButton;
    engine::RefPtr<engine::Sprite> adParent;
    Callback mOnYes;
    Callback mOnNo;
    bool mClosed = false;
};
