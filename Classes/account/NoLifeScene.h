// The notice that no lives are left, with the time to the next one (drawn once).
#pragma once

#include "Classes/account/AccountPopupLayer.h"

class NoLifeScene : public AccountPopupLayer {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupNoLife";
    static NoLifeScene* create() { return createAccountPopup<NoLifeScene>(); }
    static NoLifeScene* createLayer();
    void onLoad();
    void onClickOK();

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend NoLifeScene* createAccountPopup<NoLifeScene>();
    NoLifeScene() = default;
};
