// A one-line text field. A tap opens editing; the host then feeds it keyboard input through
// insertText / deleteBackward / finishEditing (the desktop host from SDL text input), so the box
// itself knows nothing of any window system. At most one box edits at a time.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
  public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    // The return key (after editingDidEnd).
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public Node {
  public:
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO };
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };

    // `background` may be null; it is stretched to `size`.
    static EditBox* create(const Size& size, Scale9Sprite* background);

    EditBox();
    ~EditBox() override;
    bool initWithSizeAndBackground(const Size& size, Scale9Sprite* background);

    // Cut to the maximum length.
    void setText(const std::string& text);
    const std::string& getText() const { return mText; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return mPlaceholder; }
    // In characters (UTF-8 code points); 0 or less is no limit.
    void setMaxLength(int length);
    int getMaxLength() const { return mMaxLength; }

    void setFontName(const std::string& fontName);
    void setFontSize(float fontSize);
    void setFont(const std::string& fontName, float fontSize);
    void setFontColor(const Color3B& color) { setFontColor(Color4B(color, 255)); }
    void setFontColor(const Color4B& color);
    const Color4B& getFontColor() const { return mFontColor; }
    void setPlaceholderFontColor(const Color3B& color) {
        setPlaceholderFontColor(Color4B(color, 255));
    }
    void setPlaceholderFontColor(const Color4B& color);
    const Color4B& getPlaceholderFontColor() const { return mPlaceholderColor; }
    void setReturnType(KeyboardReturnType type) { mReturnType = type; }
    KeyboardReturnType getReturnType() const { return mReturnType; }
    void setInputMode(InputMode mode) { mInputMode = mode; }
    InputMode getInputMode() const { return mInputMode; }
    void setDelegate(EditBoxDelegate* delegate) { mDelegate = delegate; }
    EditBoxDelegate* getDelegate() const { return mDelegate; }

    // Starts editing (as a tap does): the delegate's editingDidBegin.
    void openKeyboard();
    bool isEditing() const { return mEditing; }
    // The box being edited now, or nullptr; the host sends its keyboard input there.
    static EditBox* getEditingBox();

    // Host keyboard input while editing (ignored otherwise). Characters the input mode does not
    // take and control characters are dropped; text past the maximum length is cut.
    void insertText(const std::string& utf8);
    // Removes the last character.
    void deleteBackward();
    // The return key: editing ends (editingDidEnd), then editBoxReturn.
    void finishEditing();
    // Ends editing without the return (focus lost): editingDidEnd only.
    void closeKeyboard();

    Label* getTextLabel() const { return mLabel.get(); }
    Scale9Sprite* getBackground() const { return mBackground.get(); }

    void onExit() override;

  private:
    void endEditing(bool returnKey);
    void updateLabel();
    bool acceptsCharacter(uint32_t codePoint) const;
    void changeText(std::string text);

    std::string mText;
    std::string mPlaceholder;
    int mMaxLength = 0;
    std::string mFontName = "GillSans-Bold";
    float mFontSize = 18;
    Color4B mFontColor{255, 255, 255, 255};
    Color4B mPlaceholderColor{170, 170, 170, 255};
    KeyboardReturnType mReturnType = KeyboardReturnType::DEFAULT;
    InputMode mInputMode = InputMode::ANY;
    EditBoxDelegate* mDelegate = nullptr;
    bool mEditing = false;
    RefPtr<Label> mLabel;
    RefPtr<Scale9Sprite> mBackground;
    RefPtr<EventListenerTouchOneByOne> mListener;
};

}  // namespace engine
