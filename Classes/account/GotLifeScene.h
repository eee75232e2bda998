// The notice of a life received with the daily present ("Staminya +1").
#pragma once

#include "Classes/account/AccountPopupLayer.h"

// A popup with a single answer that shows how many lives were gained: the opener sets lifeCount
// before calling onLoad, and the private constructor leaves creation to the befriended
// createAccountPopup.
class GotLifeScene : public AccountPopupLayer {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupGotLife";
    static GotLifeScene* create() { return createAccountPopup<GotLifeScene>(); }
    static GotLifeScene* createLayer();
    void onLoad();
    void onClickOK();

    int lifeCount = 1;

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend GotLifeScene* createAccountPopup<GotLifeScene>();
    GotLifeScene() = default;
};
