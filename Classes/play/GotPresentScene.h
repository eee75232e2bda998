// The notice of an item received with the daily present: the special piece, its name and what it
// does.
#pragma once

#include "Classes/account/AccountPopupLayer.h"

class GotPresentScene : public AccountPopupLayer {
  public:
    static constexpr const char* LAYOUT_NAME = "PopupGotPresent";
    static GotPresentScene* create() { return createAccountPopup<GotPresentScene>(); }
    static GotPresentScene* createLayer();
    // Fills the popup for piece `type`: its picture, name and description.
    void setItemType(int type);
    void onLoad();
    void onClickOK();
    // Makes this the popup the daily present shows for an item, over the running scene.
    static void install();
    // A filled popup for `type` queued over the running scene; null (logged) without one.
    static GotPresentScene* showOnRunningScene(int type);

  protected:
    void onSelector(const std::string& selectorName) override;
    bool handles(const std::string& selectorName) const override;

  private:
    friend GotPresentScene* createAccountPopup<GotPresentScene>();
    GotPresentScene() = default;
};
