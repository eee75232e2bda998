// The nickname entry of the first start: an edit box (at most 16 characters, a suggested name
// pre-filled), and registration under the loading overlay when the player confirms.
#pragma once

#include "Classes/account/AccountPopupLayer.h"
#include "engine/base/RefPtr.h"
#include "engine/ui/EditBox.h"

class NicknameScene : public AccountPopupLayer, public engine::EditBoxDelegate {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupNickname";
    static constexpr int MAX_LENGTH = 16;
    static constexpr const char* EMPTY_TEXT = "ニックネームを入力してください。";
    static NicknameScene* create() { return createAccountPopup<NicknameScene>(); }
    static NicknameScene* createLayer();
    void onLoad();
    void onClickOK();
    void editBoxReturn(engine::EditBox* box) override;
    void onBackKey() override;

    engine::EditBox* getEditBox() const { return mEditBox.get(); }
    // True while a registration it started is on its way.
    bool isRegistering() const { return mRegistering; }

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend NicknameScene* createAccountPopup<NicknameScene>();
    NicknameScene() = default;
    engine::RefPtr<engine::EditBox> mEditBox;
    bool mRegistering = false;
};
