// Edit boxes: tap to edit, host-fed input with length and character limits, delegate calls.
#include "engine/ui/EditBox.h"

#include "engine/core/EventDispatcher.h"

namespace engine {

namespace {
// Runs a text field as a session: a tap or openKeyboard starts editing, host input passes through
// insertText or deleteBackward into changeText, and endEditing closes the session. sEditingBox
// points to the box that is being edited, so opening one box first closes another. Inserted text
// and length limits are walked with decodeAt, which makes a limit count code points and not bytes.
// Setters of text, fonts and colours finish in updateLabel, which pushes the display state into
// the label. Delegate calls come after the state has changed.
EditBox* sEditingBox = nullptr;

// Splits UTF-8 into code points with their byte lengths; a broken sequence counts as one
// unreadable byte (dropped by the caller).
struct Utf8Char {
    uint32_t codePoint;
    size_t length;
    bool valid;
};

// The high bits of the lead byte give the length, and the loop adds six bits from each
// continuation byte. For C3 A9 the length is 2, cp starts at 0x03 and becomes (3 << 6) | 0x29 =
// 0xE9. A failure still returns length 1, so a caller's loop moves on and cannot stall.
Utf8Char decodeAt(const std::string& s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t length = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut off by the end of the string is refused here, before its missing bytes would
    // be read.
    if (length == 0 || i + length > s.size()) return {0, 1, false};
    uint32_t cp = length == 1   ? c
                  : length == 2 ? (c & 0x1F)
                  : length == 3 ? (c & 0x0F)
                                : (c & 0x07);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {0, 1, false};
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return {cp, length, true};
}

size_t countCharacters(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += decodeAt(s, i).length) ++n;
    return n;
}
}  // namespace

EditBox* EditBox::getEditingBox() {
    return sEditingBox;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    auto* box = new EditBox();
    if (!box->initWithSizeAndBackground(size, background)) {
        box->release();
        return nullptr;
    }
    box->autorelease();
    return box;
}

EditBox::EditBox() = default;

EditBox::~EditBox() {
    // The pointer holds no reference, so a dying box must clear it or getEditingBox would return a
    // dangling pointer.
    if (sEditingBox == this) sEditingBox = nullptr;
}

bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* background) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    if (background) {
        mBackground = background;
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(Vec2(0, 0));
        background->setPreferredSize(size);
        addChild(background, -1);
    }
    mLabel = Label::createWithSystemFont("", mFontName, mFontSize);
    mLabel->setAnchorPoint(Vec2(0, 0.5f));
    addChild(mLabel.get(), 1);
    updateLabel();

    mListener = EventListenerTouchOneByOne::create();
    mListener->onTouchBegan = [this](Touch* touch, Event*) {
        Vec2 local = convertToNodeSpace(touch->getLocation());
        Size s = getContentSize();
        bool inside = Rect(0, 0, s.width, s.height).containsPoint(local);
        // A box under a hidden ancestor is not on screen either, so the walk up the parents stops
        // at the first invisible node.
        for (const Node* n = this; n && inside; n = n->getParent()) inside = n->isVisible();
        // A touch elsewhere takes the focus away, as the phone's keyboard would close.
        if (!inside && mEditing) closeKeyboard();
        return inside;
    };
    mListener->onTouchEnded = [this](Touch* touch, Event*) {
        Vec2 local = convertToNodeSpace(touch->getLocation());
        Size s = getContentSize();
        // The finger must also lift inside the box: a press that slides off does not open editing.
        if (Rect(0, 0, s.width, s.height).containsPoint(local)) openKeyboard();
    };
    if (getEventDispatcher()) {
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(mListener.get(), this);
    }
    return true;
}

void EditBox::updateLabel() {
    // The placeholder is display only; mText stays empty and getText does not return it.
    bool showPlaceholder = mText.empty();
    mLabel->setSystemFontName(mFontName);
    mLabel->setSystemFontSize(mFontSize);
    mLabel->setString(showPlaceholder ? mPlaceholder : mText);
    mLabel->setTextColor(showPlaceholder ? mPlaceholderColor : mFontColor);
    // A little inset from the left edge, centred vertically.
    mLabel->setPosition(Vec2(5, getContentSize().height / 2));
}

bool EditBox::acceptsCharacter(uint32_t cp) const {
    // Control characters go first, whatever the mode, so a pasted line break cannot enter the
    // one-line field through insertText.
    if (cp < 0x20 || cp == 0x7F) return false;
    auto digit = [&] { return cp >= '0' && cp <= '9'; };
    switch (mInputMode) {
        case InputMode::NUMERIC:
            return digit();
        case InputMode::DECIMAL:
            return digit() || cp == '.';
        case InputMode::PHONE_NUMBER:
            return digit() || cp == '+' || cp == '-' || cp == '*' || cp == '#' || cp == '(' ||
                   cp == ')' || cp == ' ';
        default:
            return true;
    }
}

void EditBox::changeText(std::string text) {
    // Input that was refused as a whole ends here, without a call to the delegate.
    if (text == mText) return;
    mText = std::move(text);
    updateLabel();
    // The delegate may drop the last other reference to this box; keep holds it until the call
    // returns.
    RefPtr<EditBox> keep(this);
    if (mDelegate) mDelegate->editBoxTextChanged(this, mText);
}

// The input mode is not applied and the delegate is not told, so a delegate may call this from
// editBoxTextChanged without a loop. With a limit of 3, "abcde" is kept as "abc".
void EditBox::setText(const std::string& text) {
    std::string kept;
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        Utf8Char c = decodeAt(text, i);
        if (c.valid) {
            if (mMaxLength > 0 && count >= static_cast<size_t>(mMaxLength)) break;
            kept.append(text, i, c.length);
            ++count;
        }
        i += c.length;
    }
    mText = std::move(kept);
    updateLabel();
}

void EditBox::setPlaceHolder(const std::string& text) {
    mPlaceholder = text;
    updateLabel();
}

void EditBox::setMaxLength(int length) {
    mMaxLength = length;
    if (length > 0 && countCharacters(mText) > static_cast<size_t>(length)) setText(mText);
}

void EditBox::setFontName(const std::string& fontName) {
    mFontName = fontName;
    updateLabel();
}

void EditBox::setFontSize(float fontSize) {
    mFontSize = fontSize;
    updateLabel();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    mFontName = fontName;
    mFontSize = fontSize;
    updateLabel();
}

void EditBox::setFontColor(const Color4B& color) {
    mFontColor = color;
    updateLabel();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    mPlaceholderColor = color;
    updateLabel();
}

void EditBox::openKeyboard() {
    if (mEditing) return;
    // The other box ends first, so its end call comes before this box's begin call. Closing it
    // also clears sEditingBox, which is why that is set afterwards.
    if (sEditingBox && sEditingBox != this) sEditingBox->closeKeyboard();
    mEditing = true;
    sEditingBox = this;
    RefPtr<EditBox> keep(this);
    if (mDelegate) mDelegate->editBoxEditingDidBegin(this);
}

void EditBox::insertText(const std::string& utf8) {
    if (!mEditing) return;
    std::string text = mText;
    size_t count = countCharacters(text);
    for (size_t i = 0; i < utf8.size();) {
        Utf8Char c = decodeAt(utf8, i);
        if (c.valid && acceptsCharacter(c.codePoint)) {
            // The limit is tested after the filter, so refused characters use none of it: in
            // NUMERIC mode with a limit of 4 and "12" held, "a3b45" gives "1234".
            if (mMaxLength > 0 && count >= static_cast<size_t>(mMaxLength)) break;
            text.append(utf8, i, c.length);
            ++count;
        }
        i += c.length;
    }
    changeText(std::move(text));
}

void EditBox::deleteBackward() {
    if (!mEditing || mText.empty()) return;
    size_t end = mText.size();
    // Steps back over continuation bytes to the lead byte. In 61 C3 A9 start moves from 2 to 1,
    // and one byte is left.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(mText[start]) & 0xC0) == 0x80) --start;
    changeText(mText.substr(0, start));
}

void EditBox::endEditing(bool returnKey) {
    if (!mEditing) return;
    // Cleared before the delegate runs, so a callback that closes the box again returns at once.
    mEditing = false;
    if (sEditingBox == this) sEditingBox = nullptr;
    RefPtr<EditBox> keep(this);
    if (mDelegate) mDelegate->editBoxEditingDidEnd(this);
    // mDelegate is read again because the call before may have changed it.
    if (returnKey && mDelegate) mDelegate->editBoxReturn(this);
}

void EditBox::finishEditing() {
    endEditing(true);
}
void EditBox::closeKeyboard() {
    endEditing(false);
}

void EditBox::onExit() {
    closeKeyboard();
    Node::onExit();
}

}  // namespace engine
