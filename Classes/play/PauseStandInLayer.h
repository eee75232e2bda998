// A bare layer that plays the pause screen's part over the play screen until the real pause
// screen exists: it keeps the game frozen while open and its back key continues the game.
#pragma once

#include "Classes/shell/MyBaseScene.h"

class PauseStandInLayer : public MyBaseScene {
  public:
    static PauseStandInLayer* create();
    // The pause screen's "continue": closes this layer through the play screen.
    void onBackKey() override;

  protected:
    PauseStandInLayer() = default;
};
