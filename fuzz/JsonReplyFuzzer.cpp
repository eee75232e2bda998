// Server replies as the game reads them: the JSON reader, its dump written back and read again to
// the same text, and the game's own handler of every endpoint (registration, server time,
// application parameters, owned items, leader boards), each given the input as its reply.
#include <memory>

#include "Classes/account/GameUser.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Json.h"
#include "engine/scene/Scene.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::string gReply;

// Looks a parsed reply over the way the game's handlers do, down the whole tree.
void walk(const engine::Json& node, int depth) {
    for (const char* key : {"ret", "status", "code", "rank", "score", "count", "time", "id"}) {
        MyHelpers::Json_getInt(&node, key, -1);
        node.getInt(key, -1);
        node.getString(key);
        node.getDouble(key);
        node.getBool(key);
    }
    if (depth > 200) return;
    for (const engine::Json& child : node.children()) walk(child, depth + 1);
}

void setUpGame() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::setUp();
    engine::HttpClient& client = engine::HttpClient::getInstance();
    client.useInternalQueue();
    // Every request of the game is answered with the input.
    client.setTransport([](const engine::HttpRequest&) {
        engine::HttpResponse response;
        response.status = 200;
        response.body = gReply;
        return response;
    });
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->step(1.0f / 60);
}

// Runs the replies and whatever they lead to (a registration asks for the items, then the
// parameters, and so on) until nothing is waiting.
void settle() {
    engine::HttpClient& client = engine::HttpClient::getInstance();
    for (int round = 0; round < 20; ++round) {
        size_t ran = client.dispatchResponses();
        engine::Director::getInstance()->step(1.0f / 60);
        if (ran == 0 && client.pendingCount() == 0) break;
    }
}

// Every endpoint handler of the game, each with the input as its reply.
void readThroughTheGame() {
    GameUser* user = GameUser::getInstance();
    user->regUser("fuzz", [](bool) {});
    settle();
    user->userId = "u-fuzz";
    user->updateServerTime([](bool) {});
    user->loadAppParams([](bool) {});
    user->getOwnItems([](bool, const GameUser::ItemMap&) {});
    user->getRanking(1, [](bool, engine::Json* root) {
        if (root) walk(*root, 0);
    });
    user->registRanking(2, 1234, [](bool, engine::Json*) {});
    settle();
    user->getNow();
    user->getRecoveryLifeSec();
    MyHelpers::cancelPopupLayer();
    GameUser::destroyInstance();
    engine::AutoreleasePool::getInstance().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpGame();
    gReply = fuzz::bytesOf(data, size);
    std::unique_ptr<engine::Json> root = engine::Json::parse(gReply, "fuzz reply");
    if (root) {
        walk(*root, 0);
        const std::string dumped = root->dump();
        std::unique_ptr<engine::Json> again = engine::Json::parse(dumped, "dumped reply");
        FUZZ_CHECK(again != nullptr, dumped);
        FUZZ_CHECK(again->dump() == dumped, dumped);
    }
    readThroughTheGame();
    fuzz::takeErrorCount();
    return 0;
}
