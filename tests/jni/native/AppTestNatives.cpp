// Native half of the activity test: what the Java driver needs besides the activity's own native
// calls: virtual time, the headless renderer, the stage a menu would choose, and questions about
// what the game is doing (its screen, play, music, board, where a column of the well is).
#include <jni.h>

#include <string>

#include "Classes/account/GameUser.h"
#include "Classes/play/PlayScene.h"
#include "Classes/play/PrePlayScene.h"
#include "Classes/play/SelectStageScene.h"
#include "Classes/puzzle/GameLogic.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/SplashScene.h"
#include "engine/base/Clock.h"
#include "engine/core/Director.h"
#include "engine/media/AudioEngine.h"
#include "engine/media/RecordingAudioEngine.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "host/android/AndroidHost.h"

namespace {

engine::ManualClock sClock;

jstring text(JNIEnv* env, const std::string& s) {
    return env->NewStringUTF(s.c_str());
}

engine::Node* topmost() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    return running && running->getChildrenCount() ? running->getChildren().back() : nullptr;
}

DropPiece::GameLogic* rules() {
    PlayScene* play = PlayScene::getCurrentScene();
    return play ? dynamic_cast<DropPiece::GameLogic*>(play->getGameLogic()) : nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_jnitest_AppTest_useVirtualTime(JNIEnv*, jclass) {
    engine::Clock::setCurrent(&sClock);
    AndroidHost::setRendererFactory([] { return std::unique_ptr<engine::Renderer>(); });
}

JNIEXPORT void JNICALL Java_jnitest_AppTest_chooseStage(JNIEnv*, jclass, jint gameIndex,
                                                        jint stageIndex) {
    PlayScene::gameId = Constant::GAME_ID_DROPPIECE;
    PlayScene::gameIndex = gameIndex;
    PlayScene::stageIndex = stageIndex;
}

JNIEXPORT void JNICALL Java_jnitest_AppTest_openMode(JNIEnv*, jclass, jint gameIndex) {
    AppliTopScene::replaceStageSelectScene(Constant::GAME_ID_DROPPIECE, gameIndex);
}

// Chooses row `row` of the stage list on screen, as a tap on it does.
JNIEXPORT void JNICALL Java_jnitest_AppTest_chooseRow(JNIEnv*, jclass, jint row) {
    auto* list = dynamic_cast<SelectStageScene*>(topmost());
    if (!list || static_cast<size_t>(row) >= list->getRowButtons().size()) return;
    list->onClickBalloon(list->getRowButtons().at(static_cast<size_t>(row)));
}

// Presses play on the pre-play screen on show, with `lives` lives to spend.
JNIEXPORT void JNICALL Java_jnitest_AppTest_pressPlay(JNIEnv*, jclass, jint lives) {
    PrePlayScene* screen = PrePlayScene::getCurrent();
    if (!screen) return;
    GameUser::getInstance()->life = lives;
    screen->onClickPlay();
}

JNIEXPORT jstring JNICALL Java_jnitest_AppTest_screen(JNIEnv* env, jclass) {
    engine::Node* top = topmost();
    if (!top) return text(env, "none");
    if (dynamic_cast<SplashScene*>(top)) return text(env, "SplashScene");
    if (dynamic_cast<AppliTopScene*>(top)) return text(env, "AppliTopScene");
    if (dynamic_cast<SelectStageScene*>(top)) return text(env, "SelectStageScene");
    if (dynamic_cast<PrePlayScene*>(top)) return text(env, "PrePlayScene");
    if (auto* play = dynamic_cast<PlayScene*>(top)) {
        return text(env, play->getPauseLayer() ? "PlayScene+pause" : "PlayScene");
    }
    return text(env, "other");
}

JNIEXPORT jboolean JNICALL Java_jnitest_AppTest_isPlaying(JNIEnv*, jclass) {
    DropPiece::GameLogic* logic = rules();
    return logic && logic->isPlaying ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_jnitest_AppTest_isRunning(JNIEnv*, jclass) {
    PlayScene* play = PlayScene::getCurrentScene();
    return engine::Director::getInstance()->isAnimating() && play &&
                   play->isScheduled(DropPiece::GameLogic::REPEAT_TIMER_KEY)
               ? JNI_TRUE
               : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_jnitest_AppTest_music(JNIEnv* env, jclass) {
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    auto* recording = dynamic_cast<engine::RecordingAudioEngine*>(audio);
    if (!recording || !recording->isBackgroundMusicPlaying()) return text(env, "");
    return text(env, recording->getMusicPath());
}

JNIEXPORT jboolean JNICALL Java_jnitest_AppTest_savedGameExists(JNIEnv*, jclass) {
    return PlayScene::isSaveGame() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_jnitest_AppTest_board(JNIEnv* env, jclass) {
    DropPiece::GameLogic* logic = rules();
    return text(env, logic ? logic->dumpBoard() : "");
}

// Where, in frame pixels (y down), the middle of column `col` of the well is.
JNIEXPORT jfloatArray JNICALL Java_jnitest_AppTest_columnPixel(JNIEnv* env, jclass, jint col) {
    jfloatArray out = env->NewFloatArray(2);
    DropPiece::GameLogic* logic = rules();
    if (!out || !logic) return out;
    const engine::Vec2 design =
        logic->getPlayArea()->convertToWorldSpace(logic->getPointPiece(5, col));
    const engine::Vec2 pixel = engine::Director::getInstance()->convertToUI(design);
    const jfloat xy[2] = {pixel.x, pixel.y};
    env->SetFloatArrayRegion(out, 0, 2, xy);
    return out;
}

}  // extern "C"
