// Buttons: per-state looks, sizing and the touch-down zoom.
#include "engine/ui/ControlButton.h"

#include <algorithm>

namespace engine {

namespace {
// Keeps titles, title colours and backgrounds in maps by state and shows the set that fits the
// current one. Setters store their value and call needsLayout, which picks the look, computes the
// size and centres the parts; state changes in Control arrive there through the same hook. One
// label serves every state, while each background is a child of its own, shown or hidden as
// needed. Highlighting can also scale the button by this ratio.
constexpr float ZOOM_RATIO = 1.1f;
}

ControlButton* ControlButton::create() {
    auto* button = new ControlButton();
    if (!button->init()) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName,
                                     float fontSize) {
    return create(title, fontName, fontSize, nullptr);
}

ControlButton* ControlButton::create(Scale9Sprite* background) {
    return create("", "GillSans-Bold", 12, background);
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName,
                                     float fontSize, Scale9Sprite* background) {
    // The label exists only after init has succeeded, and the font setters below use it without a
    // check.
    ControlButton* button = create();
    if (!button) return nullptr;
    button->setTitleFontName(fontName);
    button->setTitleFontSize(fontSize);
    button->setTitleForState(title, State::NORMAL);
    if (background) button->setBackgroundSpriteForState(background, State::NORMAL);
    return button;
}

ControlButton::ControlButton() = default;
ControlButton::~ControlButton() = default;

bool ControlButton::init() {
    if (!Control::init()) return false;
    // With both cascades on, the button's tint and opacity reach its label and backgrounds.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    mTitleLabel = Label::createWithSystemFont("", mFontName, mFontSize);
    mTitleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Order 1 keeps the title above the backgrounds, which are added at 0.
    addChild(mTitleLabel.get(), 1);
    needsLayout();
    return true;
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    mTitles[state] = title;
    needsLayout();
}

std::string ControlButton::getTitleForState(State state) const {
    auto it = mTitles.find(state);
    // Only a state without an entry falls back. An empty title set for a state is an entry, so it
    // hides the title there.
    if (it == mTitles.end()) it = mTitles.find(State::NORMAL);
    return it == mTitles.end() ? std::string() : it->second;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    mTitleColors[state] = color;
    needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto it = mTitleColors.find(state);
    if (it == mTitleColors.end()) it = mTitleColors.find(State::NORMAL);
    return it == mTitleColors.end() ? Color3B::WHITE : it->second;
}

void ControlButton::setTitleFontName(const std::string& fontName) {
    mFontName = fontName;
    mTitleLabel->setSystemFontName(fontName);
    needsLayout();
}

void ControlButton::setTitleFontSize(float fontSize) {
    mFontSize = fontSize;
    mTitleLabel->setSystemFontSize(fontSize);
    needsLayout();
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
    auto it = mBackgrounds.find(state);
    if (it != mBackgrounds.end() && it->second) {
        // mShownBackground is a plain pointer, so it is cleared before the sprite it names can go
        // away.
        if (it->second.get() == mShownBackground) mShownBackground = nullptr;
        it->second->removeFromParentAndCleanup(true);
    }
    if (sprite) {
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Stays hidden until needsLayout decides which background to show.
        sprite->setVisible(false);
        addChild(sprite, 0);
        // The map's old reference lasts until this assignment, so setting the same sprite again
        // for a state does not destroy it midway.
        mBackgrounds[state] = sprite;
    } else {
        // With its entry gone, the state shows the normal background again.
        mBackgrounds.erase(state);
    }
    needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* frame, State state) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    // A null frame still installs a sprite, so the state keeps an entry and does not fall back to
    // the normal background.
    if (frame) sprite->setSpriteFrame(frame);
    setBackgroundSpriteForState(sprite, state);
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) const {
    auto it = mBackgrounds.find(state);
    if (it == mBackgrounds.end()) it = mBackgrounds.find(State::NORMAL);
    return it == mBackgrounds.end() ? nullptr : it->second.get();
}

void ControlButton::setPreferredSize(const Size& size) {
    mPreferredSize = size;
    needsLayout();
}

void ControlButton::setMargins(float horizontal, float vertical) {
    mMarginH = horizontal;
    mMarginV = vertical;
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    bool zoom = mZoomOnTouchDown && highlighted && mEnabled;
    // mZoomed stops repeated highlights from compounding: scale 0.8 becomes 0.88 once, not 0.968
    // on a second call. The saved values are put back as they were, which avoids rounding drift
    // from dividing.
    if (zoom && !mZoomed) {
        mScaleBeforeZoomX = getScaleX();
        mScaleBeforeZoomY = getScaleY();
        setScale(mScaleBeforeZoomX * ZOOM_RATIO, mScaleBeforeZoomY * ZOOM_RATIO);
        mZoomed = true;
    } else if (!zoom && mZoomed) {
        setScale(mScaleBeforeZoomX, mScaleBeforeZoomY);
        mZoomed = false;
    }
    Control::setHighlighted(highlighted);
}

void ControlButton::needsLayout() {
    // Nested calls return at once, as do calls made before init has created the label.
    if (mInLayout || !mTitleLabel) return;
    mInLayout = true;
    State state = getState();
    // The text is set before anything is measured, because the fitted size depends on it.
    mTitleLabel->setString(getTitleForState(state));
    mTitleLabel->setColor(getTitleColorForState(state));
    mTitleLabel->setVisible(!mTitleLabel->getString().empty());

    Scale9Sprite* background = getBackgroundSpriteForState(state);
    for (auto& [s, sprite] : mBackgrounds) sprite->setVisible(sprite.get() == background);
    mShownBackground = background;

    Size size = mPreferredSize;
    // Each axis is fitted on its own when its preferred size is not positive. A 60 x 14 title with
    // margins 12 and 2 needs 84 x 18; a background of 100 x 10 raises that to 100 x 18; a
    // preferred size of (0, 40) then gives 100 x 40.
    if (size.width <= 0 || size.height <= 0) {
        Size title = mTitleLabel->isVisible() ? mTitleLabel->getContentSize() : Size::ZERO;
        Size fitted(title.width + (title.width > 0 ? 2 * mMarginH : 0),
                    title.height + (title.height > 0 ? 2 * mMarginV : 0));
        if (background) {
            // Uses the sprite's original size, not the one assigned below, so the button can
            // shrink again after a longer title.
            Size own = background->getOriginalSize();
            fitted.width = std::max(fitted.width, own.width);
            fitted.height = std::max(fitted.height, own.height);
        }
        if (size.width <= 0) size.width = fitted.width;
        if (size.height <= 0) size.height = fitted.height;
    }
    setContentSize(size);
    Vec2 centre(size.width / 2, size.height / 2);
    mTitleLabel->setPosition(centre);
    // Hidden backgrounds are sized too, so all of them match the button whichever is shown.
    for (auto& [s, sprite] : mBackgrounds) {
        sprite->setPreferredSize(size);
        sprite->setPosition(centre);
    }
    mInLayout = false;
}

}  // namespace engine
