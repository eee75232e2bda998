// A short message laid over a screen for a few seconds: it neither pauses nor blocks the screen
// under it, and removes itself when its time is up.
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutReader.h"

class Toast : public engine::Layer, public engine::LayoutMemberAssigner {
  public:
    static constexpr const char* LAYOUT_NAME = "Toast";

    static Toast* create();
    // A toast built from its layout (its text is the caller's, so it is not localized).
    static Toast* createToast();

    // Shows `text` over `parent` and takes the toast away `seconds` later.
    void show(engine::Node* parent, const std::string& text, float seconds);

    bool onAssignMember(engine::Ref* target, const std::string& memberName,
                        engine::Node* node) override;

    engine::Node* getTopView() const { return m_topView.get(); }
    engine::Label* getTextLabel() const { return m_textLabel.get(); }

  private:
    Toast() = default;

    engine::RefPtr<engine::Node> m_topView;
    engine::RefPtr<engine::Label> m_textLabel;
};
