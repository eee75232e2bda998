// The pause and result screens' flow fixture.
#include "tests/flows/result/ResultFlowFixture.h"

#include "Classes/account/GameUser.h"
#include "Classes/play/ScreenExits.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/AppliTopScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/host/JniRegistry.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopHostServices.h"
#include "tests/flows/FlowHelpers.h"

namespace resultflow {

namespace {
// Surrounds the pause and result screens with recorders, so tests can read what the screens asked
// for. SetUp replaces the exits to other screens with hooks that add a line to exits, and wraps
// each desktop host method so that a call is written to calls, with its arguments turned into text
// here, before the real handler runs. fields and showResult then put a result screen on the
// director from plain values. The recorders point at the fixture object, so TearDown has to remove
// them before it goes.
std::string text(const engine::JniValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    // std::to_string writes six decimals, so 0.5 is recorded as 0.500000.
    if (const float* f = std::get_if<float>(&v)) return std::to_string(*f);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    // Stands for a value of any other type.
    return "-";
}
}  // namespace

void ResultFlowTest::SetUp() {
    PlayFlowTest::SetUp();
    GameUser::destroyInstance();
    GameRecords::clearPendingRecording();
    ScreenExits::Hooks& hooks = ScreenExits::hooks();
    hooks.prePlay = [this](const GameLogicBase::StageInfo& stage) {
        exits.push_back("prePlay " + std::to_string(stage.gameIndex) + " " +
                        std::to_string(stage.stageIndex));
    };
    // The first argument is ignored; the line holds the game index alone, such as "list 1".
    hooks.stageList = [this](int, int gameIndex) {
        exits.push_back("list " + std::to_string(gameIndex));
    };
    hooks.top = [this] { exits.push_back("top"); };
    // A title screen, when one is let through, neither registers nor asks for a present.
    AppliTopScene::resetHooks();
    // The reset comes first, since it would undo the two replacements made here.
    AppliTopScene::hooks().newUserFlow = [](AppliTopScene*) {};
    AppliTopScene::hooks().dailyPresent = [](AppliTopScene*, bool) {};
    // Has to come before the loop, which looks up the handlers installed here in order to wrap
    // them.
    DesktopHostServices::install();
    for (const DesktopHostServices::Method& m : DesktopHostServices::methods()) {
        // Fetched before install puts the wrapper in its place and captured by value, so the
        // wrapper can still reach the original.
        engine::JniRegistry::Handler desktop =
            engine::JniRegistry::find(m.classPath, m.name, m.signature);
        const std::string cls = m.classPath;
        // Keeps the part after the last slash: "a/b/Host" with method "show" gives "Host.show".
        // Without a slash rfind returns npos, and npos + 1 is 0, so the whole name stays.
        const std::string name = cls.substr(cls.rfind('/') + 1) + "." + m.name;
        engine::JniRegistry::install(m.classPath, m.name, m.signature,
                                     [this, name, desktop](const engine::JniArgs& args) {
                                         std::string line = name;
                                         for (size_t i = 0; i < args.size(); ++i) {
                                             // A space before the first argument and bars between
                                             // the rest: "Host.show true|3". A call without
                                             // arguments is the bare name.
                                             line += i == 0 ? ' ' : '|';
                                             line += text(args[i]);
                                         }
                                         calls.push_back(line);
                                         // An empty handler cannot be called, so a method without
                                         // one answers with a default value.
                                         return desktop ? desktop(args) : engine::JniValue{};
                                     });
    }
}

// The wrappers and hooks go first, while the fixture they point at is still whole, and then the
// base class takes down its own part.
void ResultFlowTest::TearDown() {
    DesktopHostServices::uninstall();
    engine::JniRegistry::clear();
    ScreenExits::resetHooks();
    AppliTopScene::resetHooks();
    PlayFlowTest::TearDown();
    GameUser::destroyInstance();
}

GameRecords::ResultFields ResultFlowTest::fields(int stageIndex, int score, bool cleared, int stars,
                                                 int lifeReward, bool nextStageOpened) {
    GameRecords::ResultFields f;
    f.gameId = 8;
    f.gameIndex = 0;
    f.stageIndex = stageIndex;
    f.score = score;
    f.lines = 12;
    f.cleared = cleared;
    // A score of 0 gives no stars, whatever the caller passed.
    f.stars = score > 0 ? stars : 0;
    f.lifeReward = lifeReward;
    f.nextStageOpened = nextStageOpened;
    // Indexes start at 0: with 10 stages, index 9 is the last, since 9 + 1 = 10.
    f.isLastStage = stageIndex + 1 == DropPiece::GameConst::getStageCount(0);
    f.highScoreKey = DropPiece::GameConst::getHighScoreKey(0, stageIndex);
    return f;
}

// The order matters: the static game and stage values are set before the screen is created, and
// the fields before onLoad. Returns null when the screen cannot be created.
PlayResultScene* ResultFlowTest::showResult(const GameRecords::ResultFields& f) {
    PlayScene::gameId = 8;
    PlayScene::gameIndex = f.gameIndex;
    PlayScene::stageIndex = f.stageIndex;
    PlayResultScene* screen = PlayResultScene::createScene(true);
    if (!screen) return nullptr;
    screen->setFields(f);
    screen->onLoad();
    // Replacing needs a running scene, so the first screen of a test is started with runWithScene.
    if (director()->getRunningScene()) {
        MyHelpers::replaceScene(screen->getScene());
    } else {
        director()->runWithScene(screen->getScene());
    }
    frame();
    return screen;
}

void ResultFlowTest::tap(engine::Node* node) {
    flowtest::tapMiddle(node);
}

std::vector<std::string> ResultFlowTest::callsOf(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "Host.show" also finds calls of "Host.showAll", and the matches keep the order of
        // the calls.
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
}

}  // namespace resultflow
