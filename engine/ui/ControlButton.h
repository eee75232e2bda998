// A push button: a nine-slice background and a title per state (normal, highlighted, disabled,
// selected; a state without its own falls back to normal), an optional preferred size, and an
// optional zoom while the finger is down.
#pragma once

#include <map>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

class ControlButton : public Control {
  public:
    // A button without background or title (the layout reader fills it in).
    static ControlButton* create();
    static ControlButton* create(const std::string& title, const std::string& fontName,
                                 float fontSize);
    static ControlButton* create(Scale9Sprite* background);
    static ControlButton* create(const std::string& title, const std::string& fontName,
                                 float fontSize, Scale9Sprite* background);

    ControlButton();
    ~ControlButton() override;
    bool init() override;

    void setTitleForState(const std::string& title, State state);
    // The state's title, or the normal one.
    std::string getTitleForState(State state) const;
    void setTitleColorForState(const Color3B& color, State state);
    Color3B getTitleColorForState(State state) const;
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return mFontName; }
    void setTitleFontSize(float fontSize);
    float getTitleFontSize() const { return mFontSize; }
    Label* getTitleLabel() const { return mTitleLabel.get(); }

    void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
    // Replaces the state's background with a nine-slice of `frame` (middle-third insets).
    void setBackgroundSpriteFrameForState(SpriteFrame* frame, State state);
    // The state's background, or the normal one (may be null).
    Scale9Sprite* getBackgroundSpriteForState(State state) const;
    // The background showing now.
    Scale9Sprite* getBackgroundSprite() const { return mShownBackground; }

    // A non-zero preferred size fixes the button's size; otherwise it fits the title (plus
    // margins) and the background's own size.
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return mPreferredSize; }
    void setMargins(float horizontal, float vertical);

    // Grows to 1.1 times its scale while pushed (on by default).
    void setZoomOnTouchDown(bool zoom) { mZoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return mZoomOnTouchDown; }

    void setHighlighted(bool highlighted) override;

  protected:
    void needsLayout() override;

  private:
    std::map<State, std::string> mTitles;
    std::map<State, Color3B> mTitleColors;
    std::map<State, RefPtr<Scale9Sprite>> mBackgrounds;
    RefPtr<Label> mTitleLabel;
    Scale9Sprite* mShownBackground = nullptr;
    std::string mFontName = "GillSans-Bold";
    float mFontSize = 12;
    Size mPreferredSize;
    float mMarginH = 12, mMarginV = 2;
    bool mZoomOnTouchDown = true;
    bool mZoomed = false;
    float mScaleBeforeZoomX = 1, mScaleBeforeZoomY = 1;
    bool mInLayout = false;
};

}  // namespace engine
