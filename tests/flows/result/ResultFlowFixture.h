// The pause and result screens' flows: the play-screen fixture, with the ways out of a stage
// (pre-play screen, stage list, title) recorded instead of opened unless a test lets them
// through, every host call recorded as "Class.method arg|arg" through the desktop's handlers,
// and a fresh game user.
#pragma once

#include <string>
#include <vector>

#include "Classes/play/GameRecords.h"
#include "Classes/play/PlayResultScene.h"
#include "engine/scene/Scene.h"
#include "tests/flows/PlayFlowFixture.h"

namespace resultflow {

class ResultFlowTest : public flowtest::PlayFlowTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The result screen of `fields`, loaded and shown as the result step does.
    PlayResultScene* showResult(const GameRecords::ResultFields& fields);
    // A result of mode 0 (time attack): the fields of the result step for these values.
    static GameRecords::ResultFields fields(int stageIndex, int score, bool cleared, int stars,
                                            int lifeReward, bool nextStageOpened);
    // The running scene's top layer, when it is a T.
    template <class T>
    static T* top() {
        engine::Scene* scene = director()->getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren().back());
    }
    // A tap in the middle of `node`.
    static void tap(engine::Node* node);
    // Host calls whose "Class.method" starts with `prefix`.
    std::vector<std::string> callsOf(const std::string& prefix) const;

    // "prePlay <mode> <stage>", "list <mode>" or "top", in order.
    std::vector<std::string> exits;
    std::vector<std::string> calls;
};

}  // namespace resultflow
