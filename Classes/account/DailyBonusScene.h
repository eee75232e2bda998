// The daily-bonus offer: OK draws today's present, the close button declines it for the day.
#pragma once

#include "Classes/account/AccountPopupLayer.h"

class DailyBonusScene : public AccountPopupLayer {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupDailyBonus";
    static DailyBonusScene* create() { return createAccountPopup<DailyBonusScene>(); }
    static DailyBonusScene* createLayer();
    void onLoad();
    void onClickOK();
    void onClickClose();

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend DailyBonusScene* createAccountPopup<DailyBonusScene>();
    DailyBonusScene() = default;
    bool mAnswered = false;
};
