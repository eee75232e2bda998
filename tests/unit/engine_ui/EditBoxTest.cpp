// Edit boxes: opening by tap, host input with the length limit, and the delegate's call order.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/EditBox.h"

using namespace engine;

namespace {

// Types into an edit box through its input calls and checks the text, the label and the order in
// which the delegate is told. Recorder turns delegate calls into strings in one list, so a test
// can compare a whole session at once. The fixture owns the recorder and gives the box a pointer
// to it, then puts the box on the scene, where taps can reach it.
class Recorder : public EditBoxDelegate {
  public:
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed " + text);
    }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
};

class EditBoxTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        mBox = EditBox::create(Size(200, 30), Scale9Sprite::create());
        // With a size of 200 x 30 the box spans x 60 to 260 and y 225 to 255.
        mBox->setPosition(Vec2(160, 240));
        mBox->setDelegate(&mDelegate);
        scene()->addChild(mBox);
    }
    EditBox* mBox = nullptr;
    Recorder mDelegate;
};

TEST_F(EditBoxTest, TapOpensThenInputThenReturnInOrder) {
    mBox->insertText("ignored");  // not editing yet
    tap(Vec2(160, 240));
    EXPECT_TRUE(mBox->isEditing());
    EXPECT_EQ(EditBox::getEditingBox(), mBox);
    mBox->insertText("ab");
    mBox->deleteBackward();
    mBox->finishEditing();
    // No entry mentions the ignored text, each edit reports the full text, and end comes before
    // return.
    EXPECT_EQ(mDelegate.calls,
              (std::vector<std::string>{"begin", "changed ab", "changed a", "end", "return"}));
    EXPECT_EQ(mBox->getText(), "a");
    EXPECT_EQ(EditBox::getEditingBox(), nullptr);
}

TEST_F(EditBoxTest, MaxLengthCountsCharactersNotBytes) {
    mBox->setMaxLength(4);
    mBox->openKeyboard();
    // Each kana takes three bytes in UTF-8, so a limit in bytes would already fail here. As
    // characters they use two of the four places, and "abc" is cut to "ab".
    mBox->insertText("ねこ");
    mBox->insertText("abc");  // only one more fits
    EXPECT_EQ(mBox->getText(), "ねこab");
    mBox->deleteBackward();
    mBox->deleteBackward();
    mBox->deleteBackward();
    // The three deletions take b, a and then the whole second kana, never a single byte of it.
    EXPECT_EQ(mBox->getText(), "ね");
    // Text set by code is cut too; broken UTF-8 and control characters are dropped.
    mBox->setText("user12345678");
    EXPECT_EQ(mBox->getText(), "user");
    mBox->setText("");
    // The literal is split because a hex escape takes in every hex digit after it, so the b would
    // become part of \xff.
    mBox->insertText(
        "a\n\x01\xff"
        "b");
    EXPECT_EQ(mBox->getText(), "ab");
}

TEST_F(EditBoxTest, PlaceholderShowsWhileEmpty) {
    mBox->setPlaceHolder("Name:");
    EXPECT_EQ(mBox->getTextLabel()->getString(), "Name:");
    // The same label shows both the placeholder and the text.
    mBox->setText("cat");
    EXPECT_EQ(mBox->getTextLabel()->getString(), "cat");
}

TEST_F(EditBoxTest, TouchElsewhereEndsEditingWithoutReturn) {
    mBox->openKeyboard();
    // x 10 is left of the box, which begins at 60.
    tap(Vec2(10, 10));
    EXPECT_FALSE(mBox->isEditing());
    EXPECT_EQ(mDelegate.calls, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(EditBoxTest, NumericModeTakesDigitsOnly) {
    mBox->setInputMode(EditBox::InputMode::NUMERIC);
    mBox->openKeyboard();
    mBox->insertText("a1b2");
    EXPECT_EQ(mBox->getText(), "12");
}

}  // namespace
