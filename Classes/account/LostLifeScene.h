// The question before leaving a stage that costs a life: OK or cancel, told to the opener once
// the popup has gone.
#pragma once

#include <functional>

#include "Classes/account/AccountPopupLayer.h"

class LostLifeScene : public AccountPopupLayer {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupLostLife";
    static LostLifeScene* create() { return createAccountPopup<LostLifeScene>(); }
    static LostLifeScene* createLayer();
    void onLoad() {}
    void onClickOK();
    void onClickCancel();
    // The back key is a cancel: the opener hears the answer (its screen must not wake up
    // without knowing the question has gone).
    void onBackKey() override { onClickCancel(); }

    std::function<void(bool leave)> callback;

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend LostLifeScene* createAccountPopup<LostLifeScene>();
    LostLifeScene() = default;
    void answer(bool leave);
    bool mAnswered = false;
};
